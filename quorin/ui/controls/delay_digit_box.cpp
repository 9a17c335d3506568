/*
 * Edits a delay in milliseconds and shows the matching distance in centimetres below it. Buttons,
 * arrow keys, the wheel and typed text all end in _report, which hands the new value to the page;
 * the page is expected to answer with setValue, which rewrites both fields. Steps leave _value
 * alone until then, while a typed entry is taken over at once.
 */
#include "quorin/ui/controls/delay_digit_box.h"

#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/digit_field.h"
#include "quorin/ui/controls/stepping.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace quorin::delay {

namespace {

// Whether a text of digits and points can still become a number: one point at most, which may
// come first (".5" is typed on the way to 0.5).
bool atMostOnePoint(const QString &text)
{
    return text.count(u'.') <= 1;
}

// Puts a field and its unit label into one bordered frame. The field is reparented to the frame,
// which from then on owns it, so callers create it without a parent.
detail::FieldFrame *suffixedField(detail::DigitField *field, const QString &suffix,
                                  const QColor &background, QWidget *parent)
{
    auto *frame = new detail::FieldFrame(background, style::fieldBorder, parent);
    field->setParent(frame);
    field->setAlignment(Qt::AlignCenter);
    field->setFont(style::font(13));
    // The field itself is see-through, so the frame's background runs unbroken behind both number
    // and unit.
    style::setBackground(field, Qt::transparent);
    style::setTextColors(field, style::text, style::disabledText);
    auto *unit = new QLabel(suffix, frame);
    unit->setFont(style::font(12));
    style::setTextColors(unit, style::unitText, style::disabledText);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 1, 6, 1);
    layout->setSpacing(2);
    layout->addWidget(field, 1);
    layout->addWidget(unit);
    frame->setFixedHeight(24);
    return frame;
}

} // namespace

TuningDigitBox::TuningDigitBox(double min, double max, double value, double step, int digits,
                               std::function<void(double)> onChanged, QWidget *parent)
    : QWidget(parent)
    , _range(min, max, step, digits)
    , _value(value)
    , _onChanged(std::move(onChanged))
{
    using detail::StepButton;
    _minus = new StepButton(StepButton::Sign::Minus, 24, true, style::text, this);
    _plus = new StepButton(StepButton::Sign::Plus, 24, true, style::text, this);

    _milliseconds = new detail::DigitField;
    _milliseconds->setPlaceholderText(QStringLiteral("0"));
    _milliseconds->setFilter(new detail::FilterValidator(
        [](const QString &text) { return detail::keepDigits(text, true); }, atMostOnePoint,
        _milliseconds));
    _millisecondsFrame =
        suffixedField(_milliseconds, QStringLiteral("ms"), style::fieldBackground, this);

    _centimetres = new detail::DigitField;
    // The distance is derived from the milliseconds, so it takes neither typing nor focus.
    _centimetres->setReadOnly(true);
    _centimetres->setFocusPolicy(Qt::NoFocus);
    _centimetresFrame =
        suffixedField(_centimetres, QStringLiteral("cm"), style::readOnlyBackground, this);

    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(3);
    fields->addWidget(_millisecondsFrame);
    fields->addWidget(_centimetresFrame);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_minus, 0, Qt::AlignVCenter);
    layout->addLayout(fields, 1);
    layout->addWidget(_plus, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(_minus, &StepButton::clicked, this, [this] { _button(-1); });
    connect(_plus, &StepButton::clicked, this, [this] { _button(1); });
    // The wheel adds or takes one step and then aligns the sum, whereas buttons and arrow keys go
    // through stepFrom.
    _millisecondsFrame->setWheelHandler(
        [this](bool up) { _report(_range.align(_value + (up ? _range.step : -_range.step))); });
    _milliseconds->setHandlers({
        .arrow = [this](int direction) { _report(_range.stepFrom(_value, direction)); },
        // Enter only ends the edit; leaving the field commits.
        .enter = [this] { _milliseconds->clearFocus(); },
        .commit = [this] { _commitTyped(); },
    });
    // Runs last because it writes into both fields, which must exist by then.
    setValue(value);
}

TuningDigitBox::~TuningDigitBox()
{
    // The handlers capture this box, but the field is a child that QWidget's destructor deletes
    // later, when this class's members are already gone. Clearing them keeps a late loss of focus
    // from calling into the destroyed part.
    _milliseconds->setHandlers({});
}

QSize TuningDigitBox::sizeHint() const
{
    // The height is two frames of 24 and the gap of 3 between them.
    return {180, 51};
}

// Shows a value without reporting it, so the page can call this from its own onChanged without
// starting a loop. The value is taken as given, not aligned to the range.
void TuningDigitBox::setValue(double value)
{
    _value = value;
    _milliseconds->write(_range.format(value));
    _centimetres->write(formatFixed(value * _centimetresPerMillisecond, 2));
}

void TuningDigitBox::setCentimetresPerMillisecond(double centimetres)
{
    // The milliseconds field is left alone, so an entry being typed there survives a change of the
    // factor. With 2 ms, a factor of 34 shows 68 cm.
    _centimetresPerMillisecond = centimetres;
    _centimetres->write(formatFixed(_value * _centimetresPerMillisecond, 2));
}

void TuningDigitBox::_commitTyped()
{
    const QString text = _milliseconds->text();
    // An emptied field counts as 0, in line with its placeholder, and is then aligned like any
    // other entry; with a minimum above 0 it ends at that minimum.
    const auto typed = text.isEmpty() ? std::optional<double>(0.0) : parseNumber(text);
    if (!typed) {
        setValue(_value); // a lone point
        return;
    }
    // An entry out of the range is pulled back to its nearest limit. The value taken is what
    // a step that follows goes from, before the page shows it.
    _value = _range.align(*typed);
    _report(_value);
}

void TuningDigitBox::_button(int direction)
{
    // Typed text counts first (the press on the button normally has already committed it).
    _milliseconds->commitTyped();
    // Reads _value after the commit: with 5 shown and 7 just typed, plus steps from 7. The commit
    // has then reported 7 before the step is reported, so the page may hear twice from one press.
    _report(_range.stepFrom(_value, direction));
}

void TuningDigitBox::_report(std::optional<double> value)
{
    // An empty value means there is nothing to report, and the page is not called.
    if (value && _onChanged)
        _onChanged(*value);
}

} // namespace quorin::delay

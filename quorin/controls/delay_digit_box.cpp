/*
 * An input box for a delay that shows one value twice, as editable milliseconds and as read-only
 * centimetres worked out from them. The buttons, the arrow keys, the wheel and a finished edit
 * lead to _setValue, which brings the number onto the step and into the range and hands it to the
 * callback. That changes neither _value nor the texts: they follow only when setValue is called,
 * which in turn reports nothing.
 */
#include "quorin/controls/delay_digit_box.h"

#include "quorin/controls/control_style.h"
#include "quorin/controls/digit_field.h"
#include "quorin/controls/stepping.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace quorin::delay {

namespace {

// The longest text the millisecond field takes while typing ("12.3"); longer values such as
// "12.34" appear only by stepping.
constexpr int maximumTypedLength = 4;

// Decides character by character, so a prefix of the input gives a prefix of the output, as
// FilterValidator requires. A minus sign is dropped too: "-3" becomes "3". Repeated points stay
// and are left to _acceptTyped.
QString digitsAndPoints(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.')
            kept.append(c);
    }
    return kept;
}

// Takes over `field`, which becomes a child of the new frame; the frame in turn belongs to
// `parent`.
detail::FieldFrame *suffixedField(detail::DigitField *field, const QString &suffix,
                                  const QColor &background, QWidget *parent)
{
    auto *frame = new detail::FieldFrame(background, style::fieldBorder, parent);
    field->setParent(frame);
    field->setAlignment(Qt::AlignCenter);
    field->setFont(style::font(13));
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

// The limits may come in either order; std::clamp in _setValue needs the lower one first.
TuningDigitBox::TuningDigitBox(double min, double max, double value, double step, int digits,
                               std::function<void(double)> onChanged, QWidget *parent)
    : QWidget(parent)
    , _min(std::min(min, max))
    , _max(std::max(min, max))
    , _value(value)
    , _step(step)
    , _digits(digits)
    , _onChanged(std::move(onChanged))
{
    using detail::StepButton;
    _minus = new StepButton(StepButton::Sign::Minus, 24, true, style::text, this);
    _plus = new StepButton(StepButton::Sign::Plus, 24, true, style::text, this);

    _milliseconds = new detail::DigitField;
    _milliseconds->setPlaceholderText(QStringLiteral("0"));
    _milliseconds->setFilter(new detail::FilterValidator(
        digitsAndPoints, detail::FilterValidator::Cleaning::Remove,
        [this](const QString &text) { return _acceptTyped(text); }, _milliseconds));
    _millisecondsFrame =
        suffixedField(_milliseconds, QStringLiteral("ms"), style::fieldBackground, this);

    _centimetres = new detail::DigitField;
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

    connect(_minus, &StepButton::clicked, this, [this] {
        if (notBelow(_value - _step, _min, _step))
            _setValue(_value - _step);
    });
    connect(_plus, &StepButton::clicked, this, [this] {
        if (notAbove(_value + _step, _max, _step))
            _setValue(_value + _step);
    });
    // The buttons check the limit first, while the wheel relies on the clamp in _setValue: at a
    // maximum of 20, a further turn upwards reports 20 again.
    _millisecondsFrame->setWheelHandler(
        [this](bool up) { _setValue(_value + (up ? _step : -_step)); });
    _milliseconds->setHandlers({
        .arrow = [this](int direction) { _arrow(direction); },
        // Enter only ends the edit; the focus-loss handler commits.
        .enter = [this] { _milliseconds->clearFocus(); },
        .focusLost =
            [this] {
                const QString text = _milliseconds->text();
                // An emptied field counts as 0, which _setValue raises to the minimum where that
                // is higher.
                if (text.isEmpty()) {
                    _setValue(0);
                } else if (const auto typed = parseNumber(text)) {
                    _setValue(*typed);
                } else {
                    setValue(_value);
                }
            },
    });
    setValue(value);
}

TuningDigitBox::~TuningDigitBox()
{
    // The field is a child widget, deleted by ~QWidget after the members of this class are gone. A
    // focus loss at that point would run a handler on a half-destroyed box.
    _milliseconds->setHandlers({});
}

QSize TuningDigitBox::sizeHint() const
{
    // Two fields of 24 px with 3 px between them give the height of 51.
    return {180, 51};
}

void TuningDigitBox::setValue(double value)
{
    _value = value;
    _milliseconds->write(formatFixed(value, _digits));
    _centimetres->write(formatFixed(value * centimetresPerMillisecond, 2));
}

bool TuningDigitBox::_acceptTyped(const QString &text) const
{
    // Without this the user could not clear the field to type a new number.
    if (text.isEmpty())
        return true;
    if (text.size() > maximumTypedLength)
        return false;
    const auto typed = parseNumber(text);
    // The range holds for intermediate texts as well: with a minimum of 5, "1" is refused even on
    // the way to "12".
    return typed && *typed >= _min && *typed <= _max;
}

void TuningDigitBox::_setValue(double x)
{
    // The second clamp is needed because snapping can leave the range when a limit is no multiple
    // of the step: with a maximum of 20 and a step of 0.3, a snap to 20.1 comes back to 20.
    const double result = std::clamp(snapToStep(std::clamp(x, _min, _max), _step), _min, _max);
    if (_onChanged)
        _onChanged(result);
}

void TuningDigitBox::_arrow(int direction)
{
    // Steps from the last value set, not from a text still being typed.
    const double next = _value + direction * _step;
    if (direction > 0 ? notAbove(next, _max, _step) : notBelow(next, _min, _step))
        _setValue(next);
}

} // namespace quorin::delay

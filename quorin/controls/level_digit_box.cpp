/*
 * A number field with a unit, used for levels and, with fixed settings, for gains. Typing is
 * filtered only by its characters; range and step are applied when the edit ends, and _commit then
 * reports the value if it differs in its hundredths. Arrow keys and the wheel step from _value and
 * report at once. Reports leave _value alone, so the callback's owner has to call setValue for the
 * box to move on.
 */
#include "quorin/controls/level_digit_box.h"

#include "quorin/controls/control_style.h"
#include "quorin/controls/digit_field.h"
#include "quorin/controls/stepping.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace quorin::level {

namespace {

// Keeps the leading part that reads as an optional minus sign followed by digits and points.
QString leadingNumberPart(const QString &text)
{
    // Both parts of the pattern are optional, so it matches any text, at worst with an empty
    // result: "-3.5dB" gives "-3.5" and "abc" gives "".
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9.]*"));
    return pattern.match(text).captured(0);
}

} // namespace

TuningDigitBox::TuningDigitBox(double min, double max, double value, double step, int digits,
                               std::function<void(double)> onChanged, const QString &unit,
                               QWidget *parent)
    : QWidget(parent)
    , _min(std::min(min, max))
    , _max(std::max(min, max))
    , _value(value)
    , _step(step)
    , _digits(digits)
    , _onChanged(std::move(onChanged))
{
    _frame = new detail::FieldFrame(style::fieldBackground, style::fieldBorder, this);
    _field = new detail::DigitField(_frame);
    _field->setAlignment(Qt::AlignCenter);
    _field->setPlaceholderText(QStringLiteral("0"));
    _field->setFont(style::font(14));
    // Accepts any number while typing, even one out of range: "45" stays in a box that ends at 20
    // until Enter or the loss of focus aligns it.
    _field->setFilter(new detail::FilterValidator(
        leadingNumberPart, detail::FilterValidator::Cleaning::CutTail,
        [](const QString &) { return true; }, _field));
    style::setBackground(_field, Qt::transparent);
    style::setTextColors(_field, style::text, style::disabledText);
    _unit = new QLabel(unit, _frame);
    _unit->setFont(style::font(13));
    style::setTextColors(_unit, style::unitText, style::disabledText);

    auto *frameLayout = new QHBoxLayout(_frame);
    frameLayout->setContentsMargins(6, 2, 8, 2);
    frameLayout->setSpacing(2);
    frameLayout->addWidget(_field, 1);
    frameLayout->addWidget(_unit);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_frame);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    _frame->setWheelHandler([this](bool up) { _wheel(up); });
    _field->setHandlers({
        .arrow = [this](int direction) { _arrow(direction); },
        .enter =
            [this] {
                // Tidies the text first, so that _commit, run by the loss of focus below, reads
                // the aligned number and not the raw input.
                _updateText(_field->text());
                // Leaving the field is what reports (focus-loss handler).
                _field->clearFocus();
            },
        .focusLost = [this] { _commit(); },
    });
    setValue(value);
}

TuningDigitBox::~TuningDigitBox()
{
    // The handlers capture this box, but the field lives on until ~QWidget deletes the children; a
    // focus loss in between must not reach them.
    _field->setHandlers({});
}

QSize TuningDigitBox::sizeHint() const
{
    return {100, 30};
}

// Shows the value as given, without aligning it, and does not call _onChanged, so it can be called
// from within that callback without a loop.
void TuningDigitBox::setValue(double value)
{
    _value = value;
    _field->write(formatFixed(value, _digits));
}

// An empty text reads as 0; nullopt means the text is no number.
std::optional<double> TuningDigitBox::_read(const QString &text) const
{
    if (text.isEmpty())
        return 0.0;
    return parseNumber(text);
}

double TuningDigitBox::_alignValue(double x) const
{
    // The clamp comes last, so a limit that lies off the step can still be reached.
    return std::clamp(snapToStep(x, _step), _min, _max);
}

void TuningDigitBox::_updateText(const QString &text)
{
    // A text that is no number ("-", ".", "1.2.") gives way to the value shown before.
    const auto typed = _read(text);
    _field->write(formatFixed(typed ? _alignValue(*typed) : _value, _digits));
}

void TuningDigitBox::_commit()
{
    const auto typed = _read(_field->text());
    if (!typed) {
        _field->write(formatFixed(_value, _digits));
        return;
    }
    // With the gain settings, "3.3" becomes 3.25 and is written back as "3.25"; against an old
    // value of 3, 325 differs from 300 and the change is reported.
    const double aligned = _alignValue(*typed);
    _field->write(formatFixed(aligned, _digits));
    // Hundredths are what the store keeps; a difference below them is no change.
    if (std::trunc(aligned * 100) != std::trunc(_value * 100))
        _report(aligned);
}

void TuningDigitBox::_arrow(int direction)
{
    // The step is added without snapping, so a value between steps keeps its offset: 0.1 with a
    // step of 0.25 goes to 0.35.
    const double next = _value + direction * _step;
    if (direction > 0 ? notAbove(next, _max, _step) : notBelow(next, _min, _step))
        _report(direction > 0 ? std::min(next, _max) : std::max(next, _min));
}

void TuningDigitBox::_wheel(bool up)
{
    // Unlike _arrow, this also reports at the limit, where the clamp returns the limit itself.
    _report(std::clamp(_value + (up ? _step : -_step), _min, _max));
}

void TuningDigitBox::_report(double value)
{
    if (_onChanged)
        _onChanged(value);
}

} // namespace quorin::level

namespace quorin::gain {

// Quarter steps need the two decimals: 0.25 would not show in full with one.
TuningDigitBox::TuningDigitBox(double value, std::function<void(double)> onChanged, QWidget *parent)
    : level::TuningDigitBox(-20, 20, value, 0.25, 2, std::move(onChanged), QStringLiteral("dB"),
                            parent)
{}

} // namespace quorin::gain

#include "quorin/ui/controls/level_digit_box.h"

#include "quorin/core/store/value_ranges.h"
#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/digit_field.h"
#include "quorin/ui/controls/stepping.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace quorin::level {

TuningDigitBox::TuningDigitBox(double min, double max, double value, double step, int digits,
                               std::function<void(double)> onChanged, const QString &unit,
                               QWidget *parent)
    : QWidget(parent)
    , _range(min, max, step, digits)
    , _value(value)
    , _onChanged(std::move(onChanged))
{
    _frame = new detail::FieldFrame(style::fieldBackground, style::fieldBorder, this);
    _field = new detail::DigitField(_frame);
    _field->setAlignment(Qt::AlignCenter);
    _field->setPlaceholderText(QStringLiteral("0"));
    _field->setFont(style::font(14));
    _field->setFilter(new detail::FilterValidator(detail::signedNumberCharacters, _field));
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

    // The wheel and the arrow keys move by one step from the value as it is,
    // which may lie off the step grid (a preset file may hold any hundredth).
    _frame->setWheelHandler(
        [this](bool up) { _report(_range.clampedStepFrom(_value, up ? 1 : -1)); });
    _field->setHandlers({
        .arrow = [this](int direction) { _report(_range.stepWithinFrom(_value, direction)); },
        // Enter leaves the field; leaving it is what commits.
        .enter = [this] { _field->clearFocus(); },
        .commit = [this] { _commit(); },
    });
    setValue(value);
}

TuningDigitBox::~TuningDigitBox()
{
    _field->setHandlers({});
}

QSize TuningDigitBox::sizeHint() const
{
    return {100, 30};
}

void TuningDigitBox::setValue(double value)
{
    _value = value;
    _field->write(_range.format(value));
}

std::optional<double> TuningDigitBox::_read(const QString &text) const
{
    if (text.isEmpty())
        return 0.0;
    return parseNumber(text);
}

void TuningDigitBox::_commit()
{
    // A text that is no number ("-", ".", "1.2.") stays as typed until the
    // next refresh; it is never applied.
    const auto typed = _read(_field->text());
    if (!typed)
        return;
    const double aligned = _range.align(*typed);
    _field->write(_range.format(aligned));
    // Hundredths are what the store keeps; a difference below them is no change.
    if (std::trunc(aligned * 100) == std::trunc(_value * 100))
        return;
    // The value taken is what a step that follows goes from, before the page shows it.
    _value = aligned;
    _report(aligned);
}

void TuningDigitBox::_report(std::optional<double> value)
{
    if (value && _onChanged)
        _onChanged(*value);
}

} // namespace quorin::level

namespace quorin::gain {

TuningDigitBox::TuningDigitBox(double value, std::function<void(double)> onChanged, QWidget *parent)
    : level::TuningDigitBox(ranges::outputVolume.minimum, ranges::outputVolume.maximum, value,
                            ranges::outputVolume.step, 2, std::move(onChanged),
                            QStringLiteral("dB"), parent)
{}

} // namespace quorin::gain

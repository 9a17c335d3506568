#include "quorin/ui/controls/percent_digit_box.h"

#include "quorin/core/store/value_ranges.h"
#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/digit_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <algorithm>

namespace quorin::percent {

namespace {

constexpr int maximum = static_cast<int>(ranges::percentage.maximum);

// The percentage the field stands for: empty is 0, and a number beyond 0..100 is pulled back to
// its nearest limit (only digits can be typed, so a text that does not read as a number is one
// too long for an integer).
int typedValue(const QString &text)
{
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok)
        return maximum;
    return static_cast<int>(std::clamp<qlonglong>(value, 0, maximum));
}

} // namespace

TuningDigitBox::TuningDigitBox(int value, std::function<void(int)> onChanged, bool enabled,
                               QWidget *parent)
    : QWidget(parent)
    , _onChanged(std::move(onChanged))
{
    using detail::StepButton;
    _minus = new StepButton(StepButton::Sign::Minus, 15, false, style::text, this);
    _plus = new StepButton(StepButton::Sign::Plus, 15, false, style::text, this);

    _box = new detail::FieldFrame(Qt::black, Qt::transparent, this);
    _box->setFixedSize(38, 18);
    _field = new detail::DigitField(_box);
    _field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _field->setFont(style::font(12));
    _field->setTextMargins(0, 0, 0, 0);
    _field->setFilter(new detail::FilterValidator(
        [](const QString &text) { return detail::keepDigits(text); }, _field));
    _percent = new QLabel(QStringLiteral("%"), _box);
    _percent->setFont(style::font(11));
    style::setTextColors(_field, style::text, style::disabledText);
    style::setTextColors(_percent, style::text, style::disabledText);
    style::setBackground(_field, Qt::transparent);

    auto *boxLayout = new QHBoxLayout(_box);
    boxLayout->setContentsMargins(0, 0, 2, 0);
    boxLayout->setSpacing(1);
    boxLayout->addWidget(_field, 1);
    boxLayout->addWidget(_percent);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_minus, 0, Qt::AlignVCenter);
    layout->addWidget(_box, 0, Qt::AlignVCenter);
    layout->addWidget(_plus, 0, Qt::AlignVCenter);
    setFixedSize(68, 18);

    connect(_minus, &StepButton::clicked, this, [this] { _button(-1); });
    connect(_plus, &StepButton::clicked, this, [this] { _button(1); });
    _box->setWheelHandler(
        [this](bool up) { _report(std::clamp(_value + (up ? 1 : -1), 0, maximum)); });
    _field->setHandlers({
        .arrow = [this](int direction) { _arrow(direction); },
        .enter =
            [this] {
                QPointer<TuningDigitBox> self(this);
                _reportTyped();
                // Enter ends the edit; losing the focus reports once more.
                if (self)
                    _field->clearFocus();
            },
        .commit = [this] { _reportTyped(); },
    });

    setValue(value);
    setEnabled(enabled);
}

TuningDigitBox::~TuningDigitBox()
{
    // The field may still lose its focus while Qt takes the widget apart.
    _field->setHandlers({});
}

void TuningDigitBox::setValue(int value)
{
    _value = value;
    _field->write(QString::number(value));
}

void TuningDigitBox::_report(int value)
{
    if (_onChanged)
        _onChanged(value);
}

void TuningDigitBox::_arrow(int direction)
{
    const int next = _value + direction;
    if (next >= 0 && next <= maximum)
        _report(next);
}

void TuningDigitBox::_button(int direction)
{
    // Typed text counts first (the press on the button normally has already committed it).
    _field->commitTyped();
    _arrow(direction);
}

void TuningDigitBox::_reportTyped()
{
    // The value taken is what a step that follows goes from, before the page shows it.
    _value = typedValue(_field->text());
    _report(_value);
}

} // namespace quorin::percent

#include "quorin/ui/controls/equalizer_box.h"

#include "quorin/core/store/value_ranges.h"
#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/digit_field.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorin {

namespace {

// The band boxes are narrow so that the equalizer page's 36 band columns,
// 2 pixels apart, fit the 1240 pixels a 1280-pixel window leaves them.
constexpr int bandBoxWidth = 32;

} // namespace

EqualizerBoxKind EqualizerBoxKind::gain()
{
    return {.min = ranges::gain.minimum,
            .max = ranges::gain.maximum,
            .step = ranges::gain.step,
            .digits = 2,
            .snapsToStep = true,
            .resolution = 100,
            .signedNumbers = true,
            .digitsOnly = false,
            .unit = QStringLiteral("dB"),
            .unitInside = false,
            .size = {bandBoxWidth, 16}};
}

EqualizerBoxKind EqualizerBoxKind::frequency()
{
    return {.min = ranges::frequency.minimum,
            .max = ranges::frequency.maximum,
            .step = ranges::frequency.step,
            .digits = 0,
            .snapsToStep = true,
            .resolution = 1,
            .signedNumbers = false,
            .digitsOnly = true,
            .unit = QStringLiteral("Hz"),
            .unitInside = false,
            .size = {bandBoxWidth, 16}};
}

EqualizerBoxKind EqualizerBoxKind::qValue()
{
    return {.min = ranges::qValue.minimum,
            .max = ranges::qValue.maximum,
            .step = ranges::qValue.step,
            .digits = 1,
            .snapsToStep = false,
            .resolution = 10,
            .signedNumbers = false,
            .digitsOnly = false,
            .unit = QStringLiteral("Q"),
            .unitInside = false,
            .size = {bandBoxWidth, 16}};
}

// A frequency box, larger and with its unit inside.
EqualizerBoxKind EqualizerBoxKind::filter()
{
    EqualizerBoxKind kind = frequency();
    kind.unitInside = true;
    kind.size = {80, 30};
    return kind;
}

std::optional<double> EqualizerBoxKind::normalise(const QString &text) const
{
    const auto typed = text.isEmpty() ? std::optional<double>(0.0) : parseNumber(text);
    if (!typed)
        return std::nullopt;
    const double value = snapsToStep ? snapToStep(*typed, step) : *typed;
    return std::clamp(value, min, max);
}

QString EqualizerBoxKind::format(double value) const
{
    return formatFixed(value, digits);
}

bool EqualizerBoxKind::differs(double a, double b) const
{
    return std::trunc(a * resolution) != std::trunc(b * resolution);
}

EqualizerBox::EqualizerBox(EqualizerBoxKind kind, double value, bool enabled,
                           std::function<void(double)> onChanged, QWidget *parent)
    : QWidget(parent)
    , _kind(std::move(kind))
    , _value(value)
    , _onChanged(std::move(onChanged))
{
    _frame = new detail::FieldFrame(style::fieldBackground, style::fieldBorder, this);
    _field = new detail::DigitField(_frame);
    _field->setAlignment(Qt::AlignCenter);
    QFont font = style::font(_kind.unitInside ? 14 : 10);
    if (!_kind.unitInside) {
        // The small band boxes are narrow, so that 36 of them fit a 1280
        // pixel window: without the line edit's own 2-pixel side margins,
        // with semi-condensed letters set slightly closer, "-30.00" and
        // "20000" show whole with a gap to the border.
        font.setStretch(QFont::SemiCondensed);
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
        _field->setTextMargins(-2, 0, -2, 0);
    }
    _field->setFont(font);
    _field->setPlaceholderText(_kind.min >= 20 ? QStringLiteral("20") : QStringLiteral("0"));
    style::setBackground(_field, Qt::transparent);
    style::setTextColors(_field, style::text, style::disabledText);

    const bool signedNumbers = _kind.signedNumbers;
    const bool points = !_kind.digitsOnly;
    auto clean = [signedNumbers, points](const QString &text) {
        return signedNumbers ? detail::signedNumberCharacters(text)
                             : detail::keepDigits(text, points);
    };
    _field->setFilter(new detail::FilterValidator(std::move(clean), _field));

    auto *frameLayout = new QHBoxLayout(_frame);
    // The small boxes give their field the whole width inside the border.
    frameLayout->setContentsMargins(_kind.unitInside ? 6 : 0, 0, _kind.unitInside ? 8 : 0, 0);
    frameLayout->setSpacing(2);
    frameLayout->addWidget(_field, 1);
    auto *unit = new QLabel(_kind.unit);
    unit->setFont(style::font(_kind.unitInside ? 13 : 10));
    style::setTextColors(unit, style::unitText, style::disabledText);
    unit->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    _frame->setFixedSize(_kind.size);
    layout->addWidget(_frame);
    if (_kind.unitInside) {
        frameLayout->addWidget(unit);
    } else {
        unit->setParent(this);
        layout->addWidget(unit);
    }

    _frame->setWheelHandler([this](bool up) { _wheel(up); });
    _field->setHandlers({
        .arrow = [this](int direction) { _arrow(direction); },
        // Enter leaves the field; leaving it is what commits.
        .enter = [this] { _field->clearFocus(); },
        .commit = [this] { _commit(); },
    });
    setValue(value);
    setBoxEnabled(enabled);
}

EqualizerBox::~EqualizerBox()
{
    _field->setHandlers({});
}

QSize EqualizerBox::sizeHint() const
{
    return _kind.unitInside ? _kind.size : QSize(_kind.size.width(), _kind.size.height() + 14);
}

void EqualizerBox::setValue(double value)
{
    _value = value;
    const QString text = _kind.format(value);
    // A drag refreshes all 108 band boxes on every pointer movement; those
    // that show the same text are left alone (and not repainted).
    if (_field->hasFocus() || _field->text() != text)
        _field->write(text);
}

void EqualizerBox::setBoxEnabled(bool enabled)
{
    _enabled = enabled;
    _field->setReadOnly(!enabled);
    _field->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    _field->setEnabled(enabled);
}

void EqualizerBox::_commit()
{
    if (!_enabled)
        return;
    // Text that is no number stays as typed until the next refresh.
    const auto normalised = _kind.normalise(_field->text());
    if (!normalised)
        return;
    const QString shown = _kind.format(*normalised);
    _field->write(shown);
    // The value reported is the one the box now shows: Q is kept in tenths,
    // so a typed 2.37 shows as 2.4 and must reach the store as 2.4 even when
    // the stored 2.3 and 2.37 compare equal in tenths.
    const double value = _kind.normalise(shown).value_or(*normalised);
    if (!_kind.differs(value, _value))
        return;
    // A step that follows goes from the value taken, before the page shows it.
    _value = value;
    _report(value);
}

void EqualizerBox::_arrow(int direction)
{
    if (!_enabled)
        return;
    if (const auto next = _range().stepWithinFrom(_value, direction))
        _report(*next);
}

void EqualizerBox::_wheel(bool up)
{
    if (!_enabled)
        return;
    _report(_range().clampedStepFrom(_value, up ? 1 : -1));
}

SteppedRange EqualizerBox::_range() const
{
    return {_kind.min, _kind.max, _kind.step, _kind.digits};
}

void EqualizerBox::_report(double value)
{
    if (_onChanged)
        _onChanged(value);
}

} // namespace quorin

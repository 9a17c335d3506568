#pragma once

#include "quorin/ui/controls/stepping.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;

namespace quorin::detail {
class DigitField;
class FieldFrame;
} // namespace quorin::detail

// The entry box of the input/output page (master volume, noise gate threshold and time): one
// centred field with a unit suffix. Typed text is aligned to the step grid and the bounds when
// the user leaves the field; a real change is reported then.
namespace quorin::level {

class TuningDigitBox : public QWidget {
public:
    // min, max, value, step in the unit of the quantity (dB, s); digits: decimals shown;
    // onChanged receives a value in min..max; unit: the suffix inside the field.
    TuningDigitBox(double min, double max, double value, double step, int digits,
                   std::function<void(double)> onChanged, const QString &unit,
                   QWidget *parent = nullptr);
    ~TuningDigitBox() override;

    // Shows a value read from the store: rewrites the text (also while the user types) with
    // the caret at the end; never reports.
    void setValue(double value);
    double value() const { return _value; }

    QSize sizeHint() const override;

private:
    std::optional<double> _read(const QString &text) const;
    void _commit();
    void _report(std::optional<double> value);

    SteppedRange _range;
    double _value;
    std::function<void(double)> _onChanged;
    detail::FieldFrame *_frame = nullptr;
    detail::DigitField *_field = nullptr;
    QLabel *_unit = nullptr;
};

} // namespace quorin::level

// The output volume box of the equalizer page; it behaves as the level box.
namespace quorin::gain {

class TuningDigitBox : public level::TuningDigitBox {
public:
    using level::TuningDigitBox::TuningDigitBox;
    // The equalizer's output volume: -20..20 dB in steps of 0.25, two decimals, "dB".
    TuningDigitBox(double value, std::function<void(double)> onChanged, QWidget *parent = nullptr);
};

} // namespace quorin::gain

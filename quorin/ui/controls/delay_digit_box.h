#pragma once

#include "quorin/ui/controls/stepping.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace quorin::detail {
class DigitField;
class FieldFrame;
class StepButton;
} // namespace quorin::detail

// The delay box of the delay/phase page: minus, the delay in milliseconds over the distance
// sound travels in that time (read-only, centimetres), plus.
namespace quorin::delay {

class TuningDigitBox : public QWidget {
public:
    // Milliseconds: min, max, value, step (0, 20, value, 0.02 on the page); digits: decimals of
    // the millisecond field. onChanged receives a value clamped to min..max and rounded to the
    // step; it is called on every commit, also when the value stays the same. A minus or plus
    // after typing steps from the typed value.
    TuningDigitBox(double min, double max, double value, double step, int digits,
                   std::function<void(double)> onChanged, QWidget *parent = nullptr);
    ~TuningDigitBox() override;

    // Shows a value read from the store in both fields, replacing typed text; never reports.
    void setValue(double value);
    double value() const { return _value; }

    QSize sizeHint() const override;

    // The distance sound travels in a millisecond, for the centimetre readout: the page sets
    // the speed at its air temperature.
    void setCentimetresPerMillisecond(double centimetres);

private:
    void _commitTyped();
    void _button(int direction);
    void _report(std::optional<double> value);

    SteppedRange _range;
    double _value;
    std::function<void(double)> _onChanged;
    detail::StepButton *_minus = nullptr;
    detail::StepButton *_plus = nullptr;
    detail::FieldFrame *_millisecondsFrame = nullptr;
    detail::DigitField *_milliseconds = nullptr;
    detail::FieldFrame *_centimetresFrame = nullptr;
    detail::DigitField *_centimetres = nullptr;
    double _centimetresPerMillisecond = 34;
};

} // namespace quorin::delay

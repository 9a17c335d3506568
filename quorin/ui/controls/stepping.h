#pragma once

#include <QString>
#include <optional>

class QWheelEvent;

namespace quorin {

// Rounds x to the nearest multiple of step, halves away from zero. Steps whose inverse is a
// whole number (0.25, 0.02, 1) give the double nearest to the decimal result, so 0.06 and not
// 0.060000000000000005.
double snapToStep(double x, double step);

// Whether a stepped value a stays within an upper bound (or above a lower bound), allowing for
// the rounding error of adding a decimal step such as 0.02 to a double.
bool notAbove(double a, double upper, double step);
bool notBelow(double a, double lower, double step);

// The value with the given number of decimals; never "-0.00".
QString formatFixed(double value, int digits);

// The range, step grid and decimals of a stepped entry box.
struct SteppedRange {
    SteppedRange(double bound1, double bound2, double step, int digits);

    // x within the range and on the step grid.
    double align(double x) const;
    // One step up (direction > 0) or down from value, aligned; nothing when
    // that step would leave the range.
    std::optional<double> stepFrom(double value, int direction) const;
    // One step up or down from value without aligning it, so that a value
    // off the grid (from a file) moves by exactly one step: clamped into the
    // range (the wheel), or nothing when the step would leave it (the
    // arrow keys).
    double clampedStepFrom(double value, int direction) const;
    std::optional<double> stepWithinFrom(double value, int direction) const;
    QString format(double value) const { return formatFixed(value, digits); }

    double min;
    double max;
    double step;
    int digits;

private:
    // value ± step, or nothing when that leaves the range.
    std::optional<double> _nextWithin(double value, int direction) const;
    double _shown(double x) const;
};

// The number a text stands for; nothing when it is no finite number ("-", ".", "1.2.3").
std::optional<double> parseNumber(const QString &text);

// The wheel rule of the digit boxes, on a vertical delta in degrees of wheel rotation (a notch
// is 15, positive when the wheel turns away from the user): the delta is rounded to the nearest
// integer, halves away from zero; a positive result steps up, zero or a negative one steps down.
bool wheelStepsUp(double verticalDegrees);

// The rule applied to an event: nothing when the event scrolls nothing vertically, as the begin
// and end markers of a touchpad gesture and a purely sideways movement of a wheel or touchpad.
std::optional<bool> wheelStepsUp(const QWheelEvent &event);

} // namespace quorin

/*
 * Supplies the arithmetic of stepped controls: rounding to a grid, comparing with bounds,
 * formatting, parsing and the direction of the wheel. SteppedRange combines these for one range:
 * the two methods that may refuse a step ask _nextWithin first, then either align the result to
 * the grid or only round it to the shown decimals. Results depend on the arguments and the range's
 * fields alone.
 */
#include "quorin/ui/controls/stepping.h"

#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace quorin {

double snapToStep(double x, double step)
{
    // A step of zero, a negative one or NaN means no grid.
    if (!(step > 0))
        return x;
    const double inverse = 1.0 / step;
    const double wholeInverse = std::round(inverse);
    double snapped = 0;
    // Multiplying by an exact inverse keeps halves such as 0.03 / 0.02 at 1.5, which a
    // division would turn into 1.4999999999999998.
    if (wholeInverse >= 1 && std::abs(inverse - wholeInverse) < 1e-9 * wholeInverse)
        snapped = std::round(x * wholeInverse) / wholeInverse;
    else
        snapped = std::round(x / step) * step;
    return snapped == 0 ? 0.0 : snapped; // no -0 (-0.1 on a grid of 0.25)
}

bool notAbove(double a, double upper, double step)
{
    // The slack is a millionth of a step: 0.1 + 0.2 gives 0.30000000000000004, which still counts
    // as within 0.3.
    return a <= upper + std::abs(step) * 1e-6;
}

bool notBelow(double a, double lower, double step)
{
    return a >= lower - std::abs(step) * 1e-6;
}

QString formatFixed(double value, int digits)
{
    QString text = QString::number(value, 'f', std::max(digits, 0));
    // The sign is judged on the rounded text, not the value: -0.004 with two decimals prints as
    // "-0.00" and loses its minus.
    if (text.startsWith(u'-') && text.mid(1).toDouble() == 0.0)
        text.remove(0, 1);
    return text;
}

SteppedRange::SteppedRange(double bound1, double bound2, double step, int digits)
    : min(std::min(bound1, bound2))
    , max(std::max(bound1, bound2))
    , step(step)
    , digits(digits)
{}

double SteppedRange::align(double x) const
{
    // The outer clamp is needed when a bound is off the grid: in 0..10 with step 4, 10 snaps to 12
    // and comes back to 10.
    return std::clamp(snapToStep(std::clamp(x, min, max), step), min, max);
}

std::optional<double> SteppedRange::_nextWithin(double value, int direction) const
{
    const double next = value + (direction > 0 ? step : -step);
    if (direction > 0 ? !notAbove(next, max, step) : !notBelow(next, min, step))
        return std::nullopt;
    return next;
}

std::optional<double> SteppedRange::stepFrom(double value, int direction) const
{
    const auto next = _nextWithin(value, direction);
    // Aligning can change the distance moved: 0.3 plus a step of 0.25 is 0.55 and becomes 0.5,
    // where stepWithinFrom with two decimals keeps 0.55.
    return next ? std::optional<double>(align(*next)) : std::nullopt;
}

double SteppedRange::_shown(double x) const
{
    // The double nearest to the value with `digits` decimals: -3.13 + 0.25
    // is -2.8799999999999999 in binary, which the store would truncate to
    // -2.87.
    return snapToStep(std::clamp(x, min, max), std::pow(10.0, -digits));
}

double SteppedRange::clampedStepFrom(double value, int direction) const
{
    // A step past the bound is cut short here, not refused: 19.9 plus 0.25 with maximum 20 gives
    // 20.
    return _shown(value + (direction > 0 ? step : -step));
}

std::optional<double> SteppedRange::stepWithinFrom(double value, int direction) const
{
    const auto next = _nextWithin(value, direction);
    return next ? std::optional<double>(_shown(*next)) : std::nullopt;
}

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool wheelStepsUp(double verticalDegrees)
{
    return std::round(verticalDegrees) > 0;
}

std::optional<bool> wheelStepsUp(const QWheelEvent &event)
{
    if (event.phase() == Qt::ScrollBegin || event.phase() == Qt::ScrollEnd)
        return std::nullopt;
    // A sideways movement carries only a horizontal delta; it steps nothing.
    if (event.angleDelta().y() == 0)
        return std::nullopt;
    // Qt gives the delta in eighths of a degree, so a usual notch of 120 becomes 15.
    return wheelStepsUp(event.angleDelta().y() / 8.0);
}

} // namespace quorin

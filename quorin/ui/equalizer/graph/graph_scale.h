#pragma once

#include "quorin/core/store/value_ranges.h"

#include <QString>

#include <span>

namespace quorin {

// Where the plot sits inside the painted area (logical pixels): the gain
// labels take the left margin, the legend the top, the frequency labels the
// bottom.
namespace plot {
inline constexpr double left = 25;
inline constexpr double rightMargin = 20;
inline constexpr double top = 30;
inline constexpr double bottomMargin = 25;
} // namespace plot

// A tick of an axis: its value and its label as drawn.
struct AxisTick {
    double value = 0;
    const char *label = "";
};

// The horizontal axis: 20 Hz .. 20 kHz on a log scale from x = plot::left to
// width - plot::rightMargin. Pure maps, shared by painting and hit testing.
namespace frequency_axis {
inline constexpr double minimum = ranges::frequency.minimum;
inline constexpr double maximum = ranges::frequency.maximum;

double x(double frequency, double width);
// Unrounded and unlimited: beyond the plot it gives frequencies beyond the range.
double frequencyAt(double x, double width);
// Where a dashed vertical line is drawn.
std::span<const double> gridLines();
// The labelled frequencies under the plot.
std::span<const AxisTick> ticks();
} // namespace frequency_axis

// A vertical scale: its unit, the value at the plot's top and at its floor, and a labelled
// tick every `step` from the top down to the floor (a dashed line each, but the floor's, which
// is the axis). A view of another quantity (degrees, milliseconds) is another scale.
class ValueScale {
public:
    constexpr ValueScale(const char *unit, double top, double floor, double step,
                         std::span<const char *const> labels)
        : _unit(unit)
        , _top(top)
        , _floor(floor)
        , _step(step)
        , _labels(labels)
    {}

    const char *unit() const { return _unit; }
    double top() const { return _top; }
    double floor() const { return _floor; }

    double y(double value, double height) const
    {
        return plot::top + _plotHeight(height) / (_top - _floor) * (_top - value);
    }
    // Unrounded and unlimited, as frequency_axis::frequencyAt.
    double valueAt(double y, double height) const
    {
        return _top - (y - plot::top) / _plotHeight(height) * (_top - _floor);
    }

    // The ticks, top to floor: how many, the label of the k-th and where it goes.
    std::size_t tickCount() const { return _labels.size(); }
    const char *tickLabel(std::size_t k) const { return _labels[k]; }
    double tickY(std::size_t k, double height) const
    {
        return plot::top + _plotHeight(height) * _step / (_top - _floor) * static_cast<double>(k);
    }

private:
    static double _plotHeight(double height) { return height - plot::top - plot::bottomMargin; }

    const char *_unit;
    double _top;
    double _floor;
    double _step;
    std::span<const char *const> _labels;
};

// The equalizer's scale: +10 .. -30 dB.
const ValueScale &gainScale();

// Value <-> pixel maps of the response graph. width and height are the
// painted size in logical pixels; 20 Hz .. 20 kHz run from x = 25 to
// width - 20 on a log scale, +10 .. -30 dB from y = 30 to height - 25.
namespace curve {
inline constexpr double minFrequency = frequency_axis::minimum;
inline constexpr double maxFrequency = frequency_axis::maximum;
inline constexpr double topGain = ranges::gain.maximum;
inline constexpr double floorGain = ranges::gain.minimum;

double log10(double value);
double x(double frequency, double width);
double y(double gain, double height);
// The inverses, unrounded and unlimited (beyond the grid they give values
// beyond its range).
double frequencyAt(double x, double width);
double gainAt(double y, double height);
// The gain and Q text of the hover label: shortest form with at least one
// decimal ("-2.25", "0.0", "1.4").
QString shortDecimal(double value);
} // namespace curve

} // namespace quorin

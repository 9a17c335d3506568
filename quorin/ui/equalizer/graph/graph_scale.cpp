/*
 * Defines the two axes of the graph: a logarithmic frequency axis with its grid lines and labels,
 * and the gain scale. The functions in curve forward to these, so painting and pointer hits can
 * share one mapping. The tables are constants, so the spans and the reference handed out stay
 * valid.
 */
#include "quorin/ui/equalizer/graph/graph_scale.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace quorin {

namespace {

constexpr std::array<double, 28> gridFrequencies{
    20,  30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,   600,
    700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};

// Each labelled frequency is also a grid line, while some lines, such as 60 and 400, have no
// label. The array size must match the entries: a missing one would be zero, which has no finite
// place on a logarithmic axis.
constexpr std::array<AxisTick, 18> frequencyTicks{{
    {20, "20"},
    {30, "30"},
    {40, "40"},
    {50, "50"},
    {70, "70"},
    {100, "100"},
    {200, "200"},
    {300, "300"},
    {500, "500"},
    {700, "700"},
    {1000, "1K"},
    {2000, "2K"},
    {3000, "3K"},
    {4000, "4K"},
    {5000, "5K"},
    {7000, "7K"},
    {10000, "10K"},
    {20000, "20K"},
}};

constexpr std::array<const char *, 5> gainLabels{"10", "0", "-10", "-20", "-30"};

constexpr ValueScale gain("dB", ranges::gain.maximum, ranges::gain.minimum, 10, gainLabels);

} // namespace

namespace frequency_axis {

double x(double frequency, double width)
{
    using curve::log10;
    // Equal ratios take equal widths: 100 to 1000 spans as much as 1000 to 10000. The frequency
    // must be above zero.
    return plot::left + (width - plot::left - plot::rightMargin) *
                            (log10(frequency) - log10(minimum)) / (log10(maximum) - log10(minimum));
}

double frequencyAt(double x, double width)
{
    using curve::log10;
    const double span = log10(maximum) - log10(minimum);
    // Inverse of x(), without clamping: a position outside the plot gives a frequency beyond the
    // axis limits.
    return std::pow(10.0, log10(minimum) +
                              (x - plot::left) / (width - plot::left - plot::rightMargin) * span);
}

std::span<const double> gridLines()
{
    return gridFrequencies;
}

std::span<const AxisTick> ticks()
{
    return frequencyTicks;
}

} // namespace frequency_axis

const ValueScale &gainScale()
{
    return gain;
}

namespace curve {

double log10(double value)
{
    return std::log(value) / 2.302585092994046;
}

double x(double frequency, double width)
{
    return frequency_axis::x(frequency, width);
}

double y(double gain, double height)
{
    return gainScale().y(gain, height);
}

double frequencyAt(double x, double width)
{
    return frequency_axis::frequencyAt(x, width);
}

double gainAt(double y, double height)
{
    return gainScale().valueAt(y, height);
}

QString shortDecimal(double value)
{
    // Uses the fewest digits that read back as the same value, with a point in any locale: 3
    // becomes "3.0" and -2.5 stays "-2.5".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace curve

} // namespace quorin

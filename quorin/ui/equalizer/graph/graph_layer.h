#pragma once

#include "quorin/ui/equalizer/graph/graph_scale.h"

#include <QPointF>
#include <QSizeF>

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

class QPainter;

namespace quorin {

// Frequency (Hz) and level at each point of the response's grid.
using Response = std::vector<std::pair<double, double>>;

// What every layer of the graph paints against: the painted size in
// logical pixels, the device pixel ratio, the vertical scale, and the grid
// of frequencies its lines are given on (with the shown output's response).
struct GraphContext {
    QSizeF size;
    qreal ratio = 1;
    const ValueScale &scale;
    const Response &response;
    // x of each point of the response's grid at this size.
    std::span<const double> columns;

    double x(double frequency) const { return frequency_axis::x(frequency, size.width()); }
    double y(double value) const { return scale.y(value, size.height()); }
    // A value below the scale's floor (also -inf) is drawn on it.
    QPointF point(double frequency, double value) const
    {
        return {x(frequency), y(std::max(value, scale.floor()))};
    }
    // The same for the i-th point of the response's grid.
    QPointF pointAt(std::size_t i, double value) const
    {
        return {columns[i], y(std::max(value, scale.floor()))};
    }
};

// One layer of the graph. The curve view paints its layers bottom to top;
// each keeps what it can reuse from one frame to the next.
class GraphLayer {
public:
    GraphLayer() = default;
    GraphLayer(const GraphLayer &) = delete;
    GraphLayer &operator=(const GraphLayer &) = delete;
    virtual ~GraphLayer() = default;

    virtual void paint(QPainter &painter, const GraphContext &context) = 0;
};

} // namespace quorin

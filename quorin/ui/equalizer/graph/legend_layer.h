#pragma once

#include "quorin/ui/equalizer/graph/curve_data.h"
#include "quorin/ui/equalizer/graph/graph_layer.h"
#include "quorin/ui/equalizer/graph/graph_lines.h"

#include <QRectF>

#include <optional>
#include <utility>
#include <vector>

namespace quorin {

// The overlay's legend, right-aligned above the graph: a stroke of each colour and the
// output's name, "合成" for the sum and the other sums' names, the note at the left.
class LegendLayer final : public GraphLayer {
public:
    explicit LegendLayer(const std::optional<CurveOverlay> &overlay)
        : _overlay(overlay)
    {}
    void paint(QPainter &painter, const GraphContext &context) override;
    // Where the entry of output `channel` was last drawn; nothing without one.
    std::optional<QRectF> entryArea(int channel) const;
    const std::vector<std::pair<int, QRectF>> &entryAreas() const { return _areas; }
    void forget() { _areas.clear(); }

private:
    const std::optional<CurveOverlay> &_overlay;
    std::vector<std::pair<int, QRectF>> _areas; // output, entry as last drawn
    TextCache _texts;
};

} // namespace quorin

#pragma once

#include "quorin/ui/equalizer/graph/graph_layer.h"
#include "quorin/ui/equalizer/graph/graph_lines.h"

#include <QRectF>

#include <cstdint>
#include <optional>
#include <vector>

namespace quorin {

// A band marker as the curve view last drew it, for its hit tests.
struct ControlPoint {
    int band = -1;
    double x = 0; // pixels
    double y = 0;
};

// The part of an area of `size` where the hover label may go: right of the gain labels and
// above the frequency labels.
QRectF hoverLabelRoom(QSizeF size);
// The hover label of `labelSize` for a marker at `marker`: centred above it, below it when
// there is no room above, and moved sideways just as far as it takes to stay wholly inside
// hoverLabelRoom(size).
QRectF hoverLabelPlace(QPointF marker, QSizeF labelSize, QSizeF size);

// One numbered marker per band, and the label of the band the pointer rests on: its gain,
// frequency and Q.
class MarkerLayer final : public GraphLayer {
public:
    struct Band {
        int index = 0;
        std::int64_t frequency = 20;
        double q = 0;
        double gain = 0;
    };

    // The bands in ascending frequency, and the band the pointer rests on (-1 for none).
    MarkerLayer(const std::vector<Band> &bands, const int &hovered)
        : _bands(bands)
        , _hovered(hovered)
    {}
    void paint(QPainter &painter, const GraphContext &context) override;

    // The markers as last drawn, in ascending frequency.
    const std::vector<ControlPoint> &controlPoints() const { return _points; }
    std::optional<QRectF> hoverLabelArea() const { return _labelArea; }
    void forgetLabel() { _labelArea.reset(); }

private:
    void _drawLabel(QPainter &painter, const GraphContext &context);

    const std::vector<Band> &_bands;
    const int &_hovered;
    std::vector<ControlPoint> _points;
    std::optional<QRectF> _labelArea;
    TextCache _numbers;
    TextCache _label;
};

} // namespace quorin

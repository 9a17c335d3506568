#pragma once

#include "quorin/ui/equalizer/graph/graph_layer.h"
#include "quorin/ui/equalizer/graph/graph_lines.h"

#include <QImage>

namespace quorin {

// The background, the dashed grid, the axes and their labels: drawn once per painted size,
// pixel density and scale into a picture that each frame then costs one blit.
class GridLayer final : public GraphLayer {
public:
    void paint(QPainter &painter, const GraphContext &context) override;
    // The picture for the context, drawn first when it is out of date.
    const QImage &picture(const GraphContext &context);

private:
    void _draw(QPainter &painter, const GraphContext &context);

    QImage _picture;
    QSizeF _size;
    qreal _ratio = 0;
    const ValueScale *_scale = nullptr;
    TextCache _labels;
};

} // namespace quorin

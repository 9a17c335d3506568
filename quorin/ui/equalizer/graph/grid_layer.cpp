/*
 * Paints the graph's backdrop into a cached image and copies that image into each frame. paint
 * asks picture for it, and picture runs _draw again only when the size, the pixel ratio or the
 * scale object differs from those remembered with the image. addDashes cuts the grid lines into
 * short segments, so the pen itself stays solid.
 */
#include "quorin/ui/equalizer/graph/grid_layer.h"

#include <QPainter>

#include <cmath>

namespace quorin {

namespace {

const QColor gridColor(255, 255, 255, 97); // white at 38 %
const QColor background(0, 0, 0, 97);      // black at 38 %

// 3-pixel dashes every 5 pixels from start towards end.
void addDashes(QVector<QLineF> &dashes, QPointF start, QPointF end)
{
    const QPointF delta = end - start;
    const double length = std::hypot(delta.x(), delta.y());
    if (length <= 0)
        return;
    const QPointF unit = delta / length;
    // A 12-pixel line gets dashes at 0, 5 and 10; the last ends at 13, so a dash may pass the end
    // by less than 3 pixels.
    for (double distance = 0; distance < length; distance += 5)
        dashes.append(QLineF(start + unit * distance, start + unit * (distance + 3)));
}

} // namespace

void GridLayer::paint(QPainter &painter, const GraphContext &context)
{
    painter.drawImage(QPointF(0, 0), picture(context));
}

const QImage &GridLayer::picture(const GraphContext &context)
{
    // The scale is compared by address: another scale object causes a redraw even if its numbers
    // are equal.
    if (!_picture.isNull() && _size == context.size && _ratio == context.ratio &&
        _scale == &context.scale)
        return _picture;
    // At ratio 2 an 800 by 400 graph gets 1600 by 800 pixels; with the ratio set before the
    // painter opens, _draw works in logical pixels.
    _picture = QImage((context.size * context.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    _picture.setDevicePixelRatio(context.ratio);
    _picture.fill(Qt::transparent);
    QPainter painter(&_picture);
    _draw(painter, context);
    _size = context.size;
    _ratio = context.ratio;
    _scale = &context.scale;
    return _picture;
}

void GridLayer::_draw(QPainter &painter, const GraphContext &context)
{
    const double width = context.size.width();
    const double height = context.size.height();
    const ValueScale &scale = context.scale;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), context.size), background);

    // Thousands of short dashes: one drawLines call instead of one call each.
    QVector<QLineF> dashes;
    // Written as k + 1 because the count is unsigned: with no ticks, count - 1 would wrap.
    for (std::size_t k = 0; k + 1 < scale.tickCount(); ++k) { // the floor's is the axis
        const double y = scale.tickY(k, height);
        addDashes(dashes, {plot::left, y}, {width - plot::rightMargin, y});
    }
    for (double frequency : frequency_axis::gridLines())
        addDashes(dashes, {context.x(frequency), 20}, {context.x(frequency), height - 20});
    painter.setPen(QPen(gridColor, 1));
    painter.drawLines(dashes);

    const double floorY = height - plot::bottomMargin;
    painter.drawLine(QPointF(plot::left - 3, floorY), QPointF(width - 15, floorY));
    painter.drawLine(QPointF(plot::left, 20), QPointF(plot::left, height - 20));
    for (const AxisTick &tick : frequency_axis::ticks())
        _labels.draw(painter, QString::fromLatin1(tick.label),
                     {context.x(tick.value), height - 15});
    for (std::size_t k = 0; k < scale.tickCount(); ++k)
        _labels.draw(painter, QString::fromLatin1(scale.tickLabel(k)),
                     {plot::left / 2, scale.tickY(k, height)});
}

} // namespace quorin

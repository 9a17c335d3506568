/*
 * Draws a numbered disc for each band and a text label for the hovered one. paint rebuilds _points
 * first, because _drawLabel looks up the hovered marker there to place the label. The points and
 * the label area therefore describe the last paint, unless forgetLabel has dropped the area since.
 */
#include "quorin/ui/equalizer/graph/marker_layer.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorin {

namespace {

const QColor markerColor(0x60, 0x7D, 0x8B); // blue-grey
constexpr double markerRadius = 6;

} // namespace

QRectF hoverLabelRoom(QSizeF size)
{
    // Built from two corners, not a corner and a size: for 800 by 400 the room spans x 26 to 800
    // and y 0 to 375.
    return QRectF(QPointF(plot::left + 1, 0), QPointF(size.width(), size.height() - 25));
}

QRectF hoverLabelPlace(QPointF marker, QSizeF labelSize, QSizeF size)
{
    const QRectF room = hoverLabelRoom(size);
    constexpr double above = 12; // from the marker's centre to the label's
    QRectF area(QPointF(0, 0), labelSize);
    area.moveCenter({marker.x(), marker.y() - above});
    // With a marker at y = 15 and a label 14 high, the top would be 15 - 12 - 7 = -4, so the label
    // goes below, centred at 27.
    if (area.top() < room.top())
        area.moveCenter({marker.x(), marker.y() + above});
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a label wider than the room starts at its left edge.
    area.moveLeft(
        std::clamp(area.left(), room.left(), std::max(room.left(), room.right() - area.width())));
    area.moveTop(
        std::clamp(area.top(), room.top(), std::max(room.top(), room.bottom() - area.height())));
    return area;
}

void MarkerLayer::paint(QPainter &painter, const GraphContext &context)
{
    _points.clear();
    for (const Band &band : _bands) {
        const QPointF centre(context.x(static_cast<double>(band.frequency)), context.y(band.gain));
        painter.setPen(Qt::NoPen);
        painter.setBrush(markerColor);
        painter.drawEllipse(centre, markerRadius, markerRadius);
        // Band 0 is shown as 1, but the stored point keeps the plain index, which _drawLabel
        // compares with _hovered.
        _numbers.draw(painter, QString::number(band.index + 1), centre, 8);
        _points.push_back({band.index, centre.x(), centre.y()});
    }
    _drawLabel(painter, context);
}

void MarkerLayer::_drawLabel(QPainter &painter, const GraphContext &context)
{
    // Reset before the early returns, so no area is reported when this paint draws no label.
    _labelArea.reset();
    if (_hovered == -1)
        return;
    const auto point = std::find_if(_points.begin(), _points.end(),
                                    [this](const ControlPoint &p) { return p.band == _hovered; });
    const auto band = std::find_if(_bands.begin(), _bands.end(),
                                   [this](const Band &b) { return b.index == _hovered; });
    if (point == _points.end() || band == _bands.end())
        return;
    const QString label = curve::shortDecimal(band->gain) + u' ' +
                          QString::number(band->frequency) + u' ' + curve::shortDecimal(band->q);
    QFont font = painter.font();
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    const QSizeF labelSize(std::ceil(metrics.horizontalAdvance(label)) + 1,
                           std::ceil(metrics.height()) + 1);
    const QRectF area = hoverLabelPlace({point->x, point->y}, labelSize, context.size);
    _label.draw(painter, label, area.center());
    _labelArea = area;
}

} // namespace quorin

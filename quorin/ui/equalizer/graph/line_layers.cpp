#include "quorin/ui/equalizer/graph/line_layers.h"

#include "quorin/core/files/measurement.h"
#include "quorin/ui/shared/style.h"

#include <QPainter>
#include <QPolygonF>

#include <cmath>

namespace quorin {

namespace {

const QColor measuredColor(0xA0, 0xA4, 0xAB);   // light grey
const QColor spreadColor(0xA0, 0xA4, 0xAB, 56); // the same, faint
const QColor targetColor(255, 255, 255, 220);   // nearly white

bool sameResponse(const Response &a, const Response &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.first == y.first &&
               (x.second == y.second || (std::isnan(x.second) && std::isnan(y.second)));
    });
}

void strokeSegments(QPainter &painter, const QVector<QLineF> &segments, const QColor &color,
                    double width, Qt::PenCapStyle cap)
{
    QPen pen(color, width);
    pen.setCapStyle(cap);
    painter.setPen(pen);
    painter.drawLines(segments);
}

} // namespace

void ResponseLayer::paint(QPainter &painter, const GraphContext &context)
{
    const Response &response = context.response;
    if (response.size() <= 1)
        return;
    if (_size != context.size || !sameResponse(_drawn, response)) {
        // NaN has no place on the graph either: it goes on the floor.
        const auto pointOf = [&](const std::pair<double, double> &pair) {
            return context.point(pair.first,
                                 std::isnan(pair.second) ? context.scale.floor() : pair.second);
        };
        // Separate square-capped segments: a wide pen on one 1024-point polyline makes the
        // stroker outline a self-touching polygon, which costs several times more to fill on
        // a bumpy curve and looks the same at 1-2 pixels per segment.
        _segments.clear();
        _segments.reserve(static_cast<qsizetype>(response.size()) - 1);
        QPointF previous = pointOf(response.front());
        for (std::size_t i = 1; i < response.size(); ++i) {
            const QPointF next = pointOf(response[i]);
            _segments.append(QLineF(previous, next));
            previous = next;
        }
        _drawn = response;
        _size = context.size;
    }
    strokeSegments(painter, _segments, style::accent, 2, Qt::SquareCap);
}

void MeasurementLayer::paint(QPainter &painter, const GraphContext &context)
{
    const Response &response = context.response;
    if (_measurement.size() != response.size() || response.empty())
        return;
    if (_size != context.size || !sameLevels(_measured, _measurement) ||
        !sameResponse(_response, response))
        _update(context);
    strokeSegments(painter, _measuredSegments, measuredColor, 1.5, Qt::SquareCap);
    strokeSegments(painter, _predictedSegments, style::accent, 2, Qt::FlatCap);
}

void MeasurementLayer::_update(const GraphContext &context)
{
    const Response &response = context.response;
    tuning::predictLevels(_measurement, response, _predicted);
    // Separate segments, as for the response: one long path with a dashed, antialiased pen
    // costs several times the frame budget. The dashes are cut here: a segment is drawn when
    // it starts within the first 7 of every 12 pixels along the line.
    constexpr double dashPeriod = 12;
    constexpr double dashLength = 7;
    _measuredSegments.clear();
    _predictedSegments.clear();
    std::optional<std::pair<QPointF, QPointF>> previous; // measured, predicted
    double along = 0;
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double level = _measurement[i];
        if (std::isnan(level)) {
            previous.reset();
            continue;
        }
        // A response below the floor (also -inf or NaN) puts the prediction on the floor.
        const double result = std::isnan(_predicted[i]) ? context.scale.floor() : _predicted[i];
        const QPointF at = context.point(response[i].first, level);
        const QPointF resultAt = context.point(response[i].first, result);
        if (previous) {
            _measuredSegments.append(QLineF(previous->first, at));
            const QLineF step(previous->second, resultAt);
            if (std::fmod(along, dashPeriod) < dashLength)
                _predictedSegments.append(step);
            along += step.length();
        }
        previous = {at, resultAt};
    }
    _measured = _measurement;
    _response = response;
    _size = context.size;
}

void SpreadLayer::paint(QPainter &painter, const GraphContext &context)
{
    const Response &response = context.response;
    if (_lowest.size() != response.size() || _highest.size() != response.size())
        return;
    // One filled outline per stretch measured without a gap: along the highest positions
    // and back along the lowest.
    painter.setPen(Qt::NoPen);
    painter.setBrush(spreadColor);
    QPolygonF outline;
    outline.reserve(static_cast<qsizetype>(2 * response.size()));
    const auto measured = [&](std::size_t i) {
        return !std::isnan(_lowest[i]) && !std::isnan(_highest[i]);
    };
    std::size_t i = 0;
    while (i < response.size()) {
        if (!measured(i)) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < response.size() && measured(end))
            ++end;
        outline.clear();
        for (std::size_t k = i; k < end; ++k)
            outline.append(context.point(response[k].first, _highest[k]));
        for (std::size_t k = end; k-- > i;)
            outline.append(context.point(response[k].first, _lowest[k]));
        painter.drawPolygon(outline);
        i = end;
    }
    painter.setBrush(Qt::NoBrush);
}

void PreviewLayer::paint(QPainter &painter, const GraphContext &context)
{
    if (!_preview)
        return;
    _target.draw(painter, context, _preview->target, {targetColor, 1.5, 6, 2.5});
    _before.draw(painter, context, _preview->before, {measuredColor, 1.5});
    _after.draw(painter, context, _preview->after, {style::accent, 2, 12, 7});
}

void OverlayLayer::paint(QPainter &painter, const GraphContext &context)
{
    if (!_overlay)
        return;
    const auto &lines = _overlay->lines;
    _drawn.resize(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const auto &line = lines[k];
        if (line.strong != (_lines == Lines::strong))
            continue;
        _drawn[k].draw(painter, context, line.levels, {line.color, line.strong ? 2 : 1.2});
    }
}

void SumLayer::paint(QPainter &painter, const GraphContext &context)
{
    if (!_overlay)
        return;
    _magnitudes.draw(painter, context, _overlay->magnitudes, {targetColor, 1.5, 8, 3});
    _sum.draw(painter, context, _overlay->sum, {Qt::white, 2});
    _proposed.draw(painter, context, _overlay->proposedSum, {style::accent, 2, 12, 7});
}

} // namespace quorin

/*
 * Turns level curves into line segments and strokes them, keeping the costly geometry between
 * frames. Where a layer has a prepare, that brings its segments up to date, and paint then strokes
 * them. The response and measurement layers also call prepare from paint, so painting them on
 * several threads needs a prepare with the same context beforehand. Data that does not come with
 * the context is held by reference and must outlive its layer.
 */
#include "quorin/ui/equalizer/graph/line_layers.h"

#include "quorin/core/files/measurement.h"
#include "quorin/ui/equalizer/graph/parallel_paint.h"
#include "quorin/ui/shared/style.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>

#include <cmath>

namespace quorin {

namespace {

const QColor measuredColor(0xA0, 0xA4, 0xAB);   // light grey
const QColor spreadColor(0xA0, 0xA4, 0xAB, 56); // the same, faint
const QColor targetColor(255, 255, 255, 220);   // nearly white

const Stroke targetStroke{targetColor, 1.5, 6, 2.5};
const Stroke beforeStroke{measuredColor, 1.5};
const Stroke afterStroke{style::accent, 2, 12, 7};

// Levels are compared exactly, but two NaN levels count as equal. With plain == a response holding
// one NaN would never match its own copy, and the segments would be rebuilt on every frame.
bool sameResponse(const Response &a, const Response &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.first == y.first &&
               (x.second == y.second || (std::isnan(x.second) && std::isnan(y.second)));
    });
}

// The cap applies to both ends of each segment. A square cap reaches half the pen's width past the
// end and covers the joint with the next segment; a flat one keeps dashes from growing into their
// gaps.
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
    // A line needs two points. For a shorter response prepare leaves the old segments in place, so
    // this return also keeps them from being stroked.
    if (context.response.size() <= 1)
        return;
    prepare(context);
    strokeSegments(painter, _segments, style::accent, 2, Qt::SquareCap);
}

void ResponseLayer::prepare(const GraphContext &context)
{
    const Response &response = context.response;
    if (response.size() > 1 && (_size != context.size || !sameResponse(_drawn, response))) {
        // NaN has no place on the graph either: it goes on the floor.
        const auto pointOf = [&](std::size_t i) {
            const double level = response[i].second;
            return context.pointAt(i, std::isnan(level) ? context.scale.floor() : level);
        };
        // Separate square-capped segments, simplified: a wide pen on one 1024-point polyline
        // makes the stroker outline a self-touching polygon, which costs several times more to
        // fill on a bumpy curve, and the points are 1-2 pixels apart.
        QVector<QLineF> segments;
        // 1024 points give 1023 segments; the size check above guarantees that point 0 exists and
        // that this count is not negative.
        segments.reserve(static_cast<qsizetype>(response.size()) - 1);
        QPointF previous = pointOf(0);
        for (std::size_t i = 1; i < response.size(); ++i) {
            const QPointF next = pointOf(i);
            segments.append(QLineF(previous, next));
            previous = next;
        }
        _segments = simplified(segments, lineTolerance);
        _drawn = response;
        _size = context.size;
    }
}

void MeasurementLayer::paint(QPainter &painter, const GraphContext &context)
{
    const Response &response = context.response;
    // The measurement has no frequencies of its own: its level i belongs to the response's point
    // i, so the lengths must agree.
    if (_measurement.size() != response.size() || response.empty())
        return;
    prepare(context);
    strokeSegments(painter, _measuredSegments, measuredColor, 1.5, Qt::SquareCap);
    strokeSegments(painter, _predictedSegments, style::accent, 2, Qt::FlatCap);
}

void MeasurementLayer::prepare(const GraphContext &context)
{
    const Response &response = context.response;
    // Repeats paint's length test because prepare can be called on its own, and _update reads the
    // measurement at each index of the response.
    if (_measurement.size() == response.size() && !response.empty() &&
        (_size != context.size || !sameLevels(_measured, _measurement) ||
         !sameResponse(_response, response)))
        _update(context);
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
    bool joined = false; // to the previous point
    QPointF previous;
    QPointF previousResult;
    double along = 0;
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double level = _measurement[i];
        // A NaN level is a gap in both lines. With levels at points 0, 1, 3 and 4 but not at 2,
        // the segments are 0-1 and 3-4, and nothing bridges the gap.
        if (std::isnan(level)) {
            joined = false;
            continue;
        }
        // A response below the floor (also -inf or NaN) puts the prediction on the floor.
        const double result = std::isnan(_predicted[i]) ? context.scale.floor() : _predicted[i];
        const QPointF at = context.pointAt(i, level);
        const QPointF resultAt = context.pointAt(i, result);
        if (joined) {
            _measuredSegments.append(QLineF(previous, at));
            const QLineF step(previousResult, resultAt);
            // along is the length of the predicted line so far, gaps in the measurement not
            // counted. With 2-pixel segments those starting at 0, 2, 4 and 6 are drawn and those
            // at 8 and 10 skipped: segments are kept or dropped whole, so this dash is 8 pixels
            // long, not 7.
            if (std::fmod(along, dashPeriod) < dashLength)
                _predictedSegments.append(step);
            along += step.length();
        }
        joined = true;
        previous = at;
        previousResult = resultAt;
    }
    // Simplified only after the dashes are chosen: the choice is made per segment, and longer ones
    // would make the dashes coarser.
    _measuredSegments = simplified(_measuredSegments, lineTolerance);
    _predictedSegments = simplified(_predictedSegments, lineTolerance);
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
    // i is the first point of a stretch and end is one past its last. Of 7 points with gaps at 0
    // and 4, the outlines cover 1 to 3 and 5 to 6. A single point encloses no area and, without a
    // pen, leaves no mark.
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
            outline.append(context.pointAt(k, _highest[k]));
        // Runs from end - 1 down to i. The test comes before the decrement because k is unsigned:
        // k >= i would never fail for i = 0.
        for (std::size_t k = end; k-- > i;)
            outline.append(context.pointAt(k, _lowest[k]));
        painter.drawPolygon(outline);
        i = end;
    }
    painter.setBrush(Qt::NoBrush);
}

void PreviewLayer::prepare(const GraphContext &context)
{
    if (!_preview)
        return;
    // Each index updates a different line, so the three need no lock, and runInParallel returns
    // only when all are done.
    runInParallel(3, [&](std::size_t k) {
        if (k == 0)
            _target.update(context, _preview->target, targetStroke);
        else if (k == 1)
            _before.update(context, _preview->before, beforeStroke);
        else
            _after.update(context, _preview->after, afterStroke);
    });
}

void PreviewLayer::paint(QPainter &painter, const GraphContext &context)
{
    if (!_preview)
        return;
    _target.draw(painter, context, _preview->target, targetStroke);
    _before.draw(painter, context, _preview->before, beforeStroke);
    _after.draw(painter, context, _preview->after, afterStroke);
}

Stroke OverlayLayer::_stroke(const CurveOverlay::Line &line) const
{
    return {line.color, line.strong ? 2 : 1.2};
}

bool OverlayLayer::prepare(const GraphContext &context)
{
    if (!_overlay)
        return false;
    const auto &lines = _overlay->lines;
    // Resized before the threads start, since growing the vector inside the work could move lines
    // that others are updating.
    _drawn.resize(lines.size());
    // char, not bool: std::vector<bool> packs its flags together, and threads setting neighbouring
    // ones would race.
    std::vector<char> changed(lines.size(), 0);
    runInParallel(lines.size(), [&](std::size_t k) {
        // Lines of the other kind are skipped and count as unchanged, so two layers can split one
        // overlay between them.
        if (lines[k].strong == (_lines == Lines::strong))
            changed[k] = _drawn[k].update(context, lines[k].levels, _stroke(lines[k]));
    });
    return std::find(changed.begin(), changed.end(), 1) != changed.end();
}

void OverlayLayer::paint(QPainter &painter, const GraphContext &context)
{
    if (!_overlay)
        return;
    const auto &lines = _overlay->lines;
    // Gives each line its entry even when prepare has not run for this overlay; after prepare the
    // size already fits and this changes nothing.
    _drawn.resize(lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].strong == (_lines == Lines::strong))
            _drawn[k].draw(painter, context, lines[k].levels, _stroke(lines[k]));
    }
}

namespace {

const Stroke magnitudesStroke{targetColor, 1.5, 8, 3};
const Stroke sumStroke{Qt::white, 2};
const Stroke proposedStroke{style::accent, 2, 12, 7};

} // namespace

bool SumLayer::prepare(const GraphContext &context)
{
    if (!_overlay)
        return false;
    // The elements of this array are separate objects, so the threads may set them at the same
    // time.
    std::array<bool, 3> changed{};
    runInParallel(3, [&](std::size_t k) {
        if (k == 0)
            changed[k] = _magnitudes.update(context, _overlay->magnitudes, magnitudesStroke);
        else if (k == 1)
            changed[k] = _sum.update(context, _overlay->sum, sumStroke);
        else
            changed[k] = _proposed.update(context, _overlay->proposedSum, proposedStroke);
    });
    return changed[0] || changed[1] || changed[2];
}

void SumLayer::paint(QPainter &painter, const GraphContext &context)
{
    if (!_overlay)
        return;
    // The order sets what covers what: the proposed sum is painted last, over the other two.
    _magnitudes.draw(painter, context, _overlay->magnitudes, magnitudesStroke);
    _sum.draw(painter, context, _overlay->sum, sumStroke);
    _proposed.draw(painter, context, _overlay->proposedSum, proposedStroke);
}

} // namespace quorin

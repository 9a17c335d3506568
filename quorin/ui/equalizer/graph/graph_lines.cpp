/*
 * Turns levels given on the response's grid into segments in logical pixels and strokes them, and
 * draws small centred labels. Levels become joined segments, which are thinned and, for a dashed
 * stroke, cut into dashes as plain geometry; CachedLine keeps the outcome and repeats that chain
 * only when the inputs it compares differ. Calling update() ahead of draw() with the same
 * arguments leaves draw() only the painting. TextCache likewise keeps shaped text between frames.
 */
#include "quorin/ui/equalizer/graph/graph_lines.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quorin {

QVector<QLineF> lineSegments(const GraphContext &context, const std::vector<double> &levels)
{
    const Response &response = context.response;
    QVector<QLineF> segments;
    // A list of another length than the grid, such as an empty one for no measurement, gives no
    // line.
    if (levels.size() != response.size())
        return segments;
    segments.reserve(static_cast<qsizetype>(levels.size()));
    std::optional<QPointF> previous;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (std::isnan(levels[i])) {
            // A NaN ends the chain: levels 1, 2, NaN, 4, 5 give two segments, 1-2 and 4-5. A lone
            // level between two NaNs has nothing to join and is not drawn.
            previous.reset();
            continue;
        }
        const QPointF at = context.pointAt(i, levels[i]);
        if (previous)
            segments.append(QLineF(*previous, at));
        previous = at;
    }
    return segments;
}

// The graph's 1024 points are 1 - 2 pixels apart, and stroking costs by the segment: a smooth
// curve keeps a fraction of them and looks the same.
QVector<QLineF> simplified(const QVector<QLineF> &segments, double tolerance)
{
    QVector<QLineF> result;
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    qsizetype i = 0;
    while (i < segments.size()) {
        QPointF anchor = segments[i].p1();
        QPointF last = anchor;
        // The directions from the anchor that pass within the tolerance of every point taken
        // in since it (the curve runs left to right, so no angle wraps).
        double low = -unbounded;
        double high = unbounded;
        // Goes on while a segment starts where the one before ended, so the gap left by a NaN
        // starts a new chain instead of being bridged.
        for (; i < segments.size() && segments[i].p1() == last; ++i) {
            const QPointF point = segments[i].p2();
            // Accepts the point if the line to it from the anchor passes close enough to the
            // points before it, then narrows the range for later ones. With a tolerance of 0.2, a
            // point 2 pixels away allows asin(0.1), about 0.1 radian either way.
            auto narrow = [&] {
                const QPointF offset = point - anchor;
                const double distance = std::hypot(offset.x(), offset.y());
                // So near the anchor a point rules out no direction, and the ratio passed to asin
                // would exceed 1.
                if (distance <= tolerance)
                    return true;
                const double angle = std::atan2(offset.y(), offset.x());
                if (angle < low || angle > high)
                    return false;
                const double spread = std::asin(tolerance / distance);
                low = std::max(low, angle - spread);
                high = std::min(high, angle + spread);
                return true;
            };
            if (!narrow()) {
                // The line ends at the last point that fitted, which becomes the new anchor. The
                // range is unbounded again, so the second call accepts the current point.
                result.append(QLineF(anchor, last));
                anchor = last;
                low = -unbounded;
                high = unbounded;
                narrow();
            }
            last = point;
        }
        if (last != anchor)
            result.append(QLineF(anchor, last));
    }
    return result;
}

QVector<QLineF> dashes(const QVector<QLineF> &segments, double period, double on)
{
    QVector<QLineF> result;
    // Distance carried over from segment to segment, so the pattern runs on through the joints
    // instead of restarting at each.
    double along = 0;
    for (const QLineF &segment : segments) {
        const double length = segment.length();
        double at = 0;
        // With period 6 and on 4, a segment of length 10 gives dashes 0-4 and 6-10; the next one
        // starts at phase 4, inside a gap.
        while (at < length) {
            const double phase = std::fmod(along + at, period);
            if (phase < on) {
                const double end = std::min(length, at + on - phase);
                result.append(QLineF(segment.pointAt(at / length), segment.pointAt(end / length)));
                at = end;
            } else {
                at += period - phase;
            }
        }
        along += length;
    }
    return result;
}

bool sameLevels(const std::vector<double> &a, const std::vector<double> &b)
{
    // NaN differs from itself, so a plain comparison would rebuild a line with gaps on every
    // frame.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) {
        return x == y || (std::isnan(x) && std::isnan(y));
    });
}

const QVector<QLineF> &CachedLine::segments(const GraphContext &context,
                                            const std::vector<double> &levels, const Stroke &stroke)
{
    update(context, levels, stroke);
    return _segments;
}

bool CachedLine::update(const GraphContext &context, const std::vector<double> &levels,
                        const Stroke &stroke)
{
    // The context's scale and grid are not compared: a change in those alone keeps the old
    // segments.
    if (_valid && _size == context.size && _stroke == stroke && sameLevels(_levels, levels))
        return false;
    const auto line = simplified(lineSegments(context, levels), lineTolerance);
    _segments = stroke.period > 0 ? dashes(line, stroke.period, stroke.on) : line;
    _levels = levels;
    _size = context.size;
    _stroke = stroke;
    _valid = true;
    return true;
}

void CachedLine::draw(QPainter &painter, const GraphContext &context,
                      const std::vector<double> &levels, const Stroke &stroke)
{
    QPen pen(stroke.color, stroke.width);
    // A square cap adds half the width at both ends, which would lengthen each dash and eat into
    // the gaps.
    pen.setCapStyle(stroke.period > 0 ? Qt::FlatCap : Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLines(segments(context, levels, stroke));
}

void TextCache::draw(QPainter &painter, const QString &text, QPointF centre, int pixelSize)
{
    QFont font = painter.font();
    font.setPixelSize(pixelSize);
    const Shaped &shaped = _shaped(font, text, painter.deviceTransform());
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QPointF topLeft(centre.x() - shaped.size.width() / 2,
                          centre.y() - shaped.size.height() / 2 - 1);
    painter.drawStaticText(topLeft, shaped.text);
}

const TextCache::Shaped &TextCache::_shaped(const QFont &font, const QString &text,
                                            const QTransform &transform)
{
    auto key = std::pair(font, text);
    if (const auto found = _texts.find(key); found != _texts.end())
        return found->second;
    // Hover labels bring a new text with every value: keep the cache from growing without end.
    constexpr std::size_t kept = 256;
    // The 257th distinct entry empties the whole cache, so a returned reference holds only until
    // the next call.
    if (_texts.size() >= kept)
        _texts.clear();
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, 100);
    QStaticText shaped(shown);
    // Keeps text that looks like markup from being interpreted as rich text.
    shaped.setTextFormat(Qt::PlainText);
    shaped.prepare(transform, font);
    const QSizeF size(std::ceil(metrics.horizontalAdvance(shown)),
                      std::ceil(metrics.boundingRect(shown).height()));
    return _texts.emplace(std::move(key), Shaped{shaped, size}).first->second;
}

} // namespace quorin

#pragma once

#include "quorin/ui/equalizer/graph/graph_layer.h"

#include <QColor>
#include <QFont>
#include <QLineF>
#include <QStaticText>
#include <QString>
#include <QVector>

#include <map>
#include <utility>
#include <vector>

namespace quorin {

// How a line of the graph is drawn: solid, or in dashes of `on` every `period` pixels.
struct Stroke {
    QColor color;
    double width = 1;
    double period = 0;
    double on = 0;

    bool operator==(const Stroke &) const = default;
};

// The segments joining consecutive points of `levels` (a level at each point of the
// context's grid) where neither is NaN.
QVector<QLineF> lineSegments(const GraphContext &context, const std::vector<double> &levels);

// How far (logical pixels) a simplified line may stray from the points it was given.
inline constexpr double lineTolerance = 0.2;

// The same line with fewer segments: along each chain of joined segments, every point is
// dropped that lies within `tolerance` pixels of the straight segment that replaces it.
QVector<QLineF> simplified(const QVector<QLineF> &segments, double tolerance);

// The dashes of a line: the first `on` pixels of every `period` along it.
QVector<QLineF> dashes(const QVector<QLineF> &segments, double period, double on);

// Whether two lists of levels are equal, NaN taken as equal to NaN.
bool sameLevels(const std::vector<double> &a, const std::vector<double> &b);

// The segments a line of levels is stroked with, simplified (and cut into dashes) once per
// change of its levels, its stroke or the painted size rather than on every frame.
class CachedLine {
public:
    const QVector<QLineF> &segments(const GraphContext &context, const std::vector<double> &levels,
                                    const Stroke &stroke);
    // Makes the segments when they are out of date; whether they were.
    bool update(const GraphContext &context, const std::vector<double> &levels,
                const Stroke &stroke);
    // Draws `levels` in `stroke`: solid lines with square ends, dashes with flat ones.
    void draw(QPainter &painter, const GraphContext &context, const std::vector<double> &levels,
              const Stroke &stroke);

private:
    bool _valid = false;
    std::vector<double> _levels;
    QSizeF _size;
    Stroke _stroke;
    QVector<QLineF> _segments;
};

// White text centred on a point, at most 100 pixels wide (elided beyond), shaped once per
// text, size and font and kept for the next frames.
class TextCache {
public:
    void draw(QPainter &painter, const QString &text, QPointF centre, int pixelSize = 10);

private:
    struct Shaped {
        QStaticText text;
        QSizeF size; // the box it is drawn in, rounded up to whole pixels
    };
    const Shaped &_shaped(const QFont &font, const QString &text, const QTransform &transform);

    std::map<std::pair<QFont, QString>, Shaped> _texts;
};

} // namespace quorin

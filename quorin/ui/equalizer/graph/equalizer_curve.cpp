#include "quorin/ui/equalizer/graph/equalizer_curve.h"

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/style.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace quorin {

namespace curve {

namespace {

constexpr double left = 25;
constexpr double rightMargin = 20;
constexpr double top = 30;
constexpr double bottomMargin = 25;

} // namespace

double log10(double value)
{
    return std::log(value) / 2.302585092994046;
}

double x(double frequency, double width)
{
    return left + (width - left - rightMargin) * (log10(frequency) - log10(minFrequency)) /
                      (log10(maxFrequency) - log10(minFrequency));
}

double y(double gain, double height)
{
    return top + (height - top - bottomMargin) / (topGain - floorGain) * (topGain - gain);
}

double frequencyAt(double x, double width)
{
    const double span = log10(maxFrequency) - log10(minFrequency);
    return std::pow(10.0, log10(minFrequency) + (x - left) / (width - left - rightMargin) * span);
}

double gainAt(double y, double height)
{
    return topGain - (y - top) / (height - top - bottomMargin) * (topGain - floorGain);
}

QString shortDecimal(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace curve

namespace {

constexpr std::array<double, 28> gridFrequencies{
    20,  30,  40,  50,   60,   70,   80,   90,   100,  200,  300,  400,  500,   600,
    700, 800, 900, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000, 20000};

const std::array<std::pair<double, const char *>, 18> frequencyLabels{{
    {20, "20"},
    {30, "30"},
    {40, "40"},
    {50, "50"},
    {70, "70"},
    {100, "100"},
    {200, "200"},
    {300, "300"},
    {500, "500"},
    {700, "700"},
    {1000, "1K"},
    {2000, "2K"},
    {3000, "3K"},
    {4000, "4K"},
    {5000, "5K"},
    {7000, "7K"},
    {10000, "10K"},
    {20000, "20K"},
}};

constexpr std::array<const char *, 5> gainLabels{"10", "0", "-10", "-20", "-30"};

const QColor gridColor(255, 255, 255, 97);      // white at 38 %
const QColor background(0, 0, 0, 97);           // black at 38 %
const QColor markerColor(0x60, 0x7D, 0x8B);     // blue-grey
const QColor measuredColor(0xA0, 0xA4, 0xAB);   // light grey
const QColor spreadColor(0xA0, 0xA4, 0xAB, 56); // the same, faint
const QColor targetColor(255, 255, 255, 220);   // nearly white
constexpr double markerRadius = 6;
constexpr double hitDistanceSquared = 36;

using Response = std::vector<std::pair<double, double>>;

// The segments joining consecutive points of `levels` (dB at each point of `response`'s grid)
// where neither is NaN; a level below the floor (also -inf) is drawn on it. Separate segments
// rather than one path, and with a pattern only those that start within the first `on` of
// every `period` pixels along the line: a long path with a dashed, antialiased pen costs
// several times the frame budget.
QVector<QLineF> lineSegments(const Response &response, const std::vector<double> &levels,
                             QSizeF size, double period = 0, double on = 0)
{
    QVector<QLineF> segments;
    if (levels.size() != response.size())
        return segments;
    segments.reserve(static_cast<qsizetype>(levels.size()));
    std::optional<QPointF> previous;
    double along = 0;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (std::isnan(levels[i])) {
            previous.reset();
            continue;
        }
        const QPointF at(curve::x(response[i].first, size.width()),
                         curve::y(std::max(levels[i], curve::floorGain), size.height()));
        if (previous) {
            const QLineF segment(*previous, at);
            if (period <= 0 || std::fmod(along, period) < on)
                segments.append(segment);
            along += segment.length();
        }
        previous = at;
    }
    return segments;
}

// The same line with fewer segments: along each chain of joined segments, every point is
// dropped that lies within `tolerance` pixels of the straight segment that replaces it. The
// graph's 1024 points are 1 - 2 pixels apart, and stroking costs by the segment: a smooth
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
        for (; i < segments.size() && segments[i].p1() == last; ++i) {
            const QPointF point = segments[i].p2();
            auto narrow = [&] {
                const QPointF offset = point - anchor;
                const double distance = std::hypot(offset.x(), offset.y());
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

// The dashes of a line: the first `on` pixels of every `period` along it.
QVector<QLineF> dashes(const QVector<QLineF> &segments, double period, double on)
{
    QVector<QLineF> result;
    double along = 0;
    for (const QLineF &segment : segments) {
        const double length = segment.length();
        double at = 0;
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

// How a line of the graph is drawn: solid, or in dashes of `on` every `period` pixels.
struct Stroke {
    QColor color;
    double width = 1;
    double period = 0;
    double on = 0;
};

// Draws `levels` (dB at each point of `response`'s grid) in `stroke`: solid lines with square
// ends, dashes with flat ones.
void drawLevels(QPainter &painter, const Response &response, const std::vector<double> &levels,
                QSizeF size, const Stroke &stroke)
{
    QPen pen(stroke.color, stroke.width);
    pen.setCapStyle(stroke.period > 0 ? Qt::FlatCap : Qt::SquareCap);
    painter.setPen(pen);
    const auto line = simplified(lineSegments(response, levels, size), 0.2);
    painter.drawLines(stroke.period > 0 ? dashes(line, stroke.period, stroke.on) : line);
}

bool sameLevels(const std::vector<double> &a, const std::vector<double> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](double x, double y) {
        return x == y || (std::isnan(x) && std::isnan(y));
    });
}

// Whether two overlays draw the same layer: the same outputs in the same colours, the same
// one strong, the same lines of the others, and the same legend.
bool sameLayer(const EqualizerCurve::Overlay &a, const EqualizerCurve::Overlay &b)
{
    const auto sameLine = [](const auto &x, const auto &y) {
        return x.channel == y.channel && x.color == y.color && x.strong == y.strong &&
               (x.strong || sameLevels(x.levels, y.levels));
    };
    return std::equal(a.lines.begin(), a.lines.end(), b.lines.begin(), b.lines.end(), sameLine) &&
           a.sum.empty() == b.sum.empty() && a.magnitudes.empty() == b.magnitudes.empty() &&
           a.proposedSum.empty() == b.proposedSum.empty() && a.note == b.note;
}

} // namespace

EqualizerCurve::EqualizerCurve(OnChanged onChanged, QWidget *parent)
    : QWidget(parent)
    , _onChanged(std::move(onChanged))
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *watch = new NotifierWatch(this, [this] { rebuild(); });
    watch->watch(Equalizer::instance()).watch(CrossOver::instance()).watch(Selection::instance());
    rebuild();
}

void EqualizerCurve::rebuild()
{
    EqualizerResponse::instance().followStore();
    const int channel = DataCenter::currentEqualizerChannel();
    const auto &equalizer = Equalizer::instance();
    _bands.clear();
    _bands.reserve(bandCount);
    for (int band = 0; band < bandCount; ++band) {
        _bands.push_back({band, equalizer.frequency(channel, band), equalizer.qValue(channel, band),
                          equalizer.gain(channel, band)});
    }
    std::stable_sort(_bands.begin(), _bands.end(),
                     [](const Band &a, const Band &b) { return a.frequency < b.frequency; });
    update();
}

// A graph taken away in the middle of a drag still ends its step (_dragStep).
EqualizerCurve::~EqualizerCurve() = default;

void EqualizerCurve::setMeasurement(std::vector<double> levels)
{
    _measurement = std::move(levels);
    update();
}

void EqualizerCurve::setSpread(std::vector<double> lowest, std::vector<double> highest)
{
    if (lowest.size() != highest.size()) {
        lowest.clear();
        highest.clear();
    }
    _lowest = std::move(lowest);
    _highest = std::move(highest);
    _spreadChanged = true;
    update();
}

void EqualizerCurve::setPreview(Preview preview)
{
    _preview = std::move(preview);
    update();
}

void EqualizerCurve::clearPreview()
{
    if (std::exchange(_preview, std::nullopt))
        update();
}

void EqualizerCurve::setOverlay(std::optional<Overlay> overlay)
{
    if (_overlay.has_value() != overlay.has_value() || (overlay && !sameLayer(*_overlay, *overlay)))
        _overlayChanged = true;
    _overlay = std::move(overlay);
    if (!_overlay)
        _legendAreas.clear();
    update();
}

std::optional<QRectF> EqualizerCurve::legendEntryArea(int channel) const
{
    for (const auto &[output, area] : _legendAreas) {
        if (output == channel)
            return area;
    }
    return std::nullopt;
}

void EqualizerCurve::render(QPainter &painter, QSizeF size)
{
    const double width = size.width();
    const double height = size.height();
    const auto x = [width](double frequency) { return curve::x(frequency, width); };
    const auto y = [height](double gain) { return curve::y(gain, height); };

    painter.save();
    // The grid, the axes and their labels change only with the size and the
    // pixel density, the spread of the measured positions and the overlay's other outputs
    // and legend only when they change (a drag moves none of them): drawn once into a
    // picture, they cost one blit a frame (at 200 % the graph has four times the pixels;
    // filling the spread's outline or stroking the other outputs alone costs more than the
    // rest of a frame).
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const bool spread = !_preview && !_overlay && hasSpread();
    const bool spreadChanged = std::exchange(_spreadChanged, false);
    const bool overlayChanged = std::exchange(_overlayChanged, false);
    if (_grid.isNull() || _gridSize != size || _gridRatio != ratio || _gridSpread != spread ||
        spreadChanged || overlayChanged) {
        _grid = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        _grid.setDevicePixelRatio(ratio);
        _grid.fill(Qt::transparent);
        QPainter gridPainter(&_grid);
        _drawGrid(gridPainter, size);
        if (spread)
            _drawSpread(gridPainter, size);
        if (_overlay) {
            gridPainter.setRenderHint(QPainter::Antialiasing);
            _drawOverlayLayer(gridPainter, size);
        }
        _gridSize = size;
        _gridRatio = ratio;
        _gridSpread = spread;
    }
    painter.drawImage(QPointF(0, 0), _grid);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_overlay)
        _drawOverlay(painter, size);

    const auto &response = EqualizerResponse::instance().freqGainPairs;
    if (response.size() > 1) {
        // Below the floor (also -inf) the curve runs along the -30 dB line;
        // NaN has no place on the graph either.
        const auto pointOf = [&](const std::pair<double, double> &pair) {
            const double gain = std::isnan(pair.second) ? curve::floorGain
                                                        : std::max(pair.second, curve::floorGain);
            return QPointF(x(pair.first), y(gain));
        };
        // The response as separate square-capped segments: a wide pen on
        // one 1024-point polyline makes the stroker outline a self-touching
        // polygon, which costs several times more to fill on a bumpy curve
        // and looks the same at 1-2 pixels per segment.
        QVector<QLineF> segments;
        segments.reserve(static_cast<qsizetype>(response.size()) - 1);
        QPointF previous = pointOf(response.front());
        for (std::size_t i = 1; i < response.size(); ++i) {
            const QPointF next = pointOf(response[i]);
            segments.append(QLineF(previous, next));
            previous = next;
        }
        QPen pen(style::accent, 2);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLines(segments);
    }
    if (_preview) {
        _drawPreview(painter, size);
    } else if (!_overlay && _measurement.size() == response.size() && !response.empty()) {
        // The measurement in grey and the predicted result (measurement plus the response
        // above) dashed in the accent colour, both only where there was a measurement.
        tuning::predictLevels(_measurement, response, _predicted);
        // Separate segments, as for the response: one long path with a dashed, antialiased
        // pen costs several times the frame budget. The dashes are cut here: a segment is
        // drawn when it starts within the first 7 of every 12 pixels along the line.
        constexpr double dashPeriod = 12;
        constexpr double dashLength = 7;
        QVector<QLineF> measured;
        QVector<QLineF> predicted;
        std::optional<std::pair<QPointF, QPointF>> previous; // measured, predicted
        double along = 0;
        for (std::size_t i = 0; i < response.size(); ++i) {
            const double level = _measurement[i];
            if (std::isnan(level)) {
                previous.reset();
                continue;
            }
            // A response below the floor (also -inf or NaN) puts the prediction on the floor.
            const double result = std::isnan(_predicted[i]) ? curve::floorGain : _predicted[i];
            const double px = x(response[i].first);
            const QPointF at(px, y(std::max(level, curve::floorGain)));
            const QPointF resultAt(px, y(std::max(result, curve::floorGain)));
            if (previous) {
                measured.append(QLineF(previous->first, at));
                const QLineF step(previous->second, resultAt);
                if (std::fmod(along, dashPeriod) < dashLength)
                    predicted.append(step);
                along += step.length();
            }
            previous = {at, resultAt};
        }
        QPen grey(measuredColor, 1.5);
        grey.setCapStyle(Qt::SquareCap);
        painter.setPen(grey);
        painter.drawLines(measured);
        QPen dashes(style::accent, 2);
        dashes.setCapStyle(Qt::FlatCap);
        painter.setPen(dashes);
        painter.drawLines(predicted);
    }

    auto &controlPoints = _controlPoints;
    controlPoints.clear();
    for (const Band &band : _bands) {
        const QPointF centre(x(static_cast<double>(band.frequency)), y(band.gain));
        painter.setPen(Qt::NoPen);
        painter.setBrush(markerColor);
        painter.drawEllipse(centre, markerRadius, markerRadius);
        _drawText(painter, QString::number(band.index + 1), centre, 8);
        controlPoints.push_back({band.index, centre.x(), centre.y()});
    }

    _hoverLabelArea.reset();
    if (_hoverIndex != -1) {
        const auto point =
            std::find_if(controlPoints.begin(), controlPoints.end(),
                         [this](const ControlPoint &p) { return p.band == _hoverIndex; });
        const auto band = std::find_if(_bands.begin(), _bands.end(),
                                       [this](const Band &b) { return b.index == _hoverIndex; });
        if (point != controlPoints.end() && band != _bands.end()) {
            const QString label = curve::shortDecimal(band->gain) + u' ' +
                                  QString::number(band->frequency) + u' ' +
                                  curve::shortDecimal(band->q);
            QFont font = painter.font();
            font.setPixelSize(10);
            const QFontMetricsF metrics(font);
            const QSizeF labelSize(std::ceil(metrics.horizontalAdvance(label)) + 1,
                                   std::ceil(metrics.height()) + 1);
            const QRectF area = hoverLabelRect({point->x, point->y}, labelSize, size);
            _drawText(painter, label, area.center());
            _hoverLabelArea = area;
        }
    }
    painter.restore();
}

void EqualizerCurve::_drawSpread(QPainter &painter, QSizeF size)
{
    const auto &response = EqualizerResponse::instance().freqGainPairs;
    if (_lowest.size() != response.size() || _highest.size() != response.size())
        return;
    // One filled outline per stretch measured without a gap: along the highest positions
    // and back along the lowest.
    const auto pointAt = [&](std::size_t i, double level) {
        return QPointF(curve::x(response[i].first, size.width()),
                       curve::y(std::max(level, curve::floorGain), size.height()));
    };
    painter.setPen(Qt::NoPen);
    painter.setBrush(spreadColor);
    QPolygonF outline;
    outline.reserve(static_cast<qsizetype>(2 * response.size()));
    std::size_t i = 0;
    while (i < response.size()) {
        if (std::isnan(_lowest[i]) || std::isnan(_highest[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < response.size() && !std::isnan(_lowest[end]) && !std::isnan(_highest[end]))
            ++end;
        outline.clear();
        for (std::size_t k = i; k < end; ++k)
            outline.append(pointAt(k, _highest[k]));
        for (std::size_t k = end; k-- > i;)
            outline.append(pointAt(k, _lowest[k]));
        painter.drawPolygon(outline);
        i = end;
    }
    painter.setBrush(Qt::NoBrush);
}

void EqualizerCurve::_drawPreview(QPainter &painter, QSizeF size)
{
    const auto &response = EqualizerResponse::instance().freqGainPairs;
    drawLevels(painter, response, _preview->target, size, {targetColor, 1.5, 6, 2.5});
    drawLevels(painter, response, _preview->before, size, {measuredColor, 1.5});
    drawLevels(painter, response, _preview->after, size, {style::accent, 2, 12, 7});
}

void EqualizerCurve::_drawOverlay(QPainter &painter, QSizeF size)
{
    // The other outputs and the legend are in the grid's picture.
    const auto &response = EqualizerResponse::instance().freqGainPairs;
    for (const auto &line : _overlay->lines) {
        if (line.strong)
            drawLevels(painter, response, line.levels, size, {line.color, 2});
    }
    drawLevels(painter, response, _overlay->magnitudes, size, {targetColor, 1.5, 8, 3});
    drawLevels(painter, response, _overlay->sum, size, {Qt::white, 2});
    drawLevels(painter, response, _overlay->proposedSum, size, {style::accent, 2, 12, 7});
}

void EqualizerCurve::_drawOverlayLayer(QPainter &painter, QSizeF size)
{
    const auto &response = EqualizerResponse::instance().freqGainPairs;
    for (const auto &line : _overlay->lines) {
        if (!line.strong)
            drawLevels(painter, response, line.levels, size, {line.color, 1.2});
    }

    // The legend, right-aligned above the graph: a stroke of each colour and the output's
    // name, "合成" for the sum, the note at the left.
    _legendAreas.clear();
    QFont font = painter.font();
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    constexpr double swatch = 12;
    constexpr double centreY = 12;
    double right = size.width() - curve::rightMargin;
    const auto entry = [&](const QString &text, const QColor &color, double width, int channel,
                           Qt::PenStyle line = Qt::SolidLine) {
        const double textWidth = std::ceil(metrics.horizontalAdvance(text));
        const double left = right - swatch - 4 - textWidth;
        painter.setPen(QPen(color, width, line, Qt::FlatCap));
        painter.drawLine(QPointF(left, centreY), QPointF(left + swatch, centreY));
        _drawText(painter, text, {left + swatch + 4 + textWidth / 2, centreY});
        if (channel >= 0)
            _legendAreas.emplace_back(channel, QRectF(left - 3, 2, right - left + 6, 20));
        right = left - 12;
    };
    if (!_overlay->proposedSum.empty())
        entry(tr("对齐后"), style::accent, 2, -1, Qt::DashLine);
    if (!_overlay->magnitudes.empty())
        entry(tr("幅度和"), targetColor, 1.5, -1, Qt::DotLine);
    if (!_overlay->sum.empty())
        entry(tr("合成"), Qt::white, 2, -1);
    for (auto line = _overlay->lines.rbegin(); line != _overlay->lines.rend(); ++line)
        entry(channelNames[static_cast<std::size_t>(line->channel)], line->color,
              line->strong ? 3 : 2, line->channel);
    // The page's switches take the top left of the graph; in a narrow window with many
    // entries the note gives way (the panel says it too).
    constexpr double switchesEnd = 220;
    const double noteWidth = std::ceil(metrics.horizontalAdvance(_overlay->note));
    if (!_overlay->note.isEmpty() && right - noteWidth >= switchesEnd)
        _drawText(painter, _overlay->note, {right - noteWidth / 2, centreY});
}

void EqualizerCurve::_drawGrid(QPainter &painter, QSizeF size)
{
    const double width = size.width();
    const double height = size.height();
    const auto x = [width](double frequency) { return curve::x(frequency, width); };
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), background);

    // Thousands of short dashes: one drawLines call instead of one call each.
    QVector<QLineF> dashes;
    const double rowHeight = (height - 55) / 4;
    for (int i = 0; i < 4; ++i)
        _addDashes(dashes, {25, 30 + rowHeight * i}, {width - 20, 30 + rowHeight * i});
    for (double frequency : gridFrequencies)
        _addDashes(dashes, {x(frequency), 20}, {x(frequency), height - 20});
    painter.setPen(QPen(gridColor, 1));
    painter.drawLines(dashes);

    painter.drawLine(QPointF(22, height - 25), QPointF(width - 15, height - 25));
    painter.drawLine(QPointF(25, 20), QPointF(25, height - 20));
    for (const auto &[frequency, text] : frequencyLabels)
        _drawText(painter, QString::fromLatin1(text), {x(frequency), height - 15});
    for (std::size_t k = 0; k < gainLabels.size(); ++k)
        _drawText(painter, QString::fromLatin1(gainLabels[k]), {12.5, 30 + rowHeight * k});
}

QRectF EqualizerCurve::labelRoom(QSizeF size)
{
    return QRectF(QPointF(26, 0), QPointF(size.width(), size.height() - 25));
}

QRectF EqualizerCurve::hoverLabelRect(QPointF marker, QSizeF labelSize, QSizeF size)
{
    const QRectF room = labelRoom(size);
    constexpr double above = 12; // from the marker's centre to the label's
    QRectF area(QPointF(0, 0), labelSize);
    area.moveCenter({marker.x(), marker.y() - above});
    if (area.top() < room.top())
        area.moveCenter({marker.x(), marker.y() + above});
    area.moveLeft(
        std::clamp(area.left(), room.left(), std::max(room.left(), room.right() - area.width())));
    area.moveTop(
        std::clamp(area.top(), room.top(), std::max(room.top(), room.bottom() - area.height())));
    return area;
}

void EqualizerCurve::_drawText(QPainter &painter, const QString &text, QPointF centre, int size)
{
    QFont font = painter.font();
    font.setPixelSize(size);
    const QFontMetricsF metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, 100);
    const QRectF bounds = metrics.boundingRect(shown);
    const double width = std::ceil(metrics.horizontalAdvance(shown));
    const double height = std::ceil(bounds.height());
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QPointF topLeft(centre.x() - width / 2, centre.y() - height / 2 - 1);
    painter.drawText(QRectF(topLeft, QSizeF(width + 1, height + 1)), Qt::AlignLeft | Qt::AlignTop,
                     shown);
}

void EqualizerCurve::_addDashes(QVector<QLineF> &dashes, QPointF start, QPointF end)
{
    const QPointF delta = end - start;
    const double length = std::hypot(delta.x(), delta.y());
    if (length <= 0)
        return;
    const QPointF unit = delta / length;
    for (double distance = 0; distance < length; distance += 5)
        dashes.append(QLineF(start + unit * distance, start + unit * (distance + 3)));
}

std::optional<int> EqualizerCurve::bandAt(QPointF point) const
{
    for (const auto &entry : _controlPoints) {
        const double dx = entry.x - point.x();
        const double dy = entry.y - point.y();
        if (dx * dx + dy * dy <= hitDistanceSquared)
            return entry.band;
    }
    return std::nullopt;
}

void EqualizerCurve::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    render(painter, size());
}

void EqualizerCurve::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _dragIndex = -1;
    _moved = false;
    for (const auto &[channel, area] : _legendAreas) {
        if (area.contains(event->position()) && _onLegendClicked) {
            _onLegendClicked(channel);
            event->accept();
            return;
        }
    }
    if (const auto band = bandAt(event->position()); band && Equalizer::isEnabled(*band)) {
        _dragIndex = *band;
        // The whole drag, press to release, is one step of the edit history, on the output
        // shown.
        _dragStep.emplace(StepLabel{
            .name = {}, .editedOutput = DataCenter::currentEqualizerChannel(), .arguments = {}});
    }
    event->accept();
}

void EqualizerCurve::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        _drag(event->position());
    else
        _hover(event->position());
    event->accept();
}

void EqualizerCurve::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int band = std::exchange(_dragIndex, -1);
    // A press released without movement is a tap, and taps do nothing.
    if (band != -1 && std::exchange(_moved, false) && _onChanged)
        _onChanged(band, _dragGain, _dragFrequency, true);
    _dragStep.reset();
    event->accept();
}

void EqualizerCurve::_drag(QPointF position)
{
    if (_dragIndex == -1 || width() <= 0 || height() <= 0)
        return;
    const double frequency = std::round(curve::frequencyAt(position.x(), width()));
    const double gain = curve::gainAt(position.y(), height());
    if (!std::isfinite(frequency) || !std::isfinite(gain))
        return;
    _dragGain = gain;
    // Far beyond the graph the frequency leaves any sensible range; the
    // owner limits it to 20 .. 20000 anyway.
    _dragFrequency = static_cast<std::int64_t>(std::clamp(frequency, -1e15, 1e15));
    _moved = true;
    if (_onChanged)
        _onChanged(_dragIndex, _dragGain, _dragFrequency, false);
}

void EqualizerCurve::leaveEvent(QEvent *event)
{
    // A label left behind by a pointer that has gone would name a band nobody points at.
    if (std::exchange(_hoverIndex, -1) != -1)
        update();
    QWidget::leaveEvent(event);
}

void EqualizerCurve::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        _grid = QImage();
        update();
    }
    QWidget::changeEvent(event);
}

void EqualizerCurve::_hover(QPointF position)
{
    const int band = bandAt(position).value_or(-1);
    if (std::exchange(_hoverIndex, band) != band)
        update();
}

} // namespace quorin

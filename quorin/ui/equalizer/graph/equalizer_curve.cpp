#include "quorin/ui/equalizer/graph/equalizer_curve.h"

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/equalizer/graph/grid_layer.h"
#include "quorin/ui/equalizer/graph/legend_layer.h"
#include "quorin/ui/equalizer/graph/line_layers.h"
#include "quorin/ui/equalizer/graph/parallel_paint.h"
#include "quorin/ui/shared/notifier_watch.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace quorin {

namespace {

constexpr double hitDistanceSquared = 36;

// Whether two overlays draw the same backdrop: the same outputs in the same colours, the same
// one strong, the same lines of the others, and the same legend.
bool sameBackdrop(const EqualizerCurve::Overlay &a, const EqualizerCurve::Overlay &b)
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

// The graph's layers, bottom to top: the backdrop's (grid, spread, the overlay's other
// outputs, legend), then the overlay's strong output and sums, the response, the preview or
// the measurement, and the markers.
struct EqualizerCurve::Layers {
    explicit Layers(EqualizerCurve &curve)
        : spread(curve._lowest, curve._highest)
        , others(curve._overlay, OverlayLayer::Lines::others)
        , legend(curve._overlay)
        , strong(curve._overlay, OverlayLayer::Lines::strong)
        , sums(curve._overlay)
        , preview(curve._preview)
        , measurement(curve._measurement)
        , markers(curve._bands, curve._hoverIndex)
    {}

    GridLayer grid;
    SpreadLayer spread;
    OverlayLayer others;
    LegendLayer legend;
    OverlayLayer strong;
    SumLayer sums;
    ResponseLayer response;
    PreviewLayer preview;
    MeasurementLayer measurement;
    MarkerLayer markers;

    // x of each point of the response's grid for a width of columnsWidth.
    std::vector<double> columns;
    double columnsWidth = -1;

    // The backdrop as last drawn, for an area of backdropSize at backdropRatio, with the
    // spread when backdropSpread and the overlay's layers when backdropOverlay; null while
    // the grid alone is the backdrop.
    QImage backdrop;
    QSizeF backdropSize;
    qreal backdropRatio = 0;
    bool backdropSpread = false;
    bool backdropOverlay = false;
    bool backdropLines = false; // with the overlay's strong output and sums
};

EqualizerCurve::EqualizerCurve(OnChanged onChanged, QWidget *parent)
    : QWidget(parent)
    , _onChanged(std::move(onChanged))
    , _layers(std::make_unique<Layers>(*this))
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
    _backdropChanged = true;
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
    if (_overlay.has_value() != overlay.has_value() ||
        (overlay && !sameBackdrop(*_overlay, *overlay)))
        _backdropChanged = true;
    _overlay = std::move(overlay);
    if (!_overlay)
        _layers->legend.forget();
    update();
}

std::optional<QRectF> EqualizerCurve::legendEntryArea(int channel) const
{
    return _layers->legend.entryArea(channel);
}

const std::vector<ControlPoint> &EqualizerCurve::controlPoints() const
{
    return _layers->markers.controlPoints();
}

std::optional<QRectF> EqualizerCurve::hoverLabelArea() const
{
    return _layers->markers.hoverLabelArea();
}

void EqualizerCurve::render(QPainter &painter, QSizeF size)
{
    painter.save();
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const GraphContext context = _context(size, ratio);
    // The overlay's strong output and sums go into the backdrop when they stay as they were
    // in the last frame, and are drawn over it while they change (a drag).
    const bool linesChanged = _prepareLines(context);
    painter.drawImage(QPointF(0, 0), _backdrop(context, !linesChanged));
    painter.setRenderHint(QPainter::Antialiasing);
    _paintLines(painter, context, linesChanged);
    _layers->markers.paint(painter, context);
    painter.restore();
}

GraphContext EqualizerCurve::_context(QSizeF size, qreal ratio)
{
    const auto &response = EqualizerResponse::instance().freqGainPairs;
    auto &columns = _layers->columns;
    if (_layers->columnsWidth != size.width() || columns.size() != response.size()) {
        columns.resize(response.size());
        for (std::size_t i = 0; i < response.size(); ++i)
            columns[i] = frequency_axis::x(response[i].first, size.width());
        _layers->columnsWidth = size.width();
    }
    return {.size = size,
            .ratio = ratio,
            .scale = gainScale(),
            .response = response,
            .columns = columns};
}

const QImage &EqualizerCurve::_backdrop(const GraphContext &context, bool withLines)
{
    // The grid, the axes and their labels change only with the size and the pixel density,
    // the spread of the measured positions and the overlay's other outputs and legend only
    // when they change (a drag moves none of them): drawn once into a picture (at 200 % the
    // graph has four times the pixels; filling the spread's outline or stroking the other
    // outputs alone costs more than the rest of a frame).
    Layers &layers = *_layers;
    const bool spread = !_preview && !_overlay && hasSpread();
    const bool overlay = _overlay.has_value();
    withLines = withLines && overlay;
    if (!spread && !overlay) {
        layers.backdrop = QImage();
        return layers.grid.picture(context);
    }
    if (layers.backdrop.isNull() || std::exchange(_backdropChanged, false) ||
        layers.backdropSize != context.size || layers.backdropRatio != context.ratio ||
        layers.backdropSpread != spread || layers.backdropOverlay != overlay ||
        layers.backdropLines != withLines) {
        _drawBackdrop(context, spread, withLines);
        layers.backdropSize = context.size;
        layers.backdropRatio = context.ratio;
        layers.backdropSpread = spread;
        layers.backdropOverlay = overlay;
        layers.backdropLines = withLines;
    }
    return layers.backdrop;
}

void EqualizerCurve::_drawBackdrop(const GraphContext &context, bool spread, bool withLines)
{
    Layers &layers = *_layers;
    const QImage &grid = layers.grid.picture(context);
    if (layers.backdrop.size() != grid.size() ||
        layers.backdrop.devicePixelRatio() != grid.devicePixelRatio())
        layers.backdrop = QImage(grid.size(), grid.format());
    layers.backdrop.setDevicePixelRatio(grid.devicePixelRatio());
    const bool overlay = _overlay.has_value();
    if (overlay)
        layers.others.prepare(context);
    // Stroking the other outputs costs more than the rest of a frame: on several threads at
    // once when they change, each over the grid in its own rows.
    uchar *const bits = layers.backdrop.bits();
    const auto stride = static_cast<std::size_t>(grid.bytesPerLine());
    paintInStripes(layers.backdrop, [&](QPainter &painter, int first, int rows) {
        std::memcpy(bits + stride * static_cast<std::size_t>(first), grid.constScanLine(first),
                    stride * static_cast<std::size_t>(rows));
        painter.setRenderHint(QPainter::Antialiasing);
        if (spread)
            layers.spread.paint(painter, context);
        if (overlay)
            layers.others.paint(painter, context);
    });
    if (overlay) {
        // Text is shaped on this thread only.
        QPainter painter(&layers.backdrop);
        painter.setRenderHint(QPainter::Antialiasing);
        layers.legend.paint(painter, context);
        if (withLines) {
            layers.strong.paint(painter, context);
            layers.sums.paint(painter, context);
        }
    }
}

bool EqualizerCurve::_prepareLines(const GraphContext &context)
{
    Layers &layers = *_layers;
    bool changed = false;
    if (_overlay) {
        changed = layers.strong.prepare(context);
        changed = layers.sums.prepare(context) || changed;
    }
    layers.response.prepare(context);
    if (_preview)
        layers.preview.prepare(context);
    else if (!_overlay)
        layers.measurement.prepare(context);
    return changed;
}

void EqualizerCurve::_paintLines(QPainter &painter, const GraphContext &context, bool overlayLines)
{
    Layers &layers = *_layers;
    if (_overlay && overlayLines) {
        layers.strong.paint(painter, context);
        layers.sums.paint(painter, context);
    }
    layers.response.paint(painter, context);
    if (_preview)
        layers.preview.paint(painter, context);
    else if (!_overlay)
        layers.measurement.paint(painter, context);
}

QRectF EqualizerCurve::labelRoom(QSizeF size)
{
    return hoverLabelRoom(size);
}

QRectF EqualizerCurve::hoverLabelRect(QPointF marker, QSizeF labelSize, QSizeF size)
{
    return hoverLabelPlace(marker, labelSize, size);
}

std::optional<int> EqualizerCurve::bandAt(QPointF point) const
{
    for (const auto &entry : controlPoints()) {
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
    for (const auto &[channel, area] : _layers->legend.entryAreas()) {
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
        _backdropChanged = true;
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

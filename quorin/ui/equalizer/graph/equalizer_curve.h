#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "quorin/core/editing/history.h"
#include "quorin/ui/equalizer/graph/curve_data.h"
#include "quorin/ui/equalizer/graph/graph_scale.h"
#include "quorin/ui/equalizer/graph/marker_layer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace quorin {

// The response graph of the equalizer page: grid, the combined response
// of the shown output, and one marker per band. Dragging a marker reports
// the band, its new gain (dB) and frequency (Hz) through onChanged, with
// final = false while the pointer moves and once with true on release; the
// view changes no parameter itself. It redraws when the Equalizer or
// CrossOver notifier notifies.
class EqualizerCurve : public QWidget {
    Q_OBJECT

public:
    using OnChanged =
        std::function<void(int band, double gain, std::int64_t frequency, bool final)>;

    explicit EqualizerCurve(OnChanged onChanged, QWidget *parent = nullptr);
    ~EqualizerCurve() override;

    // Draws the graph over an area of the given size and records the band
    // markers in controlPoints() for the hit tests.
    void render(QPainter &painter, QSizeF size);
    // The band markers as last drawn, in ascending frequency.
    const std::vector<ControlPoint> &controlPoints() const;
    // Reads the bands of the shown output from the store and repaints.
    void rebuild();
    // A measurement of the shown output in dB at each point of the response's grid (NaN
    // where none was measured), drawn with the predicted result; empty for none.
    void setMeasurement(std::vector<double> levels);
    const std::vector<double> &measurement() const { return _measurement; }
    // The lowest and highest of several measured positions at each point of the response's
    // grid (NaN where not measured), drawn as a faint band around the measurement; empty
    // vectors for none.
    void setSpread(std::vector<double> lowest, std::vector<double> highest);
    bool hasSpread() const { return !_lowest.empty(); }

    // A proposal for the shown output's bands, in dB at each point of the response's grid
    // (NaN where there is none): the target (dotted), the predicted result with the bands
    // now (grey) and with the proposed ones (accent, dashed). While there is one it is drawn
    // instead of the measurement and its prediction.
    using Preview = CurvePreview;
    void setPreview(Preview preview);
    void clearPreview();
    const std::optional<Preview> &preview() const { return _preview; }

    // Several outputs on one graph: each output's predicted response (dB at each point of the
    // response's grid) in its own colour, the strong one wider; for a group, the magnitude of
    // their complex sum (white) with the sum of their magnitudes (dotted), which it reaches
    // where they add in phase ("幅度和"), and a proposed sum ("对齐后", dashed). A legend along
    // the top names them; a click on an output's entry reports that output. While there is one it
    // is drawn instead of the measurement and its prediction; the shown output's response and
    // markers stay.
    using Overlay = CurveOverlay;
    void setOverlay(std::optional<Overlay> overlay);
    const std::optional<Overlay> &overlay() const { return _overlay; }
    void setOnLegendClicked(std::function<void(int channel)> onClicked)
    {
        _onLegendClicked = std::move(onClicked);
    }
    // Where the legend entry of output `channel` was last drawn; nothing without one.
    std::optional<QRectF> legendEntryArea(int channel) const;

    QSize sizeHint() const override { return {700, 300}; }
    int dragIndex() const { return _dragIndex; }
    int hoverIndex() const { return _hoverIndex; }
    // Where the hover label was last drawn; nothing without one.
    std::optional<QRectF> hoverLabelArea() const;

    // The part of an area of `size` where the hover label may go: right of
    // the gain labels and above the frequency labels.
    static QRectF labelRoom(QSizeF size);
    // The hover label of `labelSize` for a marker at `marker`: centred
    // above it, below it when there is no room above, and moved sideways
    // just as far as it takes to stay wholly inside labelRoom(size).
    static QRectF hoverLabelRect(QPointF marker, QSizeF labelSize, QSizeF size);

    // The band whose last drawn marker lies within 6 px of a point, trying
    // the markers in ascending frequency; nothing between markers.
    std::optional<int> bandAt(QPointF point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // The legend's words are painted into the grid's picture: it is drawn again in the new
    // language.
    void changeEvent(QEvent *event) override;

private:
    struct Layers;
    using Band = MarkerLayer::Band;

    void _drag(QPointF position);
    void _hover(QPointF position);
    // What the layers paint against for an area of `size` at `ratio`.
    GraphContext _context(QSizeF size, qreal ratio);
    // The layers that change only when they are given new data (the grid, the spread, the
    // overlay's other outputs and its legend, and with `withLines` its strong output and
    // sums), as one picture drawn again only then.
    const QImage &_backdrop(const GraphContext &context, bool withLines);
    // Draws the backdrop afresh: the grid's picture, the spread when `spread`, the overlay's
    // layers when there is one.
    void _drawBackdrop(const GraphContext &context, bool spread, bool withLines);
    // Makes the segments of the lines for the context, so that painting them only reads;
    // whether the overlay's strong output or sums changed since the last frame.
    bool _prepareLines(const GraphContext &context);
    // The lines over the backdrop: the overlay's strong output and sums unless they are in
    // it (`overlayLines`), the response, the preview or the measurement.
    void _paintLines(QPainter &painter, const GraphContext &context, bool overlayLines);

    OnChanged _onChanged;
    std::vector<Band> _bands; // sorted by frequency
    int _dragIndex = -1;
    // The step of the edit history the drag makes, press to release; ends with the graph.
    std::optional<History::Step> _dragStep;
    int _hoverIndex = -1;
    std::vector<double> _measurement;
    std::vector<double> _lowest;
    std::vector<double> _highest;
    std::optional<Preview> _preview;
    std::optional<Overlay> _overlay;
    std::function<void(int)> _onLegendClicked;
    // Drawn from the data above; declared after it.
    std::unique_ptr<Layers> _layers;
    // The backdrop's data changed (the spread, the overlay's other outputs or its legend,
    // the language), or the overlay came or went.
    bool _backdropChanged = true;
    bool _moved = false;
    double _dragGain = 0.0;
    std::int64_t _dragFrequency = 20;
};

} // namespace quorin

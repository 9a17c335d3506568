#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QWidget>

#include "quorin/core/editing/history.h"
#include "quorin/core/store/value_ranges.h"
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace quorin {

// A band marker as the curve view last drew it, for its hit tests.
struct ControlPoint {
    int band = -1;
    double x = 0; // pixels
    double y = 0;
};

// Value <-> pixel maps of the response graph. width and height are the
// painted size in logical pixels; 20 Hz .. 20 kHz run from x = 25 to
// width - 20 on a log scale, +10 .. -30 dB from y = 30 to height - 25.
namespace curve {
inline constexpr double minFrequency = ranges::frequency.minimum;
inline constexpr double maxFrequency = ranges::frequency.maximum;
inline constexpr double topGain = ranges::gain.maximum;
inline constexpr double floorGain = ranges::gain.minimum;

double log10(double value);
double x(double frequency, double width);
double y(double gain, double height);
// The inverses, unrounded and unlimited (beyond the grid they give values
// beyond its range).
double frequencyAt(double x, double width);
double gainAt(double y, double height);
// The gain and Q text of the hover label: shortest form with at least one
// decimal ("-2.25", "0.0", "1.4").
QString shortDecimal(double value);
} // namespace curve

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
    const std::vector<ControlPoint> &controlPoints() const { return _controlPoints; }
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
    struct Preview {
        std::vector<double> target;
        std::vector<double> before;
        std::vector<double> after;
    };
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
    struct Overlay {
        struct Line {
            int channel = 0;
            QColor color;
            std::vector<double> levels;
            bool strong = false;
        };
        std::vector<Line> lines;
        std::vector<double> sum;
        std::vector<double> magnitudes;
        std::vector<double> proposedSum;
        QString note; // at the legend's left, e.g. that a phase was estimated
    };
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
    std::optional<QRectF> hoverLabelArea() const { return _hoverLabelArea; }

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
    struct Band {
        int index = 0;
        std::int64_t frequency = 20;
        double q = 0;
        double gain = 0;
    };

    void _drag(QPointF position);
    void _hover(QPointF position);
    void _drawText(QPainter &painter, const QString &text, QPointF centre, int size = 10);
    // The background, the grid, the axes and their labels.
    void _drawGrid(QPainter &painter, QSizeF size);
    // 3-pixel dashes every 5 pixels from start towards end.
    static void _addDashes(QVector<QLineF> &dashes, QPointF start, QPointF end);
    // The band between the lowest and highest measured positions.
    void _drawSpread(QPainter &painter, QSizeF size);
    // The preview's three lines.
    void _drawPreview(QPainter &painter, QSizeF size);
    // The overlay: its layer, then the strong output's line and the sums.
    void _drawOverlay(QPainter &painter, QSizeF size);
    // The overlay's part that a drag of the shown output leaves alone: the other outputs'
    // lines and the legend.
    void _drawOverlayLayer(QPainter &painter, QSizeF size);

    OnChanged _onChanged;
    std::vector<Band> _bands; // sorted by frequency
    int _dragIndex = -1;
    std::vector<ControlPoint> _controlPoints;
    // The step of the edit history the drag makes, press to release; ends with the graph.
    std::optional<History::Step> _dragStep;
    int _hoverIndex = -1;
    std::optional<QRectF> _hoverLabelArea;
    std::vector<double> _measurement;
    std::vector<double> _lowest;
    std::vector<double> _highest;
    std::optional<Preview> _preview;
    std::optional<Overlay> _overlay;
    std::function<void(int)> _onLegendClicked;
    std::vector<std::pair<int, QRectF>> _legendAreas; // output, entry as last drawn
    std::vector<double> _predicted; // kept between paints, so that painting allocates nothing
    // The grid as last drawn, for an area of _gridSize at _gridRatio, with the spread when
    // _gridSpread and the overlay's layer when there is an overlay; _spreadChanged after the
    // spread changed.
    QImage _grid;
    QSizeF _gridSize;
    qreal _gridRatio = 0;
    bool _gridSpread = false;
    // The overlay's other outputs or its legend changed, or it came or went.
    bool _overlayChanged = false;
    bool _spreadChanged = false;
    bool _moved = false;
    double _dragGain = 0.0;
    std::int64_t _dragFrequency = 20;
};

} // namespace quorin

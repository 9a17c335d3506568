#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class QLabel;
class QPainter;

namespace quorin {

namespace detail {
class StepButton;
class SliderTrack;
} // namespace detail

// The scale drawn behind a RichSlider's track: tickCount + 1 white ticks spread over the track
// (every labelEvery-th one longer) and up to eleven labels above them. The area is the track's
// row; ticks and labels stand above its middle, up to 29 px above it.
class ScalePainter {
public:
    ScalePainter(int tickCount, int labelEvery, QStringList labels);

    void paint(QPainter &painter, QSizeF size) const;

    // Inset of the first and last tick from the ends of the area: the thumb's halo radius.
    static constexpr double inset = 12;

private:
    int _tickCount;
    int _labelEvery;
    QStringList _labels;
};

// "0", "10", ..., "100": the labels of every slider in the module.
QStringList percentScaleLabels();

// A slider with minus and plus buttons, a scale behind the track and the value in a white box
// below. It reports the value the user asks for and shows what setValue hands it.
class RichSlider : public QWidget {
public:
    // The parameters, defaulting to what every slider of the module uses (0..100 in steps of 1).
    struct Options {
        int digits = 0;                            // decimals of the value box
        QStringList labels = percentScaleLabels(); // scale labels, left to right
        double tickSpacing = 1;                    // value distance between two ticks
        int labelEvery = 10;                       // every how many ticks a long one stands
        double min = 0;
        double max = 100;
        double value = 0;
        double step = 1; // the grid of reported values
    };

    // onChanged receives values in min..max on the step grid.
    RichSlider(const Options &options, std::function<void(double)> onChanged,
               QWidget *parent = nullptr);

    // Shows a value read from the store; never reports.
    void setValue(double value);
    // Told true when a drag on the track begins (before its first value is reported) and
    // false when it ends, also when the slider goes away during the drag.
    void setDragWatcher(std::function<void(bool dragging)> watcher);
    double value() const { return _options.value; }

    QSize sizeHint() const override;

    static constexpr int buttonSize = 30;
    // Height above the button row that the scale's labels take.
    static constexpr int scaleHeadroom = 13;

    // Maps between a value and a position on a track of the given width (the track runs
    // from inset to width - inset).
    static double valueAt(double x, double width, double min, double max);
    static double positionOf(double value, double width, double min, double max);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _userValue(double raw, bool pressed);
    void _report(double value);
    QRect _trackRect() const;

    Options _options;
    ScalePainter _scale;
    std::function<void(double)> _onChanged;
    detail::StepButton *_minus = nullptr;
    detail::StepButton *_plus = nullptr;
    detail::SliderTrack *_track = nullptr;
    QLabel *_valueBox = nullptr;
    double _lastReported = 0;
};

} // namespace quorin

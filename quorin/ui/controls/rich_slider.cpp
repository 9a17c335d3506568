/*
 * Shows a number as a thumb on a track and turns pointer positions and button presses into
 * requests for a new number. A position goes through valueAt, is snapped to the step grid, clamped
 * and handed to the callback; the buttons move one step from the stored value. Neither changes
 * what is shown: stored value, box and thumb follow only when setValue is called. The parent
 * paints ticks and labels, the track child paints groove and thumb over them, and both work with
 * the same inset and width so that their positions agree.
 */
#include "quorin/ui/controls/rich_slider.h"

#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/digit_field.h"
#include "quorin/ui/controls/stepping.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace quorin {

namespace detail {

// The track and thumb; the RichSlider paints the scale behind it.
class SliderTrack : public QWidget {
public:
    // pointer(x, pressed): the pointer at x, pressed true when a drag begins there.
    SliderTrack(std::function<void(double x, bool pressed)> pointer, QWidget *parent)
        : QWidget(parent)
        , _pointer(std::move(pointer))
    {
        setCursor(Qt::PointingHandCursor);
    }

    ~SliderTrack() override
    {
        // A slider taken away in the middle of a drag still ends it.
        if (_dragging && _dragWatcher)
            _dragWatcher(false);
    }

    void setDragWatcher(std::function<void(bool dragging)> watcher)
    {
        _dragWatcher = std::move(watcher);
    }

    // Receives the range with every value, so the slider's bounds need no second setter here. The
    // name hides QWidget::show() for callers that hold a SliderTrack.
    void show(double min, double max, double value)
    {
        _min = min;
        _max = max;
        _value = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double middle = height() / 2.0;
        const double start = ScalePainter::inset;
        // On a widget narrower than two insets the right end would fall left of the start; the
        // groove then shrinks to a point.
        const double end = std::max(start, width() - ScalePainter::inset);
        const double thumb = RichSlider::positionOf(_value, width(), _min, _max);
        painter.setPen(QPen(QColor(107, 110, 117), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(thumb, middle), QPointF(end, middle));
        // Drawn after the grey rest, so the accent part covers the grey round cap at the thumb.
        painter.setPen(QPen(style::accent, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(start, middle), QPointF(thumb, middle));
        painter.setPen(Qt::NoPen);
        if (_dragging) {
            QColor halo = style::accent;
            halo.setAlpha(60);
            painter.setBrush(halo);
            // The halo's radius equals the inset, so at either end of the range it touches the
            // edge of the widget and is not cut off.
            painter.drawEllipse(QPointF(thumb, middle), ScalePainter::inset, ScalePainter::inset);
        }
        painter.setBrush(style::accent);
        painter.drawEllipse(QPointF(thumb, middle), 8, 8);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // An ignored press goes on to the parent widget.
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        _dragging = true;
        update();
        // The watcher must hear of the drag before the pointer call, or the value reported for the
        // press itself would fall outside the drag.
        if (_dragWatcher)
            _dragWatcher(true);
        _pointer(event->position().x(), true);
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        // Moves also arrive while only another button is held; the flag lets through just those of
        // a drag begun with the left one.
        if (_dragging)
            _pointer(event->position().x(), false);
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && _dragging) {
            // Cleared before the watcher is told, so the destructor does not announce the same end
            // again.
            _dragging = false;
            update();
            if (_dragWatcher)
                _dragWatcher(false);
        }
    }

private:
    std::function<void(double x, bool pressed)> _pointer;
    std::function<void(bool dragging)> _dragWatcher;
    double _min = 0;
    double _max = 1;
    double _value = 0;
    bool _dragging = false;
};

} // namespace detail

ScalePainter::ScalePainter(int tickCount, int labelEvery, QStringList labels)
    : _tickCount(tickCount)
    , _labelEvery(labelEvery)
    , _labels(std::move(labels))
{}

void ScalePainter::paint(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double middle = size.height() / 2;
    painter.save();
    // Hairlines on whole pixels stay crisp without antialiasing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A pen of width 0 is cosmetic: one pixel wide whatever the painter's scaling.
    painter.setPen(QPen(Qt::white, 0));
    // The count is tested in the loop condition because the body divides by it; zero ticks draw
    // nothing. The last index is included, so a count of 100 gives 101 lines, and with labelEvery
    // 10 the long ones stand at 0, 10, ..., 100.
    for (int i = 0; _tickCount > 0 && i <= _tickCount; ++i) {
        const double x = inset + (w - 2 * inset) * i / _tickCount;
        const bool isLong = _labelEvery > 0 && i % _labelEvery == 0;
        painter.drawLine(QPointF(x, middle - 10), QPointF(x, middle - (isLong ? 18 : 15)));
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setFont(style::font(8));
    const QFontMetricsF metrics(painter.font());
    constexpr int labelPositions = 10;
    // Labels sit at fixed tenths of the track, whatever the number of ticks: on a track 324 wide,
    // label 3 is centred at 12 + 300 * 3 / 10 = 102. A shorter list leaves the right part bare,
    // and entries after the eleventh are not drawn.
    for (int k = 0; k <= labelPositions && k < _labels.size(); ++k) {
        const QString &label = _labels.at(k);
        const double width = std::min(metrics.horizontalAdvance(label), w);
        const double height = metrics.height();
        const double x = inset + (w - 2 * inset) * k / labelPositions;
        // In a row 30 high the middle is at 15, so a text centred 23 above it lies 8 above the
        // row, inside scaleHeadroom.
        const QRectF box(x - width / 2, middle - 23 - height / 2, width, height);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, label);
    }
    painter.restore();
}

QStringList percentScaleLabels()
{
    QStringList labels;
    for (int percent = 0; percent <= 100; percent += 10)
        labels.append(QString::number(percent));
    return labels;
}

namespace {

int tickCountOf(const RichSlider::Options &options)
{
    // Whole ticks between min and max (integer division of the span by the spacing).
    if (!(options.tickSpacing > 0))
        return 0;
    // The small addend rescues quotients that land just below a whole number: 0.3 / 0.1 is
    // 2.9999999999999996 in binary and must count as 3.
    const double count = std::floor((options.max - options.min) / options.tickSpacing + 1e-9);
    // Clamped while still a double, since casting one that is too large for an int is undefined.
    // The cap also bounds the work of a repaint: 0..100 with a spacing of 0.001 would ask for
    // 100000 ticks.
    return static_cast<int>(std::clamp(count, 0.0, 10000.0));
}

} // namespace

RichSlider::RichSlider(const Options &options, std::function<void(double)> onChanged,
                       QWidget *parent)
    : QWidget(parent)
    , _options(options)
    , _scale(tickCountOf(options), options.labelEvery, options.labels)
    , _onChanged(std::move(onChanged))
{
    // std::clamp in _userValue requires the lower bound first.
    if (_options.min > _options.max)
        std::swap(_options.min, _options.max);
    const QColor lightGrey(0xFFD0D0D0);
    using detail::StepButton;
    _minus = new StepButton(StepButton::Sign::Minus, buttonSize, true, lightGrey, this);
    _plus = new StepButton(StepButton::Sign::Plus, buttonSize, true, lightGrey, this);
    _track = new detail::SliderTrack(
        [this](double x, bool pressed) {
            _userValue(valueAt(x, _track->width(), _options.min, _options.max), pressed);
        },
        this);
    _valueBox = new QLabel(this);
    _valueBox->setAlignment(Qt::AlignCenter);
    _valueBox->setFont(style::font(13));
    style::setBackground(_valueBox, Qt::white);
    style::setTextColors(_valueBox, Qt::black, style::darkDisabledText);

    connect(_minus, &StepButton::clicked, this, [this] {
        const double next = _options.value - _options.step;
        // A step that would pass the bound is dropped, not shortened: from 0.5 with step 1 and
        // minimum 0 nothing is reported. The max only removes the rounding error that notBelow
        // tolerates. The result is not snapped, so 2.5 goes to 1.5.
        if (notBelow(next, _options.min, _options.step))
            _report(std::max(next, _options.min));
    });
    connect(_plus, &StepButton::clicked, this, [this] {
        const double next = _options.value + _options.step;
        if (notAbove(next, _options.max, _options.step))
            _report(std::min(next, _options.max));
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Comes last because it writes to the value box and the track.
    setValue(_options.value);
}

void RichSlider::setDragWatcher(std::function<void(bool dragging)> watcher)
{
    _track->setDragWatcher(std::move(watcher));
}

void RichSlider::setValue(double value)
{
    // Stored without clamping: a value outside the range appears as it is in the box, while the
    // thumb rests at the nearer end.
    _options.value = value;
    _valueBox->setText(formatFixed(value, _options.digits));
    _track->show(_options.min, _options.max, value);
}

QSize RichSlider::sizeHint() const
{
    // Adds up the rows of resizeEvent: 13 for the labels, 30 for buttons and track, a gap of 2 and
    // 17 for the value box, 62 in all.
    return {300, scaleHeadroom + buttonSize + 2 + 17};
}

// On a track 224 wide the usable span is 200, so x = 62 gives (62 - 12) / 200 = 0.25, which is 25
// in 0..100. Positions inside the insets count as the nearer end.
double RichSlider::valueAt(double x, double width, double min, double max)
{
    const double span = width - 2 * ScalePainter::inset;
    // No usable span means no division; the negated test also catches NaN.
    if (!(span > 0))
        return min;
    const double fraction = std::clamp((x - ScalePainter::inset) / span, 0.0, 1.0);
    return min + fraction * (max - min);
}

// The inverse of valueAt: 25 in 0..100 on a width of 224 gives 62 again. Equal bounds put the
// thumb at the left end instead of dividing by zero.
double RichSlider::positionOf(double value, double width, double min, double max)
{
    const double span = std::max(0.0, width - 2 * ScalePainter::inset);
    if (!(max > min))
        return ScalePainter::inset;
    const double fraction = std::clamp((value - min) / (max - min), 0.0, 1.0);
    return ScalePainter::inset + fraction * span;
}

void RichSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect track = _trackRect();
    // Moves the origin to the track's corner, so the scale computes in the track's own
    // coordinates; labels with a negative y land in the headroom above.
    painter.translate(track.topLeft());
    _scale.paint(painter, track.size());
}

void RichSlider::resizeEvent(QResizeEvent *)
{
    const int row = scaleHeadroom;
    _minus->setGeometry(0, row, buttonSize, buttonSize);
    _plus->setGeometry(std::max(0, width() - buttonSize), row, buttonSize, buttonSize);
    _track->setGeometry(_trackRect());
    _valueBox->setGeometry((width() - 50) / 2, row + buttonSize + 2, 50, 17);
}

QRect RichSlider::_trackRect() const
{
    // Used for both the child's geometry and the painted scale; a separate calculation in either
    // place could shift the ticks against the thumb.
    return {buttonSize, scaleHeadroom, std::max(0, width() - 2 * buttonSize), buttonSize};
}

void RichSlider::_userValue(double raw, bool pressed)
{
    // Snapping can leave the range when a bound is off the grid, so the clamp comes second: with
    // step 20 and maximum 50, a raw 50 snaps to 60 and is brought back to 50.
    const double value = std::clamp(snapToStep(raw, _options.step), _options.min, _options.max);
    // A press is compared with the value shown, so clicking where the thumb already stands reports
    // nothing. Later moves are compared with the last report, which avoids repeats while the page
    // has not yet answered.
    if (pressed)
        _lastReported = _options.value;
    // Every movement that lands on another grid value is reported, not only the end of a drag;
    // the thumb follows once the page hands the new value back.
    if (value != _lastReported) {
        _lastReported = value;
        _report(value);
    }
}

void RichSlider::_report(double value)
{
    if (_onChanged)
        _onChanged(value);
}

} // namespace quorin

#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QFrame>
#include <QScrollArea>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QDrag;
class QMimeData;
class QVBoxLayout;

namespace quorin {

class RouteFragment;

namespace percent {
class TuningDigitBox;
}

// What a dragged source card carries: its mix kind and input index.
struct RouteDragItem {
    int mixKind = 0;
    int input = 0;
};

// The MIME type of a dragged source card and its payload ("kind,input").
inline constexpr char routeMimeType[] = "application/x-norvane-route-input";
QByteArray encodeRouteItem(const RouteDragItem &item);
// Nullopt unless the payload is exactly two decimal integers naming an input of an existing
// mix kind.
std::optional<RouteDragItem> decodeRouteItem(const QByteArray &payload);
std::optional<RouteDragItem> decodeRouteItem(const QMimeData *data);

// The card of an output at the top of its column, highlighted when it is the selected one.
class RouteOutputCard : public QAbstractButton {
    Q_OBJECT
public:
    RouteOutputCard(int output, QWidget *parent);
    void setHighlighted(bool highlighted);
    bool highlighted() const { return _highlighted; }
    QSize sizeHint() const override { return {60, 25}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _highlighted = false;
};

// The phase switch of a source card: "反相" when inverted, "正相" otherwise.
class RoutePhaseSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit RoutePhaseSwitch(QWidget *parent);
    void setInverted(bool inverted);
    // Red when inverted, white when normal, grey when disabled.
    QColor textColor() const;
    QSize sizeHint() const override { return {48, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _inverted = false;
};

// The grey cross in an input card's corner.
class RouteCloseButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RouteCloseButton(QWidget *parent);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One input feeding one output: its name, its percentage and a close button.
class RouteInputCard : public QWidget {
    Q_OBJECT
public:
    RouteInputCard(int mixKind, int input, int output, QWidget *parent);
    int input() const { return _input; }
    void refresh();
    percent::TuningDigitBox *percentBox() const { return _percent; }
    RouteCloseButton *closeButton() const { return _close; }
    QSize sizeHint() const override { return {70, 50}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _mixKind;
    int _input;
    int _output;
    percent::TuningDigitBox *_percent = nullptr;
    RouteCloseButton *_close = nullptr;
};

// Where source cards are dropped: the stack of the inputs that feed one output, scrolling when
// it is higher than the column.
class RouteDropArea : public QFrame {
    Q_OBJECT
public:
    RouteDropArea(RouteFragment *fragment, int output, QWidget *parent);
    int output() const { return _output; }
    // Recreates the cards when the set of routed inputs changed, refreshes them otherwise.
    void refresh();
    QList<RouteInputCard *> cards() const;
    RouteInputCard *card(int input) const;
    // Red while a card is dragged over any area of the view, grey while one is dragged,
    // transparent otherwise.
    QColor borderColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {70, 50}; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    RouteFragment *_fragment;
    int _output;
    // Whether the cards need more height than the area has (the scroll bar
    // then shows, and only then is room made for it).
    bool _scrolling() const;

    QScrollArea *_scroll = nullptr;
    bool _roomForScrollBar = false;
    QWidget *_stack = nullptr;
    QVBoxLayout *_stackLayout = nullptr;
    std::vector<RouteInputCard *> _cards;
};

// An input of the group below the map: draggable onto a drop area when the routing may be
// edited, with the input's phase switch.
class RouteSourceCard : public QWidget {
    Q_OBJECT
public:
    RouteSourceCard(RouteFragment *fragment, int input, QWidget *parent);
    int input() const { return _input; }
    void refresh();
    bool editable() const { return _editable; }
    RoutePhaseSwitch *phaseSwitch() const { return _phase; }
    QSize sizeHint() const override { return {70, 50}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _press(Qt::MouseButton button, QPoint position);
    // Whether the pointer, at `position` in the card, has moved far enough
    // from the press to start a drag (which then ends the press).
    bool _dragsAt(Qt::MouseButtons buttons, QPoint position);
    void _startDrag();

    RouteFragment *_fragment;
    int _input;
    bool _editable = false;
    std::optional<QPoint> _pressedAt;
    RoutePhaseSwitch *_phase = nullptr;
};

// The routing of one input group onto the twelve outputs. The three views differ only in the
// mix kind (0 high-level, 1 low-level, 2 digital) and thereby in their number of inputs.
class RouteFragment : public QWidget {
    Q_OBJECT
public:
    // Runs a drag to its end and returns what happened; QDrag::exec unless replaced.
    using DragRunner = std::function<Qt::DropAction(QDrag &)>;

    RouteFragment(int mixKind, QWidget *parent);
    ~RouteFragment() override;

    int mixKind() const { return _mixKind; }
    int inputCount() const;
    bool accepting() const { return _accepting; }
    bool dragging() const { return _dragging; }

    RouteOutputCard *outputCard(int output) const { return _outputCards.at(output); }
    RouteDropArea *dropArea(int output) const { return _dropAreas.at(output); }
    RouteSourceCard *sourceCard(int input) const { return _sourceCards.at(input); }

    void setDragRunner(DragRunner runner) { _dragRunner = std::move(runner); }

    // Reads the store again into every part of the view.
    void rebuild();

    // The drag and drop steps.
    void dragStarted();
    void dragEnded();
    void dragEntered();
    void dragLeft();
    void dropped(int input, int output);
    Qt::DropAction runDrag(QDrag &drag);

private:
    void _setFlags(bool dragging, bool accepting);
    void _selectOutput(int output);

    int _mixKind;
    bool _accepting = false;
    bool _dragging = false;
    bool _rebuildAfterDrag = false;
    std::vector<RouteOutputCard *> _outputCards;
    std::vector<RouteDropArea *> _dropAreas;
    std::vector<RouteSourceCard *> _sourceCards;
    DragRunner _dragRunner;
};

class HighLevelRouteFragment : public RouteFragment {
    Q_OBJECT
public:
    explicit HighLevelRouteFragment(QWidget *parent = nullptr);
};

class LowLevelRouteFragment : public RouteFragment {
    Q_OBJECT
public:
    explicit LowLevelRouteFragment(QWidget *parent = nullptr);
};

class DigitRouteFragment : public RouteFragment {
    Q_OBJECT
public:
    explicit DigitRouteFragment(QWidget *parent = nullptr);
};

} // namespace quorin

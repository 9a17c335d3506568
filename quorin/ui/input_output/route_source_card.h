#pragma once

#include <QByteArray>
#include <QPoint>
#include <QWidget>

#include <optional>

class QMimeData;

namespace quorin {

class RouteDragHost;
class RoutePhaseSwitch;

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

// An input of the group below the map: draggable onto a drop area when the routing may be
// edited, with the input's phase switch.
class RouteSourceCard : public QWidget {
    Q_OBJECT
public:
    RouteSourceCard(RouteDragHost *fragment, int input, QWidget *parent);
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

    RouteDragHost *_fragment;
    int _input;
    bool _editable = false;
    std::optional<QPoint> _pressedAt;
    RoutePhaseSwitch *_phase = nullptr;
};

} // namespace quorin

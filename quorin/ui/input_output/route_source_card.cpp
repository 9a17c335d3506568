/*
 * Shows one input as a card with its phase switch, lets it be dragged, and converts the drag's
 * payload to and from bytes. A left press on the card or on the switch is remembered in
 * _pressedAt; a move far enough from it uses the press up and starts the drag. _startDrag() then
 * tells the host of the start, lets it run the drag and tells it of the end, while the drop areas
 * read the payload through decodeRouteItem().
 */
#include "quorin/ui/input_output/route_source_card.h"

#include "quorin/core/models/mix.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/controls/images.h"
#include "quorin/ui/input_output/route_cards.h"
#include "quorin/ui/input_output/route_drag_host.h"
#include "quorin/ui/shared/channel_names.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace quorin {

QByteArray encodeRouteItem(const RouteDragItem &item)
{
    return QByteArray::number(item.mixKind) + ',' + QByteArray::number(item.input);
}

// "1,3" gives kind 1 and input 3, provided isInput() knows that pair. "1,3,5" fails on the number
// of parts, "1," on the empty second part and "1,300" on its length.
std::optional<RouteDragItem> decodeRouteItem(const QByteArray &payload)
{
    const QList<QByteArray> parts = payload.split(',');
    if (parts.size() != 2)
        return std::nullopt;
    const auto number = [](const QByteArray &text) -> std::optional<int> {
        // Digits only: no sign, blanks or other bases that toInt would take.
        if (text.isEmpty() || text.size() > 2 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        // At most two digits get this far, so the result lies between 0 and 99 and cannot
        // overflow.
        return text.toInt();
    };
    const auto kind = number(parts[0]);
    const auto input = number(parts[1]);
    if (!kind || !input || !isInput(*kind, *input))
        return std::nullopt;
    return RouteDragItem{*kind, *input};
}

std::optional<RouteDragItem> decodeRouteItem(const QMimeData *data)
{
    if (data == nullptr || !data->hasFormat(routeMimeType))
        return std::nullopt;
    return decodeRouteItem(data->data(routeMimeType));
}

// ---- RouteSourceCard

RouteSourceCard::RouteSourceCard(RouteDragHost *fragment, int input, QWidget *parent)
    : QWidget(parent)
    , _fragment(fragment)
    , _input(input)
{
    setFixedSize(70, 50);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 4);
    layout->setSpacing(2);
    layout->addWidget(route_look::whiteLabel(channelNames.at(input), 14, this));
    _phase = new RoutePhaseSwitch(this);
    // The switch is part of the card: a drag may start on it too.
    _phase->installEventFilter(this);
    layout->addWidget(_phase, 0, Qt::AlignHCenter);
    connect(_phase, &RoutePhaseSwitch::clicked, this, [this] {
        // The new phase is the opposite of what Mix holds at the click, not of what the switch
        // displays.
        const int kind = _fragment->mixKind();
        Mix::setPhase(kind, _input, !Mix::instance().phase(kind, _input));
    });
    refresh();
}

void RouteSourceCard::refresh()
{
    _editable = DataCenter::instance().mixEnabled;
    setCursor(_editable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    _phase->setEnabled(_editable);
    _phase->setInverted(Mix::instance().phase(_fragment->mixKind(), _input));
    // Forgets a press made before editing was switched off, so that it cannot turn into a drag
    // afterwards.
    if (!_editable)
        _pressedAt.reset();
}

void RouteSourceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    images::paintStretched(painter, rect(), images::card);
}

void RouteSourceCard::mousePressEvent(QMouseEvent *event)
{
    _press(event->button(), event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void RouteSourceCard::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragsAt(event->buttons(), event->position().toPoint())) {
        // Returns without the base call, since the card may have been destroyed while the drag
        // ran.
        _startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void RouteSourceCard::mouseReleaseEvent(QMouseEvent *event)
{
    _pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

bool RouteSourceCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _phase)
        return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Converted to card coordinates, so _pressedAt means the same whichever widget took the
        // press. The event still goes on to the switch, and a plain click toggles it as usual.
        _press(mouse->button(), _phase->mapToParent(mouse->position().toPoint()));
    } else if (type == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (_dragsAt(mouse->buttons(), _phase->mapToParent(mouse->position().toPoint()))) {
            // The press became a drag: releasing it must not also toggle the phase.
            _phase->setDown(false);
            _startDrag();
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease) {
        _pressedAt.reset();
    }
    return QWidget::eventFilter(watched, event);
}

// Other buttons leave a remembered press untouched, so a right click during a left press does not
// move its starting point.
void RouteSourceCard::_press(Qt::MouseButton button, QPoint position)
{
    if (_editable && button == Qt::LeftButton)
        _pressedAt = position;
}

// The distance is horizontal plus vertical movement. With a start distance of 10, a press at
// (10,10) and a move to (14,15) make 9 and no drag yet; (14,16) makes 10 and starts one.
bool RouteSourceCard::_dragsAt(Qt::MouseButtons buttons, QPoint position)
{
    if (!_pressedAt || !(buttons & Qt::LeftButton) ||
        (position - *_pressedAt).manhattanLength() < QApplication::startDragDistance()) {
        return false;
    }
    // Used up, so one press starts at most one drag.
    _pressedAt.reset();
    return true;
}

void RouteSourceCard::_startDrag()
{
    if (!_editable)
        return;
    auto *data = new QMimeData;
    data->setData(routeMimeType, encodeRouteItem({_fragment->mixKind(), _input}));
    // The drag runs an event loop of its own: whatever closes the page meanwhile takes the
    // drag with this card, and the view is told of the end only while it still exists.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    // A copy of the card moves under the pointer; the card stays where it is.
    const QPixmap picture = grab();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    QPointer<RouteDragHost> fragment = _fragment;
    // Has to come before runDrag(), so that the host holds back rebuilds while the drag's event
    // loop delivers changes.
    fragment->dragStarted();
    fragment->runDrag(*drag);
    // From here on only the two local guarded pointers are used, not members, because this card
    // may no longer exist.
    if (drag)
        drag->deleteLater();
    if (fragment)
        fragment->dragEnded();
}

} // namespace quorin

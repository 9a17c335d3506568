/*
 * Shows the inputs that have a share in one output as a column of cards and takes source cards
 * dropped for that output. refresh() compares the percentages in Mix with the cards on display and
 * adds or removes cards to match. The drag events are decoded here and passed on to the host,
 * which keeps the dragging and accepting flags and writes the routing; a drop therefore creates no
 * card by itself, it appears with a later refresh(). The border colour comes from those same host
 * flags.
 */
#include "quorin/ui/input_output/route_drop_area.h"

#include "quorin/core/models/mix.h"
#include "quorin/ui/input_output/route_cards.h"
#include "quorin/ui/input_output/route_drag_host.h"
#include "quorin/ui/input_output/route_source_card.h"
#include "quorin/ui/shared/style.h"

#include <QDragEnterEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quorin {

namespace {

// Shared by the layout and sizeHint(), whose computed height is right only while both use the same
// gap.
constexpr int cardSpacing = 4;

} // namespace

RouteDropArea::RouteDropArea(RouteDragHost *fragment, int output, QWidget *parent)
    : QFrame(parent)
    , _fragment(fragment)
    , _output(output)
{
    setAcceptDrops(true);
    setMinimumSize(70, 50);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->viewport()->setAutoFillBackground(false);
    darkenScrollBar(_scroll->verticalScrollBar());
    layout->addWidget(_scroll);
    // Made without a parent; setWidget() below hands it to the scroll area, which then owns it.
    _stack = new QWidget;
    _stackLayout = new QVBoxLayout(_stack);
    _stackLayout->setContentsMargins(0, 0, 0, 0);
    _stackLayout->setSpacing(cardSpacing);
    _stackLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _scroll->setWidget(_stack);
    // The page shows through (setWidget turns the filling on). No style
    // sheet here: one would switch the cards' fields to style-sheet drawing,
    // which ignores their palettes.
    _stack->setAutoFillBackground(false);
    refresh();
}

QList<RouteInputCard *> RouteDropArea::cards() const
{
    return QList<RouteInputCard *>(_cards.begin(), _cards.end());
}

RouteInputCard *RouteDropArea::card(int input) const
{
    for (auto *card : _cards) {
        if (card->input() == input)
            return card;
    }
    return nullptr;
}

void RouteDropArea::refresh()
{
    const int kind = _fragment->mixKind();
    std::vector<int> routed;
    for (int input = 0; input < _fragment->inputCount(); ++input) {
        if (Mix::instance().percentage(kind, input, _output) > 0)
            routed.push_back(input);
    }
    std::vector<int> shown;
    for (auto *card : _cards)
        shown.push_back(card->input());
    // Both lists run in ascending input order, because _cards is itself built from an earlier
    // routed list. Plain equality is therefore enough: 0,2 against 0,2 only refreshes, while 0,2
    // against 0,1,2 goes on to change the cards.
    if (shown == routed) {
        for (auto *card : _cards)
            card->refresh();
        return;
    }
    // Cards of inputs that stay keep their box (and whatever is typed into it).
    std::vector<RouteInputCard *> next;
    for (int input : routed) {
        auto *existing = card(input);
        if (existing != nullptr) {
            existing->refresh();
            next.push_back(existing);
        } else {
            next.push_back(new RouteInputCard(kind, input, _output, _stack));
        }
    }
    for (auto *old : _cards) {
        if (std::find(next.begin(), next.end(), old) == next.end()) {
            // Later: the card may be the sender of the click that removed it.
            old->hide();
            old->deleteLater();
        }
    }
    _cards = std::move(next);
    // Deleting a layout item leaves its widget alive, so the kept cards survive this. The layout
    // is filled anew because an added input may belong between two kept ones.
    while (_stackLayout->count() > 0)
        delete _stackLayout->takeAt(0);
    for (auto *card : _cards) {
        _stackLayout->addWidget(card, 0, Qt::AlignHCenter);
        card->show();
    }
    _stack->adjustSize();
    // Set before updateGeometry(), so that the size hint read afterwards already allows for the
    // scroll bar.
    _roomForScrollBar = _scrolling();
    updateGeometry();
}

// Counts 50 per card, the gaps between them and 2 for the margins: three cards give 150 + 8 + 2 =
// 160. Without cards the sum is 2 and the minimum of 50 applies.
QSize RouteDropArea::sizeHint() const
{
    const int count = static_cast<int>(_cards.size());
    const int height = count * 50 + std::max(0, count - 1) * cardSpacing + 2;
    const int scrollBar = _roomForScrollBar ? _scroll->verticalScrollBar()->sizeHint().width() : 0;
    return {70 + 2 + scrollBar, std::max(50, height)};
}

// The 2 is the layout's top and bottom margin, which the cards cannot use.
bool RouteDropArea::_scrolling() const
{
    return _stack->sizeHint().height() > height() - 2;
}

void RouteDropArea::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Only the height decides, so the new width cannot undo it.
    if (_scrolling() != _roomForScrollBar) {
        // Acting only on a change lets the resizing settle: once the flag matches, no further
        // layout round is requested from here.
        _roomForScrollBar = _scrolling();
        updateGeometry();
    }
}

QColor RouteDropArea::borderColor() const
{
    if (_fragment->dragging() && _fragment->accepting())
        return Qt::red;
    if (_fragment->dragging())
        return route_look::grey;
    return Qt::transparent;
}

void RouteDropArea::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the pen so that its 1-pixel stroke covers whole pixels and
    // stays inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void RouteDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the view's own cards are taken; anything else is left to whoever wants it.
    if (!decodeRouteItem(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _fragment->dragEntered();
}

void RouteDropArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (decodeRouteItem(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RouteDropArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    _fragment->dragLeft();
}

void RouteDropArea::dropEvent(QDropEvent *event)
{
    const auto item = decodeRouteItem(event->mimeData());
    // An input of another group (another view's card) is not one of these inputs.
    if (!item || item->mixKind != _fragment->mixKind()) {
        event->ignore();
        // A drop is not followed by a leave event, so the accepting flag has to be cleared here;
        // left set, it would turn the borders red as soon as the next drag starts.
        _fragment->dragLeft();
        return;
    }
    event->acceptProposedAction();
    _fragment->dropped(item->input, _output);
}

} // namespace quorin

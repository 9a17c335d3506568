#pragma once

#include <QColor>
#include <QFrame>
#include <QList>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace quorin {

class RouteDragHost;
class RouteInputCard;

// Where source cards are dropped: the stack of the inputs that feed one output, scrolling when
// it is higher than the column.
class RouteDropArea : public QFrame {
    Q_OBJECT
public:
    RouteDropArea(RouteDragHost *fragment, int output, QWidget *parent);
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
    RouteDragHost *_fragment;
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

} // namespace quorin

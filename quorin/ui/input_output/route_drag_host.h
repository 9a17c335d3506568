#pragma once

#include <QWidget>

class QDrag;

namespace quorin {

// What the drop areas and source cards of a routing view ask of the view that holds them:
// its mix kind and inputs, the state of a drag and its steps. RouteFragment is the one such
// view; the parts know only this, so they and the view do not include one another.
class RouteDragHost : public QWidget {
public:
    using QWidget::QWidget;

    virtual int mixKind() const = 0;
    virtual int inputCount() const = 0;
    virtual bool accepting() const = 0;
    virtual bool dragging() const = 0;

    // The drag and drop steps.
    virtual void dragStarted() = 0;
    virtual void dragEnded() = 0;
    virtual void dragEntered() = 0;
    virtual void dragLeft() = 0;
    virtual void dropped(int input, int output) = 0;
    virtual Qt::DropAction runDrag(QDrag &drag) = 0;
};

} // namespace quorin

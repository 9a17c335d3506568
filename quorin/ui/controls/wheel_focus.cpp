#include "quorin/ui/controls/wheel_focus.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quorin {

namespace {

class WheelGate : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto *widget = qobject_cast<const QWidget *>(watched);
        if (widget == nullptr || holdsKeyboardFocus(widget))
            return false;
        // Left unaccepted, the event goes on to the widget's parents.
        event->ignore();
        return true;
    }
};

} // namespace

bool holdsKeyboardFocus(const QWidget *widget)
{
    const QWidget *focused = QApplication::focusWidget();
    return focused != nullptr && (focused == widget || widget->isAncestorOf(focused));
}

void wheelOnlyWhenFocused(QWidget *widget)
{
    // With the wheel focus, the wheel itself would first hand the widget the focus.
    if (widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    widget->installEventFilter(new WheelGate(widget));
}

} // namespace quorin

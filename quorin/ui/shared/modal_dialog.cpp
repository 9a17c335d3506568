/*
 * Shows a fixed-size panel on a barrier widget that is a child of the window and covers it,
 * following its size through an event filter. The constructor builds the panel hidden, open places
 * and shows it, and done ends it once: it runs the closing hook, hides the barrier, queues the
 * callback and schedules deletion. Results come from the dialog's own buttons, while Escape and a
 * click outside give nullopt.
 */
#include "quorin/ui/shared/modal_dialog.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorin {

ModalDialog::ModalDialog(QWidget *window, QSize size, bool barrierDismissible)
    : QWidget(window)
    , _barrierDismissible(barrierDismissible)
{
    setObjectName("modalBarrier");
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet("#modalBarrier { background-color: rgba(0, 0, 0, 140); }");
    setGeometry(window->rect());
    window->installEventFilter(this);

    _panel = new QWidget(this);
    _panel->setObjectName("modalPanel");
    _panel->setAttribute(Qt::WA_StyledBackground);
    _panel->setStyleSheet("#modalPanel { background-color: #2b2e33; border-radius: 8px; }");
    _panel->setFixedSize(size);
    _content = new QVBoxLayout(_panel);
    _content->setContentsMargins(8, 8, 8, 8);
    _content->setSpacing(8);
    setFocusPolicy(Qt::StrongFocus);
}

ModalDialog::~ModalDialog() = default;

void ModalDialog::open(std::function<void(Result)> onClosed)
{
    _onClosed = std::move(onClosed);
    // Measured again here because a subclass may have resized the panel after construction. A 300
    // wide panel in an 800 wide window lands at x = 250.
    setGeometry(parentWidget()->rect());
    _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
    show();
    raise();
    // Toasts stay above every dialog.
    for (auto *child :
         parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->inherits("quorin::ToastOverlay"))
            child->raise();
    }
    if (_initialFocus != nullptr)
        _initialFocus->setFocus();
    else
        setFocus();
}

void ModalDialog::done(Result result)
{
    if (_closing)
        return;
    // Set before closing() runs, so a second done from inside that hook or from a late event
    // returns at once and the callback stays single.
    _closing = true;
    closing();
    hide();
    // The result is delivered after the dialog has closed, never inside the
    // handler that closed it.
    QMetaObject::invokeMethod(
        parentWidget(),
        [onClosed = std::move(_onClosed), result] {
            if (onClosed)
                onClosed(result);
        },
        Qt::QueuedConnection);
    // Deferred, since done is often called from a handler of this dialog or its buttons, which
    // still has to return. The queued callback hangs on the parent, so it does not depend on this
    // object.
    deleteLater();
}

QList<ModalDialog *> ModalDialog::openDialogs(QWidget *window)
{
    QList<ModalDialog *> dialogs;
    const auto children =
        window->findChildren<ModalDialog *>(QString(), Qt::FindDirectChildrenOnly);
    // Qt keeps child widgets in stacking order and raise() moves one to the end, so walking
    // backwards gives the topmost first. A dialog already closing but not yet deleted is left out.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->isClosing())
            dialogs << *it;
    }
    return dialogs;
}

QWidget *ModalDialog::hostOf(QWidget *widget)
{
    for (QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
        if (at->objectName() == "quorinApp")
            return at;
    }
    return widget->window();
}

QLabel *ModalDialog::addTitle(const QString &text)
{
    auto *title = new QLabel(text, _panel);
    title->setObjectName("dialogTitle");
    title->setStyleSheet("color: white; font-size: 18px;");
    _content->addWidget(title);
    return title;
}

void ModalDialog::mousePressEvent(QMouseEvent *event)
{
    if (!_panel->geometry().contains(event->position().toPoint()) && _barrierDismissible)
        done(std::nullopt);
    // Accepted even when nothing closes; an ignored press would travel on to the parent widget
    // below the barrier.
    event->accept();
}

bool ModalDialog::eventFilter(QObject *watched, QEvent *event)
{
    // No layout manages the barrier, so it must follow the window's size itself.
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _panel->move((width() - _panel->width()) / 2, (height() - _panel->height()) / 2);
    }
    return QWidget::eventFilter(watched, event);
}

void ModalDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape is the keyboard's click outside the dialog.
    if (event->key() == Qt::Key_Escape && _barrierDismissible) {
        done(std::nullopt);
        return;
    }
    event->accept();
}

} // namespace quorin

/*
 * Shows short messages as labels on a transparent child widget that covers the window. showToast
 * logs the text and passes it to the overlay constructed last, if that still exists; _add sizes a
 * label, fades it in and sets a timer for its fade out and deletion. The label children themselves
 * are the list of toasts: texts reads them and _layout stacks them after an addition, a removal or
 * a resize of the window. All of it works on widgets, so it belongs on the GUI thread.
 */
#include "quorin/ui/shared/toast.h"

#include "engine/log.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

namespace quorin {
namespace {

// The QPointer turns null by itself when the overlay is destroyed, for example with its window, so
// no destructor code has to clear it. It is returned by reference so that the constructor can set
// it.
QPointer<ToastOverlay> &currentOverlay()
{
    static QPointer<ToastOverlay> overlay;
    return overlay;
}

} // namespace

ToastOverlay::ToastOverlay(QWidget *window)
    : QWidget(window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    // A child widget is not resized along with its parent, so the overlay watches the window's
    // events to follow its size.
    window->installEventFilter(this);
    raise();
    currentOverlay() = this;
}

ToastOverlay::~ToastOverlay() = default;

void showToast(const QString &text)
{
    engine::log("toast: " + text.toStdString());
    if (auto *overlay = currentOverlay().data())
        overlay->_add(text);
}

QStringList ToastOverlay::texts() const
{
    QStringList result;
    // Children are listed in the order they were added and no label is ever raised above another,
    // which gives oldest first. A toast that is fading out still counts until its label is
    // deleted.
    for (const auto *label : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
        result << label->text();
    return result;
}

bool ToastOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        // The window already has its new size when this event arrives. The event is only observed:
        // the base class's answer lets it go on to the window.
        setGeometry(parentWidget()->rect());
        _layout();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastOverlay::_add(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("QLabel { color: white; font-size: 15px; padding: 10px 16px;"
                         " background-color: rgba(0, 0, 0, 200); border-radius: 8px; }");
    // One line whenever it fits the window; a word-wrapped label would pick
    // a narrow width of its own and break even short texts.
    const int widest = qMax(200, width() - 40);
    // Applies the style sheet now. Before that, sizeHint() would measure with the default font and
    // without the padding, and the one-line test below would go wrong.
    label->ensurePolished();
    if (label->sizeHint().width() <= widest) {
        label->resize(label->sizeHint());
    } else {
        label->setWordWrap(true);
        label->resize(widest, label->heightForWidth(widest));
    }
    auto *opacity = new QGraphicsOpacityEffect(label);
    // Fully transparent before show(), so that the toast does not flash at full strength before
    // the fade in starts.
    opacity->setOpacity(0);
    label->setGraphicsEffect(opacity);
    label->show();
    QWidget::show();
    // Widgets added to the window since the last toast would otherwise lie above this one.
    raise();
    _layout();

    auto *fadeIn = new QPropertyAnimation(opacity, "opacity", label);
    fadeIn->setDuration(fade);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setEasingCurve(QEasingCurve::InQuad);
    fadeIn->start();
    // The fade out starts at 2300 - 250 = 2050 ms, so it ends at 2300 ms. With the label as
    // context the timer is dropped if the label goes first, and the captured pointers are not used
    // after that.
    QTimer::singleShot(duration - fade, label, [this, label, opacity] {
        auto *fadeOut = new QPropertyAnimation(opacity, "opacity", label);
        fadeOut->setDuration(fade);
        fadeOut->setStartValue(1.0);
        fadeOut->setEndValue(0.0);
        fadeOut->setEasingCurve(QEasingCurve::InQuad);
        connect(fadeOut, &QPropertyAnimation::finished, this, [this, label] {
            label->deleteLater();
            // The label stays a child until the event loop carries out deleteLater(). Laid out at
            // once, the stack would still leave room for it, so the layout waits for a zero timer.
            QTimer::singleShot(0, this, [this] { _layout(); });
        });
        fadeOut->start();
    });
}

void ToastOverlay::_layout()
{
    // Centred, several toasts stacked one above the other.
    const auto labels = findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // Each label counts with a gap of 8. Two labels 40 high in an overlay 600 high make 96, so the
    // first goes to y = 252 and the second to 300.
    int total = 0;
    for (const auto *label : labels)
        total += label->height() + 8;
    int y = (height() - total) / 2;
    for (auto *label : labels) {
        label->move((width() - label->width()) / 2, y);
        y += label->height() + 8;
    }
}

} // namespace quorin

#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QList>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <functional>

namespace controls_test {

// Clicks into a box, replaces its text and presses Enter, as a user typing a value does.
inline void typeInto(QLineEdit *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    QTRY_VERIFY(field->hasFocus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// Collects what a control reports through its callback.
template<typename T>
struct Reports {
    QList<T> values;
    std::function<void(T)> callback()
    {
        return [this](T value) { values.append(value); };
    }
};

// A window holding a control and a plain field to move the focus to.
struct Window {
    QWidget window;
    QLineEdit *elsewhere = new QLineEdit(&window);

    void show(QWidget *control)
    {
        control->setParent(&window);
        control->move(10, 10);
        control->resize(control->sizeHint());
        elsewhere->setGeometry(10, control->geometry().bottom() + 20, 80, 24);
        window.resize(std::max(300, control->width() + 20), control->height() + 80);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
};

// A wheel event over the middle of a widget, as the window system delivers it; angleDelta in
// eighths of a degree (x sideways, y vertical). Returns whether a handler took it; one that is not
// taken goes on to the parents.
inline bool sendWheel(QWidget *target, QPoint angleDelta, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    const QPointF at = QRectF(target->rect()).center();
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    // Sent as the window system's own (sendEvent would not pass it on): Qt gives the focus to a
    // widget that takes it by the wheel, and offers the event to the parents while none takes it.
    QSpontaneKeyEvent::setSpontaneous(&event);
    return QApplication::instance()->notify(target, &event) && event.isAccepted();
}

inline bool sendWheel(QWidget *target, int angleDeltaY, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    return sendWheel(target, QPoint(0, angleDeltaY), phase);
}

// Sends one key press; returns whether a handler took it.
inline bool sendKey(QWidget *target, Qt::Key key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    return QApplication::sendEvent(target, &event) && event.isAccepted();
}

// Replaces a field's text by typing: select everything, erase, then type the keys one by one.
inline void retype(QLineEdit *field, const QString &keys)
{
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, keys);
}

inline QAbstractButton *button(QWidget *control, const QString &name)
{
    for (auto *candidate : control->findChildren<QAbstractButton *>()) {
        if (candidate->accessibleName() == name)
            return candidate;
    }
    return nullptr;
}

// The highest of the lowest colour channel over an area: near 255 only where something white
// is drawn.
inline int whitestIn(const QImage &image, const QRect &area)
{
    int whitest = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            whitest = std::max(whitest, std::min({c.red(), c.green(), c.blue()}));
        }
    }
    return whitest;
}

inline QImage render(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Whether two colours differ by at most a few steps per channel.
inline bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace controls_test

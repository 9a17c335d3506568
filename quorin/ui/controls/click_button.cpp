/*
 * Draws a command button and runs its stored action on a tap. The static paint gives the plain
 * face, which paintEvent covers with what depends on the widget itself: the mark, then the pressed
 * veil.
 */
#include "quorin/ui/controls/click_button.h"

#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/images.h"

#include <QFontMetrics>
#include <QPainter>

namespace quorin {

ClickButton::ClickButton(const QString &text, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , _action(std::move(action))
{
    setText(text);
    setFont(style::font(13));
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &ClickButton::clicked, this, &ClickButton::_tap);
}

// Takes effect from the next tap; an empty function turns the button into one that ignores taps.
void ClickButton::setAction(std::function<void()> action)
{
    _action = std::move(action);
}

void ClickButton::setMarked(bool marked)
{
    // An unchanged mark returns early, so a page may call this on each refresh without causing a
    // repaint.
    if (marked == _marked)
        return;
    _marked = marked;
    update();
}

QSize ClickButton::sizeHint() const
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // A short text still gets a button of 64: 20 wide would need 52 and is raised to 64, while 50
    // wide gives 82.
    return {std::max(64, textWidth + 32), 32};
}

void ClickButton::paint(QPainter &painter, QSizeF size, const QString &text, bool enabled)
{
    images::paintStretched(painter, QRectF(QPointF(0, 0), size), images::button);
    painter.save();
    painter.setFont(style::font(13));
    painter.setPen(enabled ? style::text : style::disabledText);
    painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, text);
    painter.restore();
}

void ClickButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size(), text(), isEnabled());
    painter.setRenderHint(QPainter::Antialiasing);
    if (_marked) {
        painter.setPen(QPen(style::text, 1.5));
        painter.setBrush(style::accent);
        // The dot is 9 across and starts 13 from the right edge, which leaves 4 px beside it and 3
        // above.
        painter.drawEllipse(QRectF(width() - 13, 3, 9, 9));
    }
    // A button without an action shows no veil, so it does not seem to answer a press it will
    // ignore.
    if (isDown() && _action) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 28));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
}

void ClickButton::_tap()
{
    // Copied: the action may replace itself (a dialog rebuilding its buttons).
    if (const auto action = _action)
        action();
}

} // namespace quorin

/*
 * Paints a round two-state button that does not switch itself: a click hands the opposite of the
 * stored state to the callback, and the face changes only once setValue is called. The state is
 * the class's own _value, not the checked state of QAbstractButton. Colour, character and
 * accessible name all follow from it, the last two through one translated text.
 */
#include "quorin/ui/controls/rounded_check_button.h"

#include "quorin/ui/controls/control_style.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace quorin {
namespace {

// What the face says, in the language the program speaks now.
QString stateText(bool value)
{
    return value ? QCoreApplication::translate("quorin::RoundedCheckButton", "开")
                 : QCoreApplication::translate("quorin::RoundedCheckButton", "关");
}

} // namespace

RoundedCheckButton::RoundedCheckButton(bool value, double size, std::function<void(bool)> onChanged,
                                       QWidget *parent)
    : QAbstractButton(parent)
    , _value(value)
    , _size(std::max(1, static_cast<int>(std::lround(size))))
    , _onChanged(std::move(onChanged))
{
    // The diameter has been rounded to whole pixels and kept at 1 or more: 59.6 becomes 60, 0
    // becomes 1.
    setFixedSize(_size, _size);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(stateText(value));
    connect(this, &RoundedCheckButton::clicked, this, &RoundedCheckButton::_onPressed);
}

void RoundedCheckButton::setValue(bool value)
{
    _value = value;
    setAccessibleName(stateText(value));
    update();
}

QSize RoundedCheckButton::sizeHint() const
{
    return {_size, _size};
}

void RoundedCheckButton::paint(QPainter &painter, QSizeF size, bool value, bool down)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal diameter = std::min(size.width(), size.height());
    const qreal lift = down ? 1 : 3;
    // Face plus lift always ends one pixel inside the square. For 60 the raised face is 55 across
    // and its shadow ends at 1 + 3 + 55 = 59; pressed, the face is 57 and the shadow ends at 1 + 1
    // + 57 = 59.
    const QRectF face(1, 0, diameter - 2 - lift, diameter - 2 - lift);
    // The shadow under the face makes it look raised; pressed, it sits lower.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 110));
    painter.drawEllipse(face.translated(lift, lift));
    painter.setBrush(value ? onColor : offColor);
    painter.drawEllipse(face);
    painter.setFont(style::font(20));
    painter.setPen(Qt::black);
    painter.drawText(face, Qt::AlignCenter, stateText(value));
    painter.restore();
}

void RoundedCheckButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The accessible name is a stored string and must be set again; the face looks its text up
        // at each paint and needs only the repaint.
        setAccessibleName(stateText(_value));
        update();
    }
    QAbstractButton::changeEvent(event);
}

void RoundedCheckButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size(), _value, isDown());
}

void RoundedCheckButton::_onPressed()
{
    if (_onChanged)
        _onChanged(!_value);
}

} // namespace quorin

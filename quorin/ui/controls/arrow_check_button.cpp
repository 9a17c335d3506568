/*
 * Draws an upward arrow that fills its widget's height and reports a tap on it as onChanged(true);
 * the head keeps its size, and the shaft takes up whatever height is left.
 */
#include "quorin/ui/controls/arrow_check_button.h"

#include <QPainter>
#include <QPainterPath>

namespace quorin {

void ArrowPainter::paint(QPainter &painter, QSizeF size)
{
    const qreal middle = size.width() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath head;
    head.moveTo(middle, 0);
    head.lineTo(middle - 6, 10);
    head.lineTo(middle + 6, 10);
    head.closeSubpath();
    painter.fillPath(head, Qt::white);
    // The flat cap ends the shaft exactly at its two points; a round or square one would reach 1
    // px further, into the head.
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(middle, 10), QPointF(middle, size.height()));
    painter.restore();
}

ArrowCheckButton::ArrowCheckButton(std::function<void(bool)> onChanged, QWidget *parent)
    : QAbstractButton(parent)
    , _onChanged(std::move(onChanged))
{
    setFixedWidth(50);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(this, &ArrowCheckButton::clicked, this, &ArrowCheckButton::_tap);
}

QSize ArrowCheckButton::sizeHint() const
{
    return {50, 50};
}

// At 12 high the head takes 10 and leaves a shaft of 2, so the arrow can still be recognised in a
// squeezed layout.
QSize ArrowCheckButton::minimumSizeHint() const
{
    return {50, 12};
}

void ArrowCheckButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    ArrowPainter::paint(painter, size());
}

void ArrowCheckButton::_tap()
{
    if (_onChanged)
        _onChanged(true);
}

} // namespace quorin

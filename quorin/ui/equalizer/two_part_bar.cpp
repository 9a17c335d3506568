/*
 * Flips one box layout between a row and a column as the width allows. A resize and a layout
 * request both go through _arrange before the base class handles the event.
 */
#include "quorin/ui/equalizer/two_part_bar.h"

#include <QBoxLayout>
#include <QEvent>

namespace quorin {

TwoPartBar::TwoPartBar(QWidget *left, QWidget *right, QWidget *parent)
    : QWidget(parent)
    , _left(left)
    , _right(right)
    , _layout(new QBoxLayout(QBoxLayout::LeftToRight, this))
{
    setFixedHeight(80);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(spacing);
    _layout->addWidget(left);
    _layout->addWidget(right, 0, Qt::AlignRight);
}

void TwoPartBar::resizeEvent(QResizeEvent *event)
{
    _arrange();
    QWidget::resizeEvent(event);
}

bool TwoPartBar::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        _arrange();
    return QWidget::event(event);
}

void TwoPartBar::_arrange()
{
    // With hints of 300 and 200 a row needs 540 pixels: 540 keeps it, 539 stacks the parts.
    const bool oneRow = _left->sizeHint().width() + spacing + _right->sizeHint().width() <= width();
    const auto direction = oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Only a change: setting the layout invalidates it, which would ask for this again.
    if (_layout->direction() != direction) {
        _layout->setDirection(direction);
        // Stacked, a gap of 4 leaves 76 of the 80 pixels for the two rows.
        _layout->setSpacing(oneRow ? spacing : 4);
    }
}

} // namespace quorin

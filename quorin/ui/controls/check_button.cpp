/*
 * Draws a toggle whose state belongs to its owner. A tap goes from clicked to _tap, which hands
 * the opposite state to the callback; the picture changes when the owner answers with setChecked.
 */
#include "quorin/ui/controls/check_button.h"

#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/images.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace quorin {

namespace {

constexpr int sidePadding = 16;

} // namespace

CheckButton::CheckButton(const QString &text, std::function<void(bool)> onChanged, bool checked,
                         bool enabled, QWidget *parent)
    : QAbstractButton(parent)
    , _onChanged(std::move(onChanged))
{
    setText(text);
    setFont(style::font(13));
    setCheckable(true);
    setChecked(checked);
    setEnabled(enabled);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &CheckButton::clicked, this, &CheckButton::_tap);
}

QSize CheckButton::sizeHint() const
{
    // The text with full padding on both sides: a text 40 wide asks for 72.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * sidePadding, 32};
}

void CheckButton::paint(QPainter &painter, QSizeF size, const QString &text, bool checked,
                        bool enabled)
{
    const QRectF area(QPointF(0, 0), size);
    images::paintStretched(painter, area, checked ? images::buttonHighlighted : images::button);
    painter.save();
    painter.setFont(style::font(13));
    painter.setPen(enabled ? style::text : style::darkDisabledText);
    // The side padding gives way on a button narrower than its text needs (a crowded strip in
    // the smallest window): the text stays whole and on one line.
    const qreal room = (size.width() - QFontMetricsF(painter.font()).horizontalAdvance(text)) / 2;
    // Half the spare width, held between 0 and 16. A text 40 wide gets 16 on a button of 100 (room
    // 30) and 10 on one of 60; on one of 30 the room is -5, and the 0 keeps the text area from
    // growing past the button.
    const qreal padding = std::clamp(room, 0.0, static_cast<qreal>(sidePadding));
    painter.drawText(area.adjusted(padding, 0, -padding, 0), Qt::AlignCenter, text);
    painter.restore();
}

void CheckButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size(), text(), isChecked(), isEnabled());
}

void CheckButton::_tap()
{
    // nextCheckState does nothing, so isChecked still gives the state from before the tap: an
    // unchecked button asks for true, and asks for true again if the owner did not follow.
    if (isEnabled() && _onChanged)
        _onChanged(!isChecked());
}

} // namespace quorin

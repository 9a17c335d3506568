/*
 * Draws and wires the small parts of a routing view: output cards, phase switches, and input cards
 * with a percentage box and a close button. The buttons paint themselves from their current state.
 * An input card reads its percentage from Mix and writes it back through Mix::setPercentage; it
 * does not listen for changes, so its owner has to call refresh after the mix or the mixEnabled
 * flag changes.
 */
#include "quorin/ui/input_output/route_cards.h"

#include "quorin/core/models/mix.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/controls/images.h"
#include "quorin/ui/controls/percent_digit_box.h"
#include "quorin/ui/shared/channel_names.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorin {

QLabel *route_look::whiteLabel(const QString &text, int fontSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("color: white; font-size: %1px; background: transparent;").arg(fontSize));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// ---- RouteOutputCard

RouteOutputCard::RouteOutputCard(int output, QWidget *parent)
    : QAbstractButton(parent)
{
    // output must be an index into channelNames. The base class only keeps the text; paintEvent
    // draws it.
    setText(channelNames.at(output));
    setAccessibleName(text());
    setFixedSize(60, 25);
    setCursor(Qt::PointingHandCursor);
}

void RouteOutputCard::setHighlighted(bool highlighted)
{
    if (_highlighted == highlighted)
        return;
    _highlighted = highlighted;
    update();
}

void RouteOutputCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    images::paintStretched(painter, rect(),
                           _highlighted ? images::buttonHighlighted : images::button);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- RoutePhaseSwitch

RoutePhaseSwitch::RoutePhaseSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(48, 20);
    setInverted(false);
}

void RoutePhaseSwitch::setInverted(bool inverted)
{
    // There is no early return for an unchanged value: the constructor relies on this call for the
    // first text, and changeEvent repeats it with the same value to translate the text again.
    _inverted = inverted;
    setText(inverted ? tr("反相") : tr("正相"));
    setAccessibleName(text());
    update();
}

void RoutePhaseSwitch::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setInverted(_inverted);
    QAbstractButton::changeEvent(event);
}

QColor RoutePhaseSwitch::textColor() const
{
    // Being disabled wins over the phase, so an inverted switch turns grey too.
    if (!isEnabled())
        return route_look::grey;
    return _inverted ? QColor(Qt::red) : QColor(Qt::white);
}

void RoutePhaseSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(rect(), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// ---- RouteCloseButton

RouteCloseButton::RouteCloseButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAccessibleName(tr("关闭"));
    setFixedSize(14, 14);
    setCursor(Qt::PointingHandCursor);
}

void RouteCloseButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(tr("关闭"));
    QAbstractButton::changeEvent(event);
}

void RouteCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // darker(160) divides the brightness by 1.6: grey 158 becomes about 99 when disabled.
    painter.setPen(QPen(isEnabled() ? route_look::grey : route_look::grey.darker(160), 1.5));
    // 14 pixels less 4 on each side leave a cross of 6 by 6. QRectF matters here: its bottomRight
    // is the true corner (10, 10), where QRect would give (9, 9).
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

// ---- RouteInputCard

RouteInputCard::RouteInputCard(int mixKind, int input, int output, QWidget *parent)
    : QWidget(parent)
    , _mixKind(mixKind)
    , _input(input)
    , _output(output)
{
    setFixedSize(70, 50);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 2, 1, 2);
    layout->setSpacing(0);
    layout->addWidget(route_look::whiteLabel(channelNames.at(input), 14, this));
    const auto &store = DataCenter::instance();
    _percent = new percent::TuningDigitBox(
        static_cast<int>(Mix::instance().percentage(mixKind, input, output)),
        [mixKind, input, output](int value) { Mix::setPercentage(mixKind, input, output, value); },
        store.mixEnabled, this);
    layout->addWidget(_percent, 0, Qt::AlignHCenter);
    // Not in the layout: resizeEvent places it. The size fixed above raises no resize event before
    // the card is shown, so _close is set by then.
    _close = new RouteCloseButton(this);
    _close->setEnabled(store.mixEnabled);
    // Closing only writes a percentage of 0; the card neither hides nor deletes itself here.
    connect(_close, &RouteCloseButton::clicked, this,
            [mixKind, input, output] { Mix::setPercentage(mixKind, input, output, 0); });
}

void RouteInputCard::refresh()
{
    const bool enabled = DataCenter::instance().mixEnabled;
    _percent->setValue(static_cast<int>(Mix::instance().percentage(_mixKind, _input, _output)));
    _percent->setEnabled(enabled);
    _close->setEnabled(enabled);
}

void RouteInputCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    images::paintStretched(painter, rect(), images::card);
}

void RouteInputCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // On the card of 70 pixels the button lands at x = 56, flush with the right edge.
    _close->move(width() - _close->width(), 0);
    // Keeps the button above the label and the box, so it stays visible and gets the clicks.
    _close->raise();
}

} // namespace quorin

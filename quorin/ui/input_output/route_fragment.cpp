#include "quorin/ui/input_output/route_fragment.h"

#include "quorin/controls/arrow_check_button.h"
#include "quorin/controls/images.h"
#include "quorin/controls/percent_digit_box.h"
#include "quorin/data_center.h"
#include "quorin/models/device.h"
#include "quorin/models/mix.h"
#include "quorin/models/volume.h"
#include "quorin/ui/channel_names.h"
#include "quorin/ui/notifier_watch.h"
#include "quorin/ui/style.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quorin {

namespace {

// The shortest an output's arrow gets: a shaft under its head.
constexpr int minimumArrowHeight = 80;

constexpr int cardSpacing = 4;
constexpr QColor grey(0x9E, 0x9E, 0x9E);

QLabel *whiteLabel(const QString &text, int fontSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("color: white; font-size: %1px; background: transparent;").arg(fontSize));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A white label on the button image, for the label column of the map.
class MapLabel : public QWidget {
public:
    MapLabel(const QString &text, QWidget *parent)
        : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(whiteLabel(text, 16, this));
        setFixedSize(60, 25);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        images::paintStretched(painter, rect(), images::button);
    }
};

} // namespace

QByteArray encodeRouteItem(const RouteDragItem &item)
{
    return QByteArray::number(item.mixKind) + ',' + QByteArray::number(item.input);
}

std::optional<RouteDragItem> decodeRouteItem(const QByteArray &payload)
{
    const QList<QByteArray> parts = payload.split(',');
    if (parts.size() != 2)
        return std::nullopt;
    const auto number = [](const QByteArray &text) -> std::optional<int> {
        // Digits only: no sign, blanks or other bases that toInt would take.
        if (text.isEmpty() || text.size() > 2 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return text.toInt();
    };
    const auto kind = number(parts[0]);
    const auto input = number(parts[1]);
    if (!kind || !input || !isInput(*kind, *input))
        return std::nullopt;
    return RouteDragItem{*kind, *input};
}

std::optional<RouteDragItem> decodeRouteItem(const QMimeData *data)
{
    if (data == nullptr || !data->hasFormat(routeMimeType))
        return std::nullopt;
    return decodeRouteItem(data->data(routeMimeType));
}

// ---- RouteOutputCard

RouteOutputCard::RouteOutputCard(int output, QWidget *parent)
    : QAbstractButton(parent)
{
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
    _inverted = inverted;
    setText(inverted ? QStringLiteral("反相") : QStringLiteral("正相"));
    setAccessibleName(text());
    update();
}

QColor RoutePhaseSwitch::textColor() const
{
    if (!isEnabled())
        return grey;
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
    setAccessibleName(QStringLiteral("关闭"));
    setFixedSize(14, 14);
    setCursor(Qt::PointingHandCursor);
}

void RouteCloseButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(isEnabled() ? grey : grey.darker(160), 1.5));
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
    layout->addWidget(whiteLabel(channelNames.at(input), 14, this));
    const auto &store = DataCenter::instance();
    _percent = new percent::TuningDigitBox(
        static_cast<int>(Mix::instance().percentage(mixKind, input, output)),
        [mixKind, input, output](int value) { Mix::setPercentage(mixKind, input, output, value); },
        store.mixEnabled, this);
    layout->addWidget(_percent, 0, Qt::AlignHCenter);
    _close = new RouteCloseButton(this);
    _close->setEnabled(store.mixEnabled);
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
    _close->move(width() - _close->width(), 0);
    _close->raise();
}

// ---- RouteDropArea

RouteDropArea::RouteDropArea(RouteFragment *fragment, int output, QWidget *parent)
    : QFrame(parent)
    , _fragment(fragment)
    , _output(output)
{
    setAcceptDrops(true);
    setMinimumSize(70, 50);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    _scroll = new QScrollArea(this);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    _scroll->viewport()->setAutoFillBackground(false);
    darkenScrollBar(_scroll->verticalScrollBar());
    layout->addWidget(_scroll);
    _stack = new QWidget;
    _stackLayout = new QVBoxLayout(_stack);
    _stackLayout->setContentsMargins(0, 0, 0, 0);
    _stackLayout->setSpacing(cardSpacing);
    _stackLayout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _scroll->setWidget(_stack);
    // The page shows through (setWidget turns the filling on). No style
    // sheet here: one would switch the cards' fields to style-sheet drawing,
    // which ignores their palettes.
    _stack->setAutoFillBackground(false);
    refresh();
}

QList<RouteInputCard *> RouteDropArea::cards() const
{
    return QList<RouteInputCard *>(_cards.begin(), _cards.end());
}

RouteInputCard *RouteDropArea::card(int input) const
{
    for (auto *card : _cards) {
        if (card->input() == input)
            return card;
    }
    return nullptr;
}

void RouteDropArea::refresh()
{
    const int kind = _fragment->mixKind();
    std::vector<int> routed;
    for (int input = 0; input < _fragment->inputCount(); ++input) {
        if (Mix::instance().percentage(kind, input, _output) > 0)
            routed.push_back(input);
    }
    std::vector<int> shown;
    for (auto *card : _cards)
        shown.push_back(card->input());
    if (shown == routed) {
        for (auto *card : _cards)
            card->refresh();
        return;
    }
    // Cards of inputs that stay keep their box (and whatever is typed into it).
    std::vector<RouteInputCard *> next;
    for (int input : routed) {
        auto *existing = card(input);
        if (existing != nullptr) {
            existing->refresh();
            next.push_back(existing);
        } else {
            next.push_back(new RouteInputCard(kind, input, _output, _stack));
        }
    }
    for (auto *old : _cards) {
        if (std::find(next.begin(), next.end(), old) == next.end()) {
            // Later: the card may be the sender of the click that removed it.
            old->hide();
            old->deleteLater();
        }
    }
    _cards = std::move(next);
    while (_stackLayout->count() > 0)
        delete _stackLayout->takeAt(0);
    for (auto *card : _cards) {
        _stackLayout->addWidget(card, 0, Qt::AlignHCenter);
        card->show();
    }
    _stack->adjustSize();
    _roomForScrollBar = _scrolling();
    updateGeometry();
}

QSize RouteDropArea::sizeHint() const
{
    const int count = static_cast<int>(_cards.size());
    const int height = count * 50 + std::max(0, count - 1) * cardSpacing + 2;
    const int scrollBar = _roomForScrollBar ? _scroll->verticalScrollBar()->sizeHint().width() : 0;
    return {70 + 2 + scrollBar, std::max(50, height)};
}

bool RouteDropArea::_scrolling() const
{
    return _stack->sizeHint().height() > height() - 2;
}

void RouteDropArea::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Only the height decides, so the new width cannot undo it.
    if (_scrolling() != _roomForScrollBar) {
        _roomForScrollBar = _scrolling();
        updateGeometry();
    }
}

QColor RouteDropArea::borderColor() const
{
    if (_fragment->dragging() && _fragment->accepting())
        return Qt::red;
    if (_fragment->dragging())
        return grey;
    return Qt::transparent;
}

void RouteDropArea::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void RouteDropArea::dragEnterEvent(QDragEnterEvent *event)
{
    // Only the view's own cards are taken; anything else is left to whoever wants it.
    if (!decodeRouteItem(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    _fragment->dragEntered();
}

void RouteDropArea::dragMoveEvent(QDragMoveEvent *event)
{
    if (decodeRouteItem(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RouteDropArea::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    _fragment->dragLeft();
}

void RouteDropArea::dropEvent(QDropEvent *event)
{
    const auto item = decodeRouteItem(event->mimeData());
    // An input of another group (another view's card) is not one of these inputs.
    if (!item || item->mixKind != _fragment->mixKind()) {
        event->ignore();
        _fragment->dragLeft();
        return;
    }
    event->acceptProposedAction();
    _fragment->dropped(item->input, _output);
}

// ---- RouteSourceCard

RouteSourceCard::RouteSourceCard(RouteFragment *fragment, int input, QWidget *parent)
    : QWidget(parent)
    , _fragment(fragment)
    , _input(input)
{
    setFixedSize(70, 50);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 4, 2, 4);
    layout->setSpacing(2);
    layout->addWidget(whiteLabel(channelNames.at(input), 14, this));
    _phase = new RoutePhaseSwitch(this);
    // The switch is part of the card: a drag may start on it too.
    _phase->installEventFilter(this);
    layout->addWidget(_phase, 0, Qt::AlignHCenter);
    connect(_phase, &RoutePhaseSwitch::clicked, this, [this] {
        const int kind = _fragment->mixKind();
        Mix::setPhase(kind, _input, !Mix::instance().phase(kind, _input));
    });
    refresh();
}

void RouteSourceCard::refresh()
{
    _editable = DataCenter::instance().mixEnabled;
    setCursor(_editable ? Qt::OpenHandCursor : Qt::ArrowCursor);
    _phase->setEnabled(_editable);
    _phase->setInverted(Mix::instance().phase(_fragment->mixKind(), _input));
    if (!_editable)
        _pressedAt.reset();
}

void RouteSourceCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    images::paintStretched(painter, rect(), images::card);
}

void RouteSourceCard::mousePressEvent(QMouseEvent *event)
{
    _press(event->button(), event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void RouteSourceCard::mouseMoveEvent(QMouseEvent *event)
{
    if (_dragsAt(event->buttons(), event->position().toPoint())) {
        _startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void RouteSourceCard::mouseReleaseEvent(QMouseEvent *event)
{
    _pressedAt.reset();
    QWidget::mouseReleaseEvent(event);
}

bool RouteSourceCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _phase)
        return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        _press(mouse->button(), _phase->mapToParent(mouse->position().toPoint()));
    } else if (type == QEvent::MouseMove) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (_dragsAt(mouse->buttons(), _phase->mapToParent(mouse->position().toPoint()))) {
            // The press became a drag: releasing it must not also toggle the phase.
            _phase->setDown(false);
            _startDrag();
            return true;
        }
    } else if (type == QEvent::MouseButtonRelease) {
        _pressedAt.reset();
    }
    return QWidget::eventFilter(watched, event);
}

void RouteSourceCard::_press(Qt::MouseButton button, QPoint position)
{
    if (_editable && button == Qt::LeftButton)
        _pressedAt = position;
}

bool RouteSourceCard::_dragsAt(Qt::MouseButtons buttons, QPoint position)
{
    if (!_pressedAt || !(buttons & Qt::LeftButton) ||
        (position - *_pressedAt).manhattanLength() < QApplication::startDragDistance()) {
        return false;
    }
    _pressedAt.reset();
    return true;
}

void RouteSourceCard::_startDrag()
{
    if (!_editable)
        return;
    auto *data = new QMimeData;
    data->setData(routeMimeType, encodeRouteItem({_fragment->mixKind(), _input}));
    // The drag runs an event loop of its own: whatever closes the page meanwhile takes the
    // drag with this card, and the view is told of the end only while it still exists.
    QPointer<QDrag> drag = new QDrag(this);
    drag->setMimeData(data);
    // A copy of the card moves under the pointer; the card stays where it is.
    const QPixmap picture = grab();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    QPointer<RouteFragment> fragment = _fragment;
    fragment->dragStarted();
    fragment->runDrag(*drag);
    if (drag)
        drag->deleteLater();
    if (fragment)
        fragment->dragEnded();
}

// ---- RouteFragment

RouteFragment::RouteFragment(int mixKind, QWidget *parent)
    : QWidget(parent)
    , _mixKind(mixKind)
{
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *map = new QHBoxLayout;
    map->setSpacing(4);
    auto *labels = new QVBoxLayout;
    labels->addWidget(new MapLabel(QStringLiteral("输出"), this));
    labels->addStretch(1);
    labels->addWidget(new MapLabel(QStringLiteral("输入"), this), 0, Qt::AlignBottom);
    map->addStretch(1);
    map->addLayout(labels);
    for (int output = 0; output < channelCount; ++output) {
        auto *outputColumn = new QVBoxLayout;
        outputColumn->setSpacing(2);
        auto *card = new RouteOutputCard(output, this);
        connect(card, &RouteOutputCard::clicked, this, [this, output] { _selectOutput(output); });
        auto *arrow = new ArrowCheckButton([](bool) {}, this);
        arrow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        // An overfull drop area scrolls rather than squeezing the arrow to
        // its head.
        arrow->setMinimumHeight(minimumArrowHeight);
        auto *area = new RouteDropArea(this, output, this);
        outputColumn->addWidget(card, 0, Qt::AlignHCenter);
        outputColumn->addWidget(arrow, 1, Qt::AlignHCenter);
        outputColumn->addWidget(area, 0, Qt::AlignHCenter);
        map->addStretch(1);
        map->addLayout(outputColumn);
        _outputCards.push_back(card);
        _dropAreas.push_back(area);
    }
    map->addStretch(1);
    column->addLayout(map, 1);

    auto *divider = new QFrame(this);
    divider->setFixedHeight(2);
    divider->setStyleSheet(QStringLiteral("background: black;"));
    column->addWidget(divider);

    auto *sources = new QHBoxLayout;
    sources->setContentsMargins(0, 6, 0, 6);
    sources->addStretch(1);
    for (int input = 0; input < inputCount(); ++input) {
        auto *card = new RouteSourceCard(this, input, this);
        sources->addWidget(card);
        sources->addStretch(1);
        _sourceCards.push_back(card);
    }
    column->addLayout(sources);

    _dragRunner = [](QDrag &drag) { return drag.exec(Qt::CopyAction); };
    auto *watch = new NotifierWatch(this, [this] { rebuild(); });
    watch->watch(Mix::instance())
        .watch(Device::instance(), [] { return std::to_string(DataCenter::instance().mixEnabled); })
        .watch(Volume::instance());
    rebuild();
}

RouteFragment::~RouteFragment() = default;

int RouteFragment::inputCount() const
{
    return quorin::inputCount(_mixKind);
}

void RouteFragment::rebuild()
{
    // Never under a running drag: the dragged card must outlive it.
    if (_dragging) {
        _rebuildAfterDrag = true;
        return;
    }
    _rebuildAfterDrag = false;
    const int selected = DataCenter::instance().currentMixChannel;
    for (int output = 0; output < channelCount; ++output)
        _outputCards.at(static_cast<std::size_t>(output))->setHighlighted(output == selected);
    for (auto *area : _dropAreas)
        area->refresh();
    for (auto *card : _sourceCards)
        card->refresh();
}

void RouteFragment::_selectOutput(int output)
{
    DataCenter::instance().currentMixChannel = output;
    rebuild();
    Volume::notify();
}

void RouteFragment::_setFlags(bool dragging, bool accepting)
{
    if (_dragging == dragging && _accepting == accepting)
        return;
    _dragging = dragging;
    _accepting = accepting;
    for (auto *area : _dropAreas)
        area->update();
}

void RouteFragment::dragStarted()
{
    _setFlags(true, _accepting);
}

void RouteFragment::dragEnded()
{
    _setFlags(false, _accepting);
    if (_rebuildAfterDrag)
        rebuild();
}

void RouteFragment::dragEntered()
{
    _setFlags(_dragging, true);
}

void RouteFragment::dragLeft()
{
    _setFlags(_dragging, false);
}

void RouteFragment::dropped(int input, int output)
{
    if (isInput(_mixKind, input) && isChannel(output) && DataCenter::instance().mixEnabled)
        Mix::setPercentage(_mixKind, input, output, 100);
    _setFlags(_dragging, false);
}

Qt::DropAction RouteFragment::runDrag(QDrag &drag)
{
    return _dragRunner ? _dragRunner(drag) : Qt::IgnoreAction;
}

HighLevelRouteFragment::HighLevelRouteFragment(QWidget *parent)
    : RouteFragment(MIX_HIGH, parent)
{}

LowLevelRouteFragment::LowLevelRouteFragment(QWidget *parent)
    : RouteFragment(MIX_LOW, parent)
{}

DigitRouteFragment::DigitRouteFragment(QWidget *parent)
    : RouteFragment(MIX_DIGITAL, parent)
{}

} // namespace quorin

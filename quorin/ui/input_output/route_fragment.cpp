/*
 * Builds the routing view of one mix kind, a column of card, arrow and drop area per output above
 * a row of source cards, and is the host those widgets report a drag to. A source card calls
 * dragStarted(), runDrag() and dragEnded() in that order; meanwhile the drop areas call
 * dragEntered(), dragLeft() or dropped(), and the last of these writes the routing to Mix. Changes
 * in the watched models lead to rebuild(), which refreshes the existing widgets but is put off
 * while a drag is running.
 */
#include "quorin/ui/input_output/route_fragment.h"

#include "quorin/core/models/device.h"
#include "quorin/core/models/mix.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/controls/arrow_check_button.h"
#include "quorin/ui/controls/images.h"
#include "quorin/ui/input_output/route_cards.h"
#include "quorin/ui/input_output/route_drop_area.h"
#include "quorin/ui/input_output/route_source_card.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/notifier_watch.h"

#include <QCoreApplication>
#include <QDrag>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorin {

namespace {

// The shortest an output's arrow gets: a shaft under its head.
constexpr int minimumArrowHeight = 80;

// A white label on the button image, for the label column of the map; `source` is its text
// before translation, marked in the context of RouteFragment.
class MapLabel : public QWidget {
public:
    MapLabel(const char *source, QWidget *parent)
        : QWidget(parent)
        , _source(source)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        _label = route_look::whiteLabel(QString(), 16, this);
        layout->addWidget(_label);
        setFixedSize(60, 25);
        _retranslate();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        images::paintStretched(painter, rect(), images::button);
    }

    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            _retranslate();
        QWidget::changeEvent(event);
    }

private:
    // Looks the text up from the untranslated source each time, so it works again after every
    // language change. The context must equal the one in the QT_TRANSLATE_NOOP marks below.
    void _retranslate()
    {
        _label->setText(QCoreApplication::translate("quorin::RouteFragment", _source));
    }

    // Only the pointer is kept, so the text has to outlive the label, as a string literal does.
    const char *_source;
    QLabel *_label = nullptr;
};

} // namespace

RouteFragment::RouteFragment(int mixKind, QWidget *parent)
    : RouteDragHost(parent)
    , _mixKind(mixKind)
{
    // Without this attribute a QWidget subclass does not paint a background set by a style sheet.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *map = new QHBoxLayout;
    map->setSpacing(4);
    auto *labels = new QVBoxLayout;
    labels->addWidget(new MapLabel(QT_TRANSLATE_NOOP("quorin::RouteFragment", "输出"), this));
    labels->addStretch(1);
    labels->addWidget(new MapLabel(QT_TRANSLATE_NOOP("quorin::RouteFragment", "输入"), this), 0,
                      Qt::AlignBottom);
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
        // The area's constructor already calls refresh(), which asks this object for mixKind() and
        // inputCount(). That works here because _mixKind is set in the initialiser list and
        // virtual calls reach this class's versions during its constructor.
        auto *area = new RouteDropArea(this, output, this);
        outputColumn->addWidget(card, 0, Qt::AlignHCenter);
        // Only the arrow has a stretch factor, so it takes the spare height while card and area go
        // by their size hints.
        outputColumn->addWidget(arrow, 1, Qt::AlignHCenter);
        outputColumn->addWidget(area, 0, Qt::AlignHCenter);
        map->addStretch(1);
        map->addLayout(outputColumn);
        // Filled in channel order: an output's number is also its index in both vectors, which
        // outputCard() and dropArea() rely on.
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

    // exec() returns only when the drag is over, and dragEnded() depends on that: a replacement
    // runner has to block in the same way.
    _dragRunner = [](QDrag &drag) { return drag.exec(Qt::CopyAction); };
    auto *watch = new NotifierWatch(this, [this] { rebuild(); });
    watch->watch(Mix::instance())
        .watch(Device::instance(), [] { return std::to_string(DataCenter::instance().mixEnabled); })
        .watch(Selection::instance());
    rebuild();
}

RouteFragment::~RouteFragment() = default;

// The qualified name reaches the free function; a plain inputCount would find this member instead.
int RouteFragment::inputCount() const
{
    return quorin::inputCount(_mixKind);
}

void RouteFragment::rebuild()
{
    // Never under a running drag: the dragged card must outlive it.
    if (_dragging) {
        // However many changes arrive during a drag, they end in a single rebuild from
        // dragEnded().
        _rebuildAfterDrag = true;
        return;
    }
    _rebuildAfterDrag = false;
    const int selected = DataCenter::currentMixChannel();
    for (int output = 0; output < channelCount; ++output)
        _outputCards.at(static_cast<std::size_t>(output))->setHighlighted(output == selected);
    for (auto *area : _dropAreas)
        area->refresh();
    for (auto *card : _sourceCards)
        card->refresh();
}

void RouteFragment::_selectOutput(int output)
{
    Selection::instance().setMixChannel(output);
    rebuild();
    // The other two views highlight the same output.
    Selection::notify();
}

// Callers pass the current value for the flag they leave alone. A change repaints all areas, not
// just the one under the pointer, since their borders depend on flags of the whole view.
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
    // The dragging flag must fall first, or rebuild() would postpone itself again.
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

// Checks mixEnabled again because it may have been switched off since the drag began. A valid drop
// sets the full share whatever was there before, so an input at 40 percent goes to 100. The
// accepting flag is cleared even when nothing is written.
void RouteFragment::dropped(int input, int output)
{
    if (isInput(_mixKind, input) && isChannel(output) && DataCenter::instance().mixEnabled)
        Mix::setPercentage(_mixKind, input, output, 100);
    _setFlags(_dragging, false);
}

// An empty runner counts as an ignored drag; calling it would throw.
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

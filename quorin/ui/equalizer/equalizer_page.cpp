#include "quorin/ui/equalizer/equalizer_page.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/protocol/message/equalizer_gain_message.h"
#include "quorin/core/session/measurements.h"
#include "quorin/core/session/panel_settings.h"
#include "quorin/core/session/sum_groups.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/value_ranges.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/control_style.h"
#include "quorin/ui/controls/digit_field.h"
#include "quorin/ui/controls/stepping.h"
#include "quorin/ui/controls/wheel_focus.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/acoustic_sum_panel.h"
#include "quorin/ui/equalizer/panels/auto_eq_panel.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
#include "quorin/ui/equalizer/two_part_bar.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/modal_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/style.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorin {

namespace bus = broadcast_receiver;

namespace {

// 36 band columns of 32 pixels, 2 apart, take 1222 of the 1240 pixels a
// 1280-pixel window leaves the band rows: all of them show without scrolling.
constexpr int bandColumnSpacing = 2;

QLabel *makeLabel(const QString &text, int pixelSize, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(style::font(pixelSize));
    style::setTextColors(label, style::text, style::disabledText);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Brings the response model in line with the store at once, so that the
// curve shows a change in the same turn as the boxes; only the filters
// whose values changed are recomputed.
void redrawResponse()
{
    EqualizerResponse::instance().followStore();
}

// The output an edit on the page is made on: the selected one (named first in the history).
StepLabel editOfSelected()
{
    return {.name = {}, .editedOutput = EqualizerPage::channels().front(), .arguments = {}};
}

// A change to a band of the selected output, then its linked partner brought
// in line and the graph redrawn: one step of the edit history.
template<typename Change>
void changeBand(Change change)
{
    History::Step step(editOfSelected());
    change();
    Equalizer::linkedSend();
    redrawResponse();
}

// Whether the two outputs of the pair of `channel` have the same settings in what a link
// shares: the bands and the crossover (volume and mute stay each output's own).
bool pairInLine(int channel)
{
    const auto &mode = DataCenter::instance().activeMode;
    const auto c = static_cast<std::size_t>(channel);
    const auto p = static_cast<std::size_t>(partnerOf(channel));
    return mode.equalizers[c] == mode.equalizers[p] && mode.crossOvers[c] == mode.crossOvers[p];
}

QString copyName(int from, int to)
{
    return channelNames[static_cast<std::size_t>(from)] + " → " +
           channelNames[static_cast<std::size_t>(to)];
}

// Makes output `to` the same as output `from` in what a link shares, sending what changed:
// one step of the history, named for the copy ("联动 FL → FR").
void copyOutput(int from, int to)
{
    History::Step step({.name = QT_TRANSLATE_NOOP("History", "联动 %1"),
                        .editedOutput = -1,
                        .arguments = {copyName(from, to).toStdString()}});
    const auto &mode = DataCenter::instance().activeMode;
    const BandList bands = mode.equalizers[static_cast<std::size_t>(from)];
    Equalizer::setBands(to, bands);
    const CrossOverModel crossOver = mode.crossOvers[static_cast<std::size_t>(from)];
    if (mode.crossOvers[static_cast<std::size_t>(to)] != crossOver)
        CrossOver::set(to, crossOver);
}

} // namespace

// --- page ---------------------------------------------------------------

std::vector<int> EqualizerPage::channels()
{
    const auto &store = DataCenter::instance();
    const int channel = std::clamp(DataCenter::currentEqualizerChannel(), 0, channelCount - 1);
    if (store.linkEnabled || DataCenter::isEqualizerLinked())
        return {channel, partnerOf(channel)};
    return {channel};
}

void EqualizerPage::applyDrag(int band, double gain, std::int64_t frequency, bool final)
{
    if (!isBand(band) || !std::isfinite(gain))
        return;
    const double stepped = ranges::gain.clamp(snapToStep(gain, ranges::gain.step));
    const auto limited =
        static_cast<std::int64_t>(ranges::frequency.clamp(static_cast<double>(frequency)));
    const auto targets = channels();
    Equalizer::setGain(targets, band, stepped, final);
    Equalizer::setFrequency(targets, band, limited, final);
    // Bringing a linked partner in line sends its bands; during a drag
    // nothing may reach the amplifier, so that waits for the release.
    if (final)
        Equalizer::linkedSend();
    redrawResponse();
}

EqualizerPage::EqualizerPage(QWidget *parent)
    : QWidget(parent)
{
    // The page starts the session's measurements, groups and panel settings afresh, as the
    // program starts: it is made once, with the window.
    Measurements::instance().reset();
    SumGroups::instance().reset();
    PanelSettings::instance().reset();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addWidget(_buildStrip());
    _curve = new EqualizerCurve([](int band, double gain, std::int64_t frequency,
                                   bool final) { applyDrag(band, gain, frequency, final); },
                                this);
    _curve->setObjectName(QStringLiteral("equalizerCurve"));
    layout->addWidget(_curve, 1);
    auto *bands = _buildBands();
    layout->addWidget(bands);
    layout->addWidget(_buildCrossOver());
    // The automatic equalizer takes the place of the band rows while it is open.
    _autoEq = new AutoEqPanel(_curve, _fileBar, &EqualizerPage::channels, bands, this);
    layout->insertWidget(layout->indexOf(bands) + 1, _autoEq);
    // So does the sum of outputs; one panel at a time.
    _sum = new AcousticSumPanel(_curve, bands, this);
    layout->insertWidget(layout->indexOf(bands) + 1, _sum);
    _placeGraphTools();
    _fileBar->setAutoEqAction([this] {
        _sum->close();
        _autoEq->open();
    });
    _sum->setOnOpen([this] { _autoEq->cancel(); });
    _curve->setOnLegendClicked([this](int channel) { _selectChannel(channel); });
    _watchStore();
    _retranslate();
    _refreshStrip();
    _refreshVolumes();
    _refreshMutes();
    _refreshBands();
    _refreshCrossOver();
}

EqualizerPage::~EqualizerPage()
{
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicDataUpdated);
}

void EqualizerPage::_placeGraphTools()
{
    // The graph's own switches sit in its top margin, left of the legend, above the +10 dB
    // line and its markers.
    auto *graphTools = new QWidget(_curve);
    auto *toolRow = new QHBoxLayout(graphTools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(6);
    for (QWidget *tool : {static_cast<QWidget *>(_sum->overlaySwitch()), _sum->openButton()}) {
        tool->setFixedHeight(24);
        toolRow->addWidget(tool);
    }
    // As wide as the switches' texts, also after a change of language.
    toolRow->setSizeConstraint(QLayout::SetFixedSize);
    graphTools->adjustSize();
    graphTools->move(30, 0);
}

void EqualizerPage::_watchStore()
{
    auto *stripWatch = new NotifierWatch(this, [this] { _refreshVolumes(); });
    stripWatch->watch(Volume::instance());
    auto *muteWatch = new NotifierWatch(this, [this] { _refreshMutes(); });
    muteWatch->watch(Mute::instance()).watch(Solo::instance());
    auto *bandWatch = new NotifierWatch(this, [this] { _refreshBands(); });
    bandWatch->watch(Equalizer::instance()).watch(Selection::instance());
    auto *crossOverWatch = new NotifierWatch(this, [this] { _refreshCrossOver(); });
    crossOverWatch->watch(CrossOver::instance()).watch(Selection::instance());

    QPointer<EqualizerPage> self(this);
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicDataUpdated, [self](int) {
        if (!self)
            return;
        self->_refreshStrip();
        self->_curve->rebuild();
        self->_sum->settingsChanged();
    });
}

QWidget *EqualizerPage::_buildBands()
{
    auto *scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(bandColumnSpacing);
    grid->setVerticalSpacing(2);
    for (int band = 0; band < bandCount; ++band) {
        const auto place = [&](std::array<EqualizerBox *, 36> &boxes, int row, const char *name,
                               EqualizerBox *box) {
            box->field()->setObjectName(QString::fromLatin1(name).arg(band));
            boxes[band] = box;
            grid->addWidget(box, row, band);
        };
        place(_gainBoxes, 0, "gain-%1",
              new EqualizerBox(
                  EqualizerBoxKind::gain(), 0, true,
                  [band](double gain) {
                      changeBand([&] { Equalizer::setGain(channels(), band, gain); });
                  },
                  content));
        place(_frequencyBoxes, 1, "frequency-%1",
              new EqualizerBox(
                  EqualizerBoxKind::frequency(), ranges::frequency.minimum, true,
                  [band](double value) {
                      changeBand(
                          [&] { Equalizer::setFrequency(channels(), band, std::llround(value)); });
                  },
                  content));
        place(_qValueBoxes, 2, "q-%1",
              new EqualizerBox(
                  EqualizerBoxKind::qValue(), 1, true,
                  [band](double q) {
                      changeBand([&] { Equalizer::setQValue(channels(), band, q); });
                  },
                  content));
    }
    scroll->setWidget(content);
    darkenScrollBar(scroll->horizontalScrollBar());
    scroll->setFixedHeight(content->sizeHint().height() +
                           scroll->horizontalScrollBar()->sizeHint().height() + 2);
    return scroll;
}

QWidget *EqualizerPage::_buildFilterGroup(const char *title, bool high)
{
    auto *group = new QWidget(this);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto label = [this, group, row](const char *text, int pixelSize) {
        auto *shown = makeLabel({}, pixelSize, group);
        _labels.emplace_back(shown, text);
        row->addWidget(shown);
    };
    label(title, 14);
    label(QT_TR_NOOP("频率"), 13);
    auto *box = new EqualizerBox(
        EqualizerBoxKind::filter(), high ? ranges::frequency.minimum : ranges::frequency.maximum,
        true,
        [high](double value) {
            History::Step step(editOfSelected());
            const auto frequency = static_cast<std::int64_t>(std::llround(value));
            if (high)
                CrossOver::setHighFrequency(channels(), frequency);
            else
                CrossOver::setLowFrequency(channels(), frequency);
            redrawResponse();
        },
        group);
    box->field()->setObjectName(high ? QStringLiteral("high-pass") : QStringLiteral("low-pass"));
    row->addWidget(box);
    label(QT_TR_NOOP("斜率"), 13);
    auto *slope = new QComboBox(group);
    wheelOnlyWhenFocused(slope);
    slope->setObjectName(high ? QStringLiteral("high-slope") : QStringLiteral("low-slope"));
    for (std::int64_t value : crossOverSlopes)
        slope->addItem(QStringLiteral("%1dB").arg(value), QVariant::fromValue<qlonglong>(value));
    // Only a choice of the user reports; refreshing the selection does not.
    connect(slope, &QComboBox::activated, this, [high](int index) {
        if (index < 0 || index >= static_cast<int>(crossOverSlopes.size()))
            return;
        const std::int64_t value = crossOverSlopes[static_cast<std::size_t>(index)];
        History::Step step(editOfSelected());
        if (high)
            CrossOver::setHighSlope(channels(), value);
        else
            CrossOver::setLowSlope(channels(), value);
        redrawResponse();
    });
    row->addWidget(slope);
    if (high) {
        _highPassBox = box;
        _highSlope = slope;
    } else {
        _lowPassBox = box;
        _lowSlope = slope;
    }
    return group;
}

QWidget *EqualizerPage::_buildCrossOver()
{
    auto *filters = new QWidget(this);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(40);
    row->addWidget(_buildFilterGroup(QT_TR_NOOP("高通滤波器"), true));
    row->addWidget(_buildFilterGroup(QT_TR_NOOP("低通滤波器"), false));
    row->addStretch();
    _fileBar = new TuningFileBar(_curve, &EqualizerPage::channels, this);
    return new TwoPartBar(filters, _fileBar, this);
}

void EqualizerPage::_selectChannel(int channel)
{
    if (!isChannel(channel))
        return;
    auto &store = DataCenter::instance();
    Selection::instance().setEqualizerChannel(channel);
    // The link carried over to a pair whose outputs differ would copy one over the other at
    // the first edit: ask first, as the link button does.
    const bool ask = DataCenter::isEqualizerLinked() && !store.linkEnabled && !pairInLine(channel);
    if (ask)
        Selection::instance().setEqualizerLinked(false);
    _refreshStrip();
    redrawResponse();
    Selection::notify();
    if (ask)
        _linkPair();
}

void EqualizerPage::_toggleLink()
{
    auto &store = DataCenter::instance();
    const bool shown = store.linkEnabled || DataCenter::isEqualizerLinked();
    if (!shown) {
        _linkPair();
        return;
    }
    Selection::instance().setEqualizerLinked(false);
    _refreshAll();
}

void EqualizerPage::_linkPair()
{
    const int channel = std::clamp(DataCenter::currentEqualizerChannel(), 0, channelCount - 1);
    if (pairInLine(channel)) {
        Selection::instance().setEqualizerLinked(true);
        _refreshAll();
        return;
    }
    // Linked, every edit makes the two outputs the same: which one is kept is the user's
    // choice, and the copy is sent at once.
    const int left = channel / 2 * 2;
    const int right = left + 1;
    const QString &leftName = channelNames[static_cast<std::size_t>(left)];
    const QString &rightName = channelNames[static_cast<std::size_t>(right)];
    auto *question = new MessageDialog(
        ModalDialog::hostOf(this),
        tr("%1 和 %2 的均衡、分频设置不同。\n联动后两边相同：要把哪一边复制到另一边？")
            .arg(leftName, rightName),
        {copyName(left, right), copyName(right, left), tr("取消")}, QSize(400, 150));
    question->setObjectName("linkQuestion");
    QPointer<EqualizerPage> self(this);
    question->open([self, left, right](ModalDialog::Result result) {
        // Cancelled or dismissed: the pair stays unlinked and unchanged.
        if (!self || (result != 0 && result != 1))
            return;
        const bool leftKept = result == 0;
        copyOutput(leftKept ? left : right, leftKept ? right : left);
        Selection::instance().setEqualizerLinked(true);
        self->_refreshAll();
        redrawResponse();
    });
}

void EqualizerPage::_unlinkPairThatDiffers()
{
    auto &store = DataCenter::instance();
    // The pair came to differ without an edit on the page (undoing the link's copy, another
    // mode, a load): linked, the next edit would copy one output over the other unasked.
    if (DataCenter::isEqualizerLinked() && !store.linkEnabled &&
        !pairInLine(std::clamp(DataCenter::currentEqualizerChannel(), 0, channelCount - 1))) {
        Selection::instance().setEqualizerLinked(false);
    }
    // Another view of the page may have taken the link off first.
    if (_link->isChecked() != (store.linkEnabled || DataCenter::isEqualizerLinked()))
        _refreshStrip();
}

void EqualizerPage::_refreshAll()
{
    // Like every rebuild of the page, this replaces text half typed in a box.
    _refreshStrip();
    _refreshVolumes();
    _refreshBands();
    _refreshCrossOver();
}

void EqualizerPage::_openReset()
{
    auto *dialog = new ModalDialog(ModalDialog::hostOf(this), QSize(300, 100));
    dialog->addTitle(tr("确定复位？"));
    auto *buttons = new QHBoxLayout;
    QPointer<ModalDialog> guard(dialog);
    buttons->addWidget(makeClickButton(
        tr("取消"),
        [guard] {
            if (guard)
                guard->done(0);
        },
        dialog->panel()));
    buttons->addWidget(makeClickButton(
        tr("确定"),
        [guard] {
            auto &store = DataCenter::instance();
            QStringList names;
            for (int channel : channels())
                names << channelNames[static_cast<std::size_t>(channel)];
            History::Step step({.name = QT_TRANSLATE_NOOP("History", "复位 %1"),
                                .editedOutput = -1,
                                .arguments = {names.join('/').toStdString()}});
            for (int channel : channels()) {
                for (auto &band : store.activeMode.equalizers[channel]) {
                    band.gain = 0;
                    band.active = 0;
                }
                EqualizerGainMessage(channel).send();
            }
            Equalizer::notify();
            redrawResponse();
            if (guard)
                guard->done(1);
        },
        dialog->panel()));
    dialog->content()->addLayout(buttons);
    dialog->open();
}

void EqualizerPage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void EqualizerPage::_retranslate()
{
    const auto setButtonText = [](QAbstractButton *button, const QString &text) {
        button->setText(text);
        button->setAccessibleName(text);
    };
    setButtonText(_link, tr("联动"));
    setButtonText(_volumeButton, tr("音量"));
    setButtonText(_resetButton, tr("复位"));
    for (int channel = 0; channel < channelCount; ++channel) {
        const QString &name = channelNames[static_cast<std::size_t>(channel)];
        _mutes[channel]->setAccessibleName(tr("静音 %1").arg(name));
        auto *solo = _solos[channel];
        solo->setText(tr("独听"));
        solo->setAccessibleName(tr("独听 %1").arg(name));
        // In the smallest window the strip is crowded: the toggle gives up its padding, not
        // its text.
        solo->setMinimumWidth(solo->fontMetrics().horizontalAdvance(solo->text()) + 8);
    }
    for (const auto &[label, text] : _labels)
        label->setText(tr(text));
}

void EqualizerPage::_refreshBands()
{
    _unlinkPairThatDiffers();
    const int channel = channels().front();
    const auto &equalizer = Equalizer::instance();
    for (int band = 0; band < bandCount; ++band) {
        const bool enabled = Equalizer::isEnabled(band);
        _gainBoxes[band]->setValue(equalizer.gain(channel, band));
        _frequencyBoxes[band]->setValue(static_cast<double>(equalizer.frequency(channel, band)));
        _qValueBoxes[band]->setValue(equalizer.qValue(channel, band));
        _gainBoxes[band]->setBoxEnabled(enabled);
        _frequencyBoxes[band]->setBoxEnabled(enabled);
        _qValueBoxes[band]->setBoxEnabled(enabled);
    }
}

void EqualizerPage::_refreshCrossOver()
{
    _unlinkPairThatDiffers();
    const int channel = channels().front();
    const auto &crossOver = CrossOver::instance();
    _highPassBox->setValue(static_cast<double>(crossOver.highFrequency(channel)));
    _lowPassBox->setValue(static_cast<double>(crossOver.lowFrequency(channel)));
    const auto show = [](QComboBox *box, std::int64_t slope) {
        const QSignalBlocker blocker(box);
        // A slope the drop-down does not offer shows as no selection.
        box->setCurrentIndex(slopeOrder(slope));
    };
    show(_highSlope, crossOver.highSlope(channel));
    show(_lowSlope, crossOver.lowSlope(channel));
}

} // namespace quorin

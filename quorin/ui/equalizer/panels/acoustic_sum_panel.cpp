/*
 * Draws the outputs' predicted responses and the complex sum of a chosen group on the equalizer
 * graph, and proposes delays and polarities for a fuller sum. Changes in the stores arrive at
 * settingsChanged() or _measurementsChanged(), which drop a search or proposal that no longer fits
 * and call _refresh(), which builds the overlay anew. align() copies settings and responses into a
 * Job and a request, the search runs in the background, _finished() keeps the result as a
 * Proposal, and apply() writes it to the stores. A Job is compared with the current state before
 * its result is shown or applied.
 */
#include "quorin/ui/equalizer/panels/acoustic_sum_panel.h"

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/session/measurements.h"
#include "quorin/core/session/panel_settings.h"
#include "quorin/core/session/sum_groups.h"
#include "quorin/core/store/value_ranges.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/panel_texts.h"
#include "quorin/ui/shared/background_run.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/number_field.h"
#include "quorin/ui/shared/style.h"
#include "quorin/ui/shared/toast.h"
#include "quorin/ui/shared/user_settings.h"

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quorin {
namespace {

// Stands for a level that is not known and for a mean over no points. It is unequal even to
// itself, so it has to be tested with std::isnan() or std::isfinite().
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Delays are kept as whole steps whose size is in milliseconds, hence the 1e-3. The times shown
// and the phase shifts of _proposedSum() both use this factor, so text and curve agree.
constexpr double secondsPerDelayStep = ranges::delay.step * 1e-3;

// One colour per output, left and right of a pair in neighbouring hues.
const std::array<QColor, channelCount> outputColors{
    QColor(0x4F, 0xC3, 0xF7), QColor(0x29, 0x79, 0xFF), QColor(0x81, 0xC7, 0x84),
    QColor(0x2E, 0xAD, 0x5B), QColor(0xFF, 0xD5, 0x4F), QColor(0xFF, 0x98, 0x00),
    QColor(0xCE, 0x93, 0xD8), QColor(0xAB, 0x47, 0xBC), QColor(0xF4, 0x8F, 0xB1),
    QColor(0xE5, 0x39, 0x35), QColor(0x80, 0xDE, 0xEA), QColor(0xBC, 0xAA, 0xA4)};

// NaN is shown as ∞ just as an infinite value is, so a loss without any measured point in the
// range also reads ∞.
QString decibels(double value)
{
    return std::isfinite(value) ? QString::number(value, 'f', 1) : QStringLiteral("∞");
}

// The factor gives seconds and 1e3 brings them back to milliseconds: with a step of 0.01 ms, 250
// steps read "2.50".
QString milliseconds(std::int64_t steps)
{
    return QString::number(static_cast<double>(steps) * secondsPerDelayStep * 1e3, 'f', 2);
}

// Levels in dB, index for index with the response. A value that is not finite stays NaN; a
// magnitude of 0 becomes minus infinity, and one of 0.5 about -6.02 dB.
std::vector<double> levelsOf(const acoustic::Response &response)
{
    std::vector<double> levels(response.size(), nan);
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double magnitude = std::abs(response[i]);
        if (std::isfinite(magnitude))
            levels[i] = 20 * std::log10(magnitude);
    }
    return levels;
}

// The mean of the finite values of `loss` between low and high Hz.
double meanOver(const std::vector<double> &loss, std::pair<double, double> range)
{
    // Loss i belongs to grid frequency i, so `loss` has to be on the autoeq grid; values beyond
    // the shorter of the two are left out.
    const auto &frequencies = autoeq::gridFrequencies();
    double total = 0;
    int count = 0;
    for (std::size_t i = 0; i < loss.size() && i < frequencies.size(); ++i) {
        // Both ends of the range count. Only NaN is skipped: an infinite loss is added and makes
        // the mean infinite. With losses 2, NaN and 4 in the range the mean is 6 / 2 = 3.
        if (frequencies[i] < range.first || frequencies[i] > range.second || std::isnan(loss[i]))
            continue;
        total += loss[i];
        ++count;
    }
    return count > 0 ? total / count : nan;
}

const QString overlayKey = QStringLiteral("curve/allOutputs");

// Whether every output was on the graph last time. The settings keep a switch as "true" or
// "false" (a bool where the store has types); anything else, an edited or damaged file, is off
// rather than read as on.
bool overlayWasShown()
{
    const QVariant kept = settings::value(overlayKey, false);
    if (kept.typeId() == QMetaType::Bool)
        return kept.toBool();
    // QVariant::toBool() would take nearly any other text for true, so the string is compared
    // exactly.
    return kept.toString() == QLatin1String("true");
}

// An end of the alignment range as typed: empty for the crossover region's.
QString typedEnd(const std::optional<double> &end)
{
    // QString::number() writes six significant digits by default: 1234.567 appears in the field as
    // 1234.57.
    return end ? QString::number(*end) : QString();
}

} // namespace

// Builds the rows first, since the refresh at the end writes to their labels, fields and buttons.
// The overlay switch and the open button get `parent` as their parent, not the panel, so that they
// stay visible while the panel is hidden.
AcousticSumPanel::AcousticSumPanel(EqualizerCurve *curve, QWidget *replaced, QWidget *parent)
    : QWidget(parent)
    , _curve(curve)
    , _replaced(replaced)
{
    setObjectName(QStringLiteral("acousticSumPanel"));
    _overlaySwitch = new CheckButton(
        {}, [this](bool on) { setOverlayShown(on); }, false, true, parent);
    _texts.button(_overlaySwitch, QT_TR_NOOP("全部输出"));
    _openButton = _button(
        QT_TR_NOOP("合成…"), [this] { open(); }, parent);

    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    rows->addWidget(_buildGroupRow());
    rows->addWidget(_buildRangeRow());
    rows->addWidget(_buildActionRow());

    _measurementsListener =
        Measurements::instance().addListener([this] { _measurementsChanged(); });
    auto *watch = new NotifierWatch(this, [this] { settingsChanged(); });
    watch->watch(Equalizer::instance())
        .watch(CrossOver::instance())
        .watch(Volume::instance())
        .watch(Delay::instance())
        .watch(Phase::instance())
        .watch(Selection::instance())
        .watch(SumGroups::instance())
        .watch(PanelSettings::instance());
    // Known before the first settingsChanged(), which would otherwise take the current output for
    // a newly selected one.
    _selected = DataCenter::currentEqualizerChannel();
    // Every output on the graph, if it was last time.
    auto sum = PanelSettings::instance().sum();
    sum.allOutputs = overlayWasShown();
    PanelSettings::instance().setSum(sum);
    _overlaySwitch->setChecked(sum.allOutputs);
    _low->setText(typedEnd(sum.lowHz));
    _high->setText(typedEnd(sum.highHz));
    // Measurements loaded before the panel was made.
    _responses.measurementsChanged(Measurements::instance());
    // An explicit hide() keeps the panel closed when its parent is shown, and _refresh() reads
    // isHidden() to tell whether the panel is open.
    hide();
    _retranslate();
}

// An alignment still running goes on in the pool with its own copy of what it needs; its
// result reaches no one (the watcher went with the panel).
AcousticSumPanel::~AcousticSumPanel()
{
    // The listener captured `this` and Measurements is shared by the program, so leaving it
    // registered would let a later change call into a destroyed panel.
    Measurements::instance().removeListener(_measurementsListener);
}

// The selection is handled first because it can bring back another group, against which the job is
// then checked. A running search takes precedence over a proposal, as an earlier proposal may
// still be kept while a new search runs.
void AcousticSumPanel::settingsChanged()
{
    if (_selected != DataCenter::currentEqualizerChannel())
        _selectionChanged();
    // A search or a proposal for other settings than the outputs have now is of no use.
    const Job *job = _running ? &*_running : _proposal ? &_proposal->job : nullptr;
    // `job` points into _running or _proposal and dangles once they are reset below, so it must
    // not be used after this block.
    if (job != nullptr && !_stillCurrent(*job)) {
        _stopRunning();
        _dropProposal();
    }
    _refresh();
}

void AcousticSumPanel::setOverlayShown(bool shown)
{
    _overlaySwitch->setChecked(shown);
    auto sum = PanelSettings::instance().sum();
    sum.allOutputs = shown;
    PanelSettings::instance().setSum(sum);
    // PanelSettings holds the switch for the session; this entry is what overlayWasShown() reads
    // when a panel is next made.
    settings::setValue(overlayKey, shown);
    _refresh();
}

bool AcousticSumPanel::overlayShown() const
{
    return PanelSettings::instance().sum().allOutputs;
}

// An empty field clears its end and a number replaces it, while other text leaves the end as it
// was. With "500" and "abc", the low end becomes 500 and the high end keeps its value. Limits and
// order are not checked here but in _typedRange().
void AcousticSumPanel::_keepTypedRange()
{
    auto sum = PanelSettings::instance().sum();
    for (const auto &[field, end] : {std::pair{_low, &sum.lowHz}, std::pair{_high, &sum.highHz}}) {
        const auto typed = readTypedNumber(field->text());
        if (typed.kind == TypedNumber::Kind::Empty)
            end->reset();
        else if (typed.kind == TypedNumber::Kind::Number)
            *end = typed.value;
    }
    // Written only when an end differs, since PanelSettings is watched and a write may come back
    // as settingsChanged().
    if (sum != PanelSettings::instance().sum())
        PanelSettings::instance().setSum(sum);
}

void AcousticSumPanel::open()
{
    if (_onOpen)
        _onOpen();
    // A negative index means no group is shown yet, so the panel opens with one holding the
    // selected output.
    if (SumGroups::instance().shownIndex() < 0)
        newGroup();
    if (_replaced != nullptr)
        _replaced->hide();
    // Shown before the refresh: _refresh() draws the group only if the panel is not hidden.
    show();
    _refresh();
}

// The panel is hidden before the last refresh, which then takes the group and its sum off the
// graph, or leaves just the plain lines if all outputs are switched on.
void AcousticSumPanel::close()
{
    _stopRunning();
    _dropProposal();
    hide();
    if (_replaced != nullptr)
        _replaced->show();
    _refresh();
}

void AcousticSumPanel::newGroup()
{
    // It starts with the selected output, which leaves the group it was in.
    SumGroups::instance().newGroup(
        std::clamp(DataCenter::currentEqualizerChannel(), 0, channelCount - 1));
    _stopRunning();
    _dropProposal();
    _refresh();
}

std::vector<int> AcousticSumPanel::group() const
{
    return SumGroups::instance().shown();
}

// The group in SumGroups changes first, so the refresh at the end sets the tick boxes from the
// group as it now is.
void AcousticSumPanel::setMember(int channel, bool member)
{
    if (!isChannel(channel))
        return;
    SumGroups::instance().setMember(channel, member);
    _stopRunning();
    _dropProposal();
    _refresh();
}

void AcousticSumPanel::_selectionChanged()
{
    _selected = DataCenter::currentEqualizerChannel();
    // Selecting an output of a group brings that group back; any other keeps the one shown.
    if (SumGroups::instance().showGroupOf(_selected)) {
        _stopRunning();
        _dropProposal();
    }
}

// The reference leads into _responses; the callers convert or copy it at once rather than hold it
// over a change.
const acoustic::Response &AcousticSumPanel::_responseOf(int channel)
{
    return _responses.responseOf(DataCenter::instance(), channel);
}

// The responses are told first so that the refresh reads the new measurements. Unlike
// settingsChanged(), this drops a search or proposal without comparing its job.
void AcousticSumPanel::_measurementsChanged()
{
    _responses.measurementsChanged(Measurements::instance());
    const Job *job = _running ? &*_running : _proposal ? &_proposal->job : nullptr;
    if (job != nullptr) {
        _stopRunning();
        _dropProposal();
    }
    _refresh();
}

bool AcousticSumPanel::phaseEstimated() const
{
    return _responses.phaseEstimated(group());
}

std::pair<double, double> AcousticSumPanel::_defaultRange() const
{
    return acoustic::crossoverRegion(DataCenter::instance(), group());
}

// Starts from the group's default range and overwrites the ends that were typed. With a default of
// 1000–4000, an empty low field and "3000" in the high one give 1000–3000, while a low end of 5000
// alone is refused because it lies above 4000. `problem` must not be null and is written only on
// failure.
std::optional<std::pair<double, double>> AcousticSumPanel::_typedRange(QString *problem) const
{
    auto range = _defaultRange();
    const auto read = [problem](const QLineEdit *field, double &value) {
        const auto typed = readTypedNumber(field->text());
        if (typed.kind == TypedNumber::Kind::Empty)
            return true;
        if (typed.kind != TypedNumber::Kind::Number) {
            *problem = tr("“%1” 不是数字").arg(field->accessibleName());
            return false;
        }
        value = typed.value;
        return true;
    };
    // The low field is read first; if it fails, the high one is not read and the message names the
    // low one.
    if (!read(_low, range.first) || !read(_high, range.second))
        return std::nullopt;
    if (range.first < ranges::frequency.minimum || range.second > ranges::frequency.maximum ||
        range.first >= range.second) {
        *problem = tr("对齐范围应在 20–20000 Hz 之间，下限低于上限");
        return std::nullopt;
    }
    return range;
}

QString AcousticSumPanel::lossText() const
{
    return _loss->text();
}

QString AcousticSumPanel::resultText() const
{
    return _status->text();
}

// Rebuilds ticks, hints, loss and overlay from the stores, so it can be called after any change.
// All outputs are drawn if the overlay is on, otherwise the group of an open panel. The sum
// depends only on the panel being open with two or more members, so it is drawn over all outputs
// too.
void AcousticSumPanel::_refresh()
{
    const auto members = group();
    const auto region = _defaultRange();
    _refreshMembers(members, region);

    // Open, whether or not its tab is shown now: a change made on another tab (an undo, a
    // language switch) must not take the sum off the graph it comes back to.
    const bool panelOpen = !isHidden();
    const bool summing = panelOpen && members.size() >= 2;
    _estimated->setVisible(summing && phaseEstimated());
    const int selected = DataCenter::currentEqualizerChannel();
    std::vector<int> shown;
    if (overlayShown()) {
        for (int channel = 0; channel < channelCount; ++channel)
            shown.push_back(channel);
    } else if (panelOpen) {
        shown = members;
        // An output selected outside the group shown is drawn with it, strong as the selected
        // one always is, so that its markers are never seen over another output's lines
        // alone; the legend names every line.
        if (!members.empty() && std::find(shown.begin(), shown.end(), selected) == shown.end()) {
            shown.push_back(selected);
            // Keeps the lines in output order after the selected one was appended: 0, 4 and a
            // selected 2 become 0, 2, 4.
            std::sort(shown.begin(), shown.end());
        }
    }
    // Nothing to draw: std::nullopt takes the overlay off the graph, where an earlier one would
    // otherwise remain.
    if (shown.empty()) {
        _loss->clear();
        _curve->setOverlay(std::nullopt);
        return;
    }
    EqualizerCurve::Overlay overlay;
    for (const int channel : shown) {
        overlay.lines.push_back({.channel = channel,
                                 .color = outputColors[static_cast<std::size_t>(channel)],
                                 .levels = levelsOf(_responseOf(channel)),
                                 .strong = channel == selected});
    }
    if (summing)
        _showSum(members, region, overlay);
    else
        _loss->setText(panelOpen ? tr("选两个或更多输出，查看它们的合成") : QString());
    _curve->setOverlay(std::move(overlay));
}

void AcousticSumPanel::_refreshMembers(const std::vector<int> &members,
                                       std::pair<double, double> region)
{
    // All boxes are cleared before the members are ticked, so outputs that left the group lose
    // their tick.
    for (int channel = 0; channel < channelCount; ++channel)
        _members[static_cast<std::size_t>(channel)]->setChecked(false);
    for (const int channel : members)
        _members[static_cast<std::size_t>(channel)]->setChecked(true);
    // The hints are rounded for reading; _typedRange() uses the unrounded region for an empty
    // field.
    _low->setPlaceholderText(QString::number(std::round(region.first)));
    _high->setPlaceholderText(QString::number(std::round(region.second)));
}

void AcousticSumPanel::_showSum(const std::vector<int> &members, std::pair<double, double> region,
                                EqualizerCurve::Overlay &overlay)
{
    std::vector<acoustic::Response> responses;
    for (const int channel : members)
        responses.push_back(_responseOf(channel));
    const auto total = acoustic::sum(responses);
    overlay.sum = levelsOf(total);
    const auto loss = acoustic::sumLoss(responses);
    // The loss is the gap in dB between the sum of magnitudes and the magnitude of the sum, so
    // adding it to the sum's level gives the former. Two responses of 1 a quarter cycle apart sum
    // to 1.41, or 3.01 dB; with a loss of 3.01 dB this gives 6.02 dB, the level of 2.
    overlay.magnitudes = overlay.sum;
    for (std::size_t i = 0; i < loss.size(); ++i)
        overlay.magnitudes[i] += loss[i];
    if (phaseEstimated())
        overlay.note = tr("相位由幅度估算");
    QString problem;
    // A range that is not valid falls back to the group's region and its message is dropped, since
    // this runs on every refresh; align() is where the user is told.
    const auto range = _typedRange(&problem).value_or(region);
    _loss->setText(tr("合成损失 %1 dB（%2–%3 Hz）")
                       .arg(decibels(meanOver(loss, range)))
                       .arg(std::round(range.first))
                       .arg(std::round(range.second)));
    if (_proposal)
        overlay.proposedSum = _proposedSum(responses);
}

// `responses` must be in the order of the proposal's group, as index k selects the response, the
// old settings and the new ones together. The responses already contain the present delay and
// polarity, so only the differences are applied.
std::vector<double>
AcousticSumPanel::_proposedSum(const std::vector<acoustic::Response> &responses) const
{
    const auto &frequencies = autoeq::gridFrequencies();
    const auto &job = _proposal->job;
    const auto &alignment = _proposal->alignment;
    std::vector<acoustic::Response> moved;
    for (std::size_t k = 0; k < job.group.size(); ++k) {
        const auto &settings = job.settings[k];
        const double shift =
            static_cast<double>(alignment.delays[k] - settings.delay) * secondsPerDelayStep;
        // Negative only if the polarity changes: an output that is inverted now and stays inverted
        // is multiplied by 1.
        const double sign = alignment.inverted[k] != (settings.phase != 0) ? -1.0 : 1.0;
        auto response = responses[k];
        // A later arrival turns the phase back in proportion to frequency. An added 0.5 ms at 1000
        // Hz is half a cycle, a factor of -1; at 500 Hz it is a quarter cycle, a factor of -i.
        for (std::size_t i = 0; i < response.size(); ++i)
            response[i] *= sign * std::polar(1.0, -2 * std::numbers::pi * frequencies[i] * shift);
        moved.push_back(std::move(response));
    }
    return levelsOf(acoustic::sum(moved));
}

// Checks the group, the range and the measurements' coverage in turn, and starts a search only if
// all three hold. From the range on, a failure also drops the earlier search or proposal, which
// was not made for what is now asked.
void AcousticSumPanel::align()
{
    const auto members = group();
    if (members.size() < 2) {
        _tell(tr("不能自动对齐：请先在“合成”中选两个或更多输出"));
        return;
    }
    QString problem;
    const auto range = _typedRange(&problem);
    if (!range) {
        _stopRunning();
        _dropProposal();
        _tell(tr("不能自动对齐：%1").arg(problem));
        return;
    }
    Job job{
        .group = members, .settings = {}, .measurements = _responses.generation(), .range = *range};
    acoustic::AlignmentRequest request;
    request.lowHz = range->first;
    request.highHz = range->second;
    // Job and request are filled in the same member order, so index k means the same output in the
    // group, the settings, the responses and the result.
    for (const int channel : members) {
        job.settings.push_back(SoundingSettings::of(DataCenter::instance(), channel));
        request.responses.push_back(_responseOf(channel));
        request.delays.push_back(job.settings.back().delay);
        request.inverted.push_back(job.settings.back().phase != 0);
    }
    if (const auto problem = _coverageProblem(request)) {
        _stopRunning();
        _dropProposal();
        _tell(tr("不能自动对齐：%1").arg(*problem));
        return;
    }
    // Set before the search starts, because _finished() ignores a result when _running is empty.
    // An earlier proposal stays on the graph meanwhile, but cannot be applied.
    _running = job;
    _apply->setEnabled(false);
    _refreshStatus();

    // The search runs in the pool on its own copy of the responses.
    _search.start([request = std::move(request)] { return acoustic::align(request); },
                  [this, job](const acoustic::Alignment &alignment) { _finished(job, alignment); });
}

// Three outcomes: no coverage at all gives the first message, full coverage gives nothing, and
// partial coverage names both ranges. For a request of 1000–4000 Hz covered from 1500 Hz, the
// message names 1500–4000 and 1000–4000.
std::optional<QString> AcousticSumPanel::_coverageProblem(const acoustic::AlignmentRequest &request)
{
    const auto covered = acoustic::coverage(request);
    const auto hertz = [](double value) { return QString::number(std::round(value)); };
    if (!covered) {
        return tr("测量不覆盖对齐范围 %1–%2 Hz").arg(hertz(request.lowHz), hertz(request.highHz));
    }
    if (covered->whole)
        return std::nullopt;
    return tr("测量只覆盖 %1–%2 Hz，不到对齐范围 %3–%4 Hz。请缩小对齐范围，或加载覆盖更宽的测量")
        .arg(hertz(covered->lowHz), hertz(covered->highHz), hertz(request.lowHz),
             hertz(request.highHz));
}

void AcousticSumPanel::_finished(const Job &job, const acoustic::Alignment &alignment)
{
    // Only the latest search asked for arrives here; it may have been stopped since.
    if (!_running)
        return;
    // Cleared before the status is refreshed, which would otherwise still say that it is
    // calculating.
    _stopRunning();
    // The loops over a proposal index the alignment by the group's positions, so a result with
    // another number of delays is dropped.
    if (!_stillCurrent(job) || alignment.delays.size() != job.group.size()) {
        _dropProposal();
        return;
    }
    bool changes = false;
    for (std::size_t k = 0; k < job.group.size(); ++k) {
        changes = changes || alignment.delays[k] != job.settings[k].delay ||
                  alignment.inverted[k] != (job.settings[k].phase != 0);
    }
    _proposal = Proposal{job, alignment};
    // A result equal to the present settings is still kept and shown as already best, but there is
    // nothing to apply.
    _apply->setEnabled(changes);
    _refreshStatus();
    _refresh();
}

// A running search takes precedence over a proposal, so callers must update both before calling
// this.
void AcousticSumPanel::_refreshStatus()
{
    if (_running) {
        _status->setText(tr("计算中…"));
        return;
    }
    if (!_proposal) {
        _status->clear();
        return;
    }
    // The loss before and after, and what changes for it.
    const auto &job = _proposal->job;
    const auto &alignment = _proposal->alignment;
    QStringList changes;
    for (std::size_t k = 0; k < job.group.size(); ++k) {
        const auto &settings = job.settings[k];
        const bool flipped = alignment.inverted[k] != (settings.phase != 0);
        if (alignment.delays[k] == settings.delay && !flipped)
            continue;
        QString change = channelNames[static_cast<std::size_t>(job.group[k])];
        if (alignment.delays[k] != settings.delay)
            change =
                tr("%1 延时 %2 → %3 ms")
                    .arg(change, milliseconds(settings.delay), milliseconds(alignment.delays[k]));
        // Wraps the text built so far, so both changes of an output stand in one entry: output X
        // moved from 0 to 0.35 ms and inverted reads "X 延时 0.00 → 0.35 ms 反相".
        if (flipped)
            change = (alignment.inverted[k] ? tr("%1 反相") : tr("%1 正相")).arg(change);
        changes << change;
    }
    _status->setText(
        tr("合成损失 %1 dB → %2 dB：%3")
            .arg(decibels(alignment.lossBefore), decibels(alignment.lossAfter),
                 changes.isEmpty() ? tr("已是最佳，无需改动") : changes.join(tr("，"))));
}

bool AcousticSumPanel::_stillCurrent(const Job &job) const
{
    // The generation stands for the measurements, so responses need not be compared. The range is
    // left out because editing its fields stops the search and drops the proposal directly.
    if (job.group != group() || job.measurements != _responses.generation())
        return false;
    for (std::size_t k = 0; k < job.group.size(); ++k) {
        if (SoundingSettings::of(DataCenter::instance(), job.group[k]) != job.settings[k])
            return false;
    }
    return true;
}

void AcousticSumPanel::apply()
{
    if (!_proposal || _running)
        return;
    // Checked again at the moment of use; settingsChanged() then drops the outdated proposal and
    // redraws before the message appears.
    if (!_stillCurrent(_proposal->job)) {
        settingsChanged();
        _tell(tr("设置已改变：请重新自动对齐"));
        return;
    }
    // Proposal and text are taken out first: _dropProposal() clears both, and the writes below
    // change watched settings, for which settingsChanged() would drop the proposal in the middle
    // of the loop.
    const Proposal proposal = std::move(*_proposal);
    const QString result = _status->text();
    _dropProposal();
    const auto &job = proposal.job;
    {
        // Every output's change in one step; only what changes is sent.
        History::Step step({.name = QT_TRANSLATE_NOOP("History", "自动对齐 %1"),
                            .editedOutput = -1,
                            .arguments = {outputsText(job.group).toStdString()}});
        for (std::size_t k = 0; k < job.group.size(); ++k) {
            const int channel = job.group[k];
            // The stored steps go to Delay::set() divided by 100: 250 steps are sent as 2.5.
            if (proposal.alignment.delays[k] != job.settings[k].delay)
                Delay::set({channel}, static_cast<double>(proposal.alignment.delays[k]) / 100);
            if (proposal.alignment.inverted[k] != (job.settings[k].phase != 0))
                Phase::set({channel}, proposal.alignment.inverted[k]);
        }
    }
    showToast(tr("已自动对齐 %1：%2").arg(outputsText(job.group), result));
    _refresh();
}

// Leaves the status text as it is, so each caller follows with _dropProposal() or
// _refreshStatus().
void AcousticSumPanel::_stopRunning()
{
    _running.reset();
    _search.cancel();
}

void AcousticSumPanel::_dropProposal()
{
    // Remembered before the reset: the graph needs a redraw only if a proposed sum was on it, and
    // the redraw must find the proposal gone.
    const bool had = _proposal.has_value();
    _proposal.reset();
    _apply->setEnabled(false);
    _refreshStatus();
    if (had)
        _refresh();
}

void AcousticSumPanel::_tell(const QString &text)
{
    (new MessageDialog(ModalDialog::hostOf(this), text, {tr("确定")}, QSize(420, 200)))->open();
}

} // namespace quorin

/*
 * Fits equalizer bands to a target curve and offers them as a proposal that is written only when
 * the user applies it. compute() checks the measurements and the fields, then _startFit hands
 * copies to the pool together with a Job, a snapshot of what the fit was made against. The result
 * comes back to _finished, which compares the Job with the store and previews the result, fits
 * again or drops it. _running and _proposal hold the whole state, and both may be set at once: an
 * old proposal stays on the graph while a newer fit runs, but it cannot be applied.
 */
#include "quorin/ui/equalizer/panels/auto_eq_panel.h"

#include "engine/log.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/text_lines.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/device.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/session/measurements.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/panel_texts.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
#include "quorin/ui/shared/background_run.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/file_result_text.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/number_field.h"
#include "quorin/ui/shared/style.h"
#include "quorin/ui/shared/toast.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorin {
namespace {

// "偏差 4.8 dB → 1.2 dB": the RMS error over the match range before and after.
QString deviationText(const autoeq::Result &result)
{
    // One decimal is shown, so a small gain can vanish from the text: 1.24 dB before and 1.21 dB
    // after reads "1.2 dB → 1.2 dB". Whether a fit improves anything is therefore taken from
    // result.improves and not from these figures.
    return QCoreApplication::translate("quorin::AutoEqPanel", "偏差 %1 dB → %2 dB")
        .arg(QString::number(result.rmsBefore, 'f', 1), QString::number(result.rmsAfter, 'f', 1));
}

// The number a field holds, an empty field read as its hint (the default).
std::optional<double> numberIn(const QLineEdit *field)
{
    auto typed = readTypedNumber(field->text());
    // A cleared field counts as its default: with the hint "20" it reads as 20. Text that is
    // neither empty nor a number does not fall back to the hint and gives nullopt.
    if (typed.kind == TypedNumber::Kind::Empty)
        typed = readTypedNumber(field->placeholderText());
    if (typed.kind != TypedNumber::Kind::Number)
        return std::nullopt;
    return typed.value;
}

// The number `field` holds; its name is added to `notNumbers` when it holds none.
double readField(const QLineEdit *field, QStringList &notNumbers)
{
    const auto value = numberIn(field);
    if (!value)
        notNumbers << "“" + field->accessibleName() + "”";
    // The 0 only fills the place of a missing number. Callers must look at `notNumbers` before
    // they use what was returned.
    return value.value_or(0);
}

} // namespace

AutoEqPanel::AutoEqPanel(EqualizerCurve *curve, TuningFileBar *files,
                         std::function<std::vector<int>()> targets, QWidget *replaced,
                         QWidget *parent)
    : QWidget(parent)
    , _curve(curve)
    , _files(files)
    , _targets(std::move(targets))
    , _replaced(replaced)
{
    setObjectName(QStringLiteral("autoEqPanel"));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    rows->addWidget(_buildTargetRow());
    rows->addWidget(_buildLimitsRow());
    rows->addWidget(_buildActionRow());

    // The action is stored in `_files`, which this panel does not own and which may outlive it.
    // The QPointer turns null when the panel is destroyed, so a later click does nothing.
    QPointer<AutoEqPanel> self(this);
    _files->setAutoEqAction([self] {
        if (self)
            self->open();
    });
    // This callback holds a bare `this`, so the destructor has to remove the listener by the id
    // kept here.
    _measurementsListener =
        Measurements::instance().addListener([this] { _measurementsChanged(); });
    // Another output drops the proposal; new bands or crossover of the outputs fitted make
    // it fit again.
    auto *watch = new NotifierWatch(this, [this] {
        _refreshTitle();
        // The running fit is looked at first: while one runs, any proposal still shown is older,
        // and its job no longer matters.
        const Job *job = _running ? &*_running : _proposal ? &_proposal->job : nullptr;
        if (job == nullptr || _stillCurrent(*job))
            return;
        if (job->channels != _targets()) {
            _stopRunning();
            _dropProposal();
            return;
        }
        compute();
    });
    watch->watch(Equalizer::instance())
        .watch(CrossOver::instance())
        .watch(Selection::instance())
        .watch(Device::instance());
    // Settings changes only redraw the target row. compute() stores settings itself, so a fit
    // started from here would set off the next one without end.
    auto *targetWatch = new NotifierWatch(this, [this] { _refreshTarget(); });
    targetWatch->watch(PanelSettings::instance());
    // Needs all three rows built: it fills their blank labels, buttons and drop-down items, then
    // refreshes title, target and status.
    _retranslate();
    hide();
}

// A fit still running goes on in the pool with its own copy of what it needs; its result
// reaches no one (the watcher went with the panel).
AutoEqPanel::~AutoEqPanel()
{
    Measurements::instance().removeListener(_measurementsListener);
}

// Only swaps the two widgets' visibility; no fit starts until the user asks for one. apply() and
// cancel() swap them back.
void AutoEqPanel::open()
{
    _refreshTitle();
    if (_replaced != nullptr)
        _replaced->hide();
    show();
}

QString AutoEqPanel::resultText() const
{
    // Read from the label, so it also carries the notes _refreshStatus adds, such as that nothing
    // comes closer to the target.
    return _status->text();
}

void AutoEqPanel::compute()
{
    // The outputs are read once and passed on, so the checks, the settings and the fit all speak
    // of the same list.
    const std::vector<int> channels = _targets();
    if (!_allMeasured(channels))
        return;
    QStringList problems;
    const AutoEqSettings settings = _typedSettings(channels, problems);
    if (!problems.isEmpty()) {
        // Wrong input also takes away the earlier proposal, which no longer matches the fields.
        // With neither a fit nor a proposal left, correcting the value does not fit again by
        // itself; the user presses "计算" again.
        _stopRunning();
        _dropProposal();
        _tell(tr("不能计算自动EQ：%1").arg(problems.join(tr("；"))));
        return;
    }
    // Stored only after every check has passed, so PanelSettings never receives the zeros
    // readField puts in for unreadable fields.
    PanelSettings::instance().setAutoEq(settings);
    _startFit(channels, settings);
}

bool AutoEqPanel::_allMeasured(const std::vector<int> &channels)
{
    QStringList missing;
    for (const int channel : channels) {
        if (!Measurements::instance().has(channel))
            missing << channelNames[static_cast<std::size_t>(channel)];
    }
    // One output without a measurement stops the fit for both of a linked pair; there is no fit of
    // just the measured one.
    if (missing.isEmpty())
        return true;
    _stopRunning();
    _dropProposal();
    _tell(channels.size() > 1
              ? tr("%1 没有测量。联动时两个输出各按自己的测量计算：请先选中 %1，"
                   "用“加载测量”加载它的测量")
                    .arg(missing.join(tr("、")))
              : tr("%1 没有测量：请先用“加载测量”加载这个输出的测量").arg(missing.join(tr("、"))));
    return false;
}

AutoEqSettings AutoEqPanel::_typedSettings(const std::vector<int> &channels,
                                           QStringList &problems) const
{
    // Every field is read before anything is fitted; the message names each that is not a
    // number.
    AutoEqSettings settings = PanelSettings::instance().autoEq();
    QStringList notNumbers;
    auto &limits = settings.limits;
    limits.lowHz = readField(_low, notNumbers);
    limits.highHz = readField(_high, notNumbers);
    limits.maxBoostDb = readField(_maxBoost, notNumbers);
    limits.maxTotalBoostDb = readField(_maxTotalBoost, notNumbers);
    limits.minQ = readField(_minQ, notNumbers);
    limits.maxQ = readField(_maxQ, notNumbers);
    // Index 1 is "从当前频段开始"; _buildActionRow adds the items in that order and _retranslate words
    // them by index, so the three places must agree.
    limits.fromCurrent = _start->currentIndex() == 1;
    // An empty field leaves this unset, meaning every usable band. It must be cleared first
    // because the copy may still hold an earlier number.
    limits.bands.reset();
    QString wrongBands;
    if (!_bands->text().trimmed().isEmpty()) {
        // One number serves all the outputs, so the output with the fewest usable bands sets the
        // bound: with 10 and 8 usable, 8 is the most that may be typed.
        int usable = bandCount;
        for (const int channel : channels)
            usable = std::min(usable, autoeq::usableCount(DataCenter::instance(), channel));
        if (const auto bands = numberIn(_bands); !bands)
            readField(_bands, notNumbers);
        else if (*bands != std::round(*bands) || *bands < 1 || *bands > usable)
            wrongBands = tr("频段数应为 1 到 %1 之间的整数").arg(usable);
        else
            limits.bands = static_cast<int>(*bands);
    }
    auto &house = settings.house;
    // With a target file these fields are disabled and stay unread, so a bad value left in one
    // cannot block the fit.
    if (!settings.targetFile) {
        house.bassShelfDb = readField(_shelf, notNumbers);
        house.bassCornerHz = readField(_shelfCorner, notNumbers);
        house.tiltDbPerOctave = readField(_tilt, notNumbers);
        house.tiltCornerHz = readField(_tiltCorner, notNumbers);
    }
    if (!notNumbers.isEmpty())
        problems << tr("%1 不是数字").arg(notNumbers.join(tr("、")));
    if (!wrongBands.isEmpty())
        problems << wrongBands;
    // The range check runs only when every field was read. A field that is not a number stands as
    // 0 in `house` and would bring a second, misleading complaint about the range.
    if (problems.isEmpty() && !settings.targetFile && tuning::checkHouseCurve(house)) {
        problems << tr("房间曲线的数值超出范围：转折频率应在 20–20000 Hz 之间，"
                       "低频提升应在 ±20 dB 之内，高频倾斜应在 ±6 dB/倍频程之内");
    }
    return settings;
}

void AutoEqPanel::_keepTyped()
{
    QStringList problems;
    auto settings = _typedSettings(_targets(), problems);
    // Bad input is passed over without a message here; compute() reads the fields again and
    // reports it if a fit is wanted.
    if (problems.isEmpty())
        PanelSettings::instance().setAutoEq(std::move(settings));
}

void AutoEqPanel::_startFit(const std::vector<int> &channels, const AutoEqSettings &settings)
{
    const auto &grid = autoeq::gridFrequencies();
    // The target and each measurement are brought onto the same frequency grid, so they can be
    // compared point by point. The target is the same for every output and is worked out once.
    const std::vector<double> target = settings.targetFile
                                           ? tuning::targetOnGrid(*settings.targetFile, grid)
                                           : tuning::houseCurveOnGrid(settings.house, grid);
    const auto &store = DataCenter::instance();
    const auto &measurements = Measurements::instance();
    // The per-output lists in the Job are filled in the order of `channels`, one entry each;
    // _stillCurrent relies on index i meaning the same output in all of them.
    Job job{.channels = channels,
            .bands = {},
            .crossOvers = {},
            .limits = settings.limits,
            .freeBands = {},
            .usableCounts = {}};
    std::vector<autoeq::Request> requests;
    for (const int channel : channels) {
        auto measured =
            tuning::averageOnGrid(measurements.positionsOf(channel), grid, measurements.smoothing())
                .level;
        requests.push_back(
            autoeq::requestFor(store, channel, std::move(measured), target, settings.limits));
        job.bands.push_back(store.activeMode.equalizers[static_cast<std::size_t>(channel)]);
        job.crossOvers.push_back(store.activeMode.crossOvers[static_cast<std::size_t>(channel)]);
        job.freeBands.push_back(autoeq::freeBands(store, channel));
        job.usableCounts.push_back(autoeq::usableCount(store, channel));
    }
    // The latest fit asked for is the one shown; the proposal on the graph stays until its
    // result replaces it, but cannot be applied meanwhile.
    _running = job;
    // This fit already used what the fields hold, so leaving a field afterwards must not start the
    // same fit again.
    _edited = false;
    _apply->setEnabled(false);
    _refreshStatus();

    // The fit runs in the pool on its own copy of the requests; a fit superseded while it
    // waited for a thread is skipped.
    _fit.start(
        [requests = std::move(requests)] {
            Outcomes outcomes;
            outcomes.reserve(requests.size());
            for (const auto &request : requests)
                outcomes.push_back(autoeq::fit(request));
            return outcomes;
        },
        [this, job](const Outcomes &outcomes) { _finished(job, outcomes); });
}

void AutoEqPanel::_finished(const Job &job, const Outcomes &outcomes)
{
    // Only the latest fit asked for arrives here; the panel may have been cancelled since.
    if (!_running)
        return;
    // Comes before anything below that refreshes the status, which would otherwise go on reading
    // "计算中…".
    _stopRunning();
    // The outputs or their bands changed while it ran: another output drops it, new bands
    // are fitted again.
    if (!_stillCurrent(job) || outcomes.size() != job.channels.size()) {
        if (job.channels == _targets())
            compute();
        else
            _dropProposal();
        return;
    }
    QStringList problems;
    std::vector<autoeq::Result> results;
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (const auto *problem = std::get_if<autoeq::Problem>(&outcomes[i])) {
            // The technical detail goes to the log; the user gets a translated text worded with
            // the limits this fit used.
            engine::log("AutoEqPanel: " + problem->detail);
            const QString text = autoEqProblemText(*problem, job.limits);
            problems << (job.channels.size() > 1
                             ? tr("%1：%2").arg(
                                   channelNames[static_cast<std::size_t>(job.channels[i])], text)
                             : text);
        } else {
            results.push_back(std::get<autoeq::Result>(outcomes[i]));
        }
    }
    // A linked pair is taken whole or not at all: if one output fits and the other fails, neither
    // is proposed. Past this point no outcome was skipped, so results[i] belongs to channels[i].
    if (!problems.isEmpty()) {
        _dropProposal();
        // A linked pair's outputs each on a line of their own.
        _tell(tr("不能计算自动EQ：%1")
                  .arg((job.channels.size() > 1 ? "\n" : QString()) + problems.join('\n')));
        return;
    }
    const auto &shown = results.front();
    // The graph shows the first output only; the deviation of a linked partner appears in the
    // status text.
    _curve->setPreview({shown.target, shown.before, shown.after});
    _proposal = Proposal{job, std::move(results)};
    _apply->setEnabled(_changesAnything(*_proposal));
    _refreshStatus();
}

bool AutoEqPanel::_stillCurrent(const Job &job) const
{
    // Compares the lists in order, so linking, unlinking or selecting another output all count as
    // a change. The limits are not compared, because edits to them arrive through _inputsChanged.
    if (job.channels != _targets())
        return false;
    const auto &store = DataCenter::instance();
    const auto &mode = store.activeMode;
    for (std::size_t i = 0; i < job.channels.size(); ++i) {
        const int channel = job.channels[i];
        const auto c = static_cast<std::size_t>(channel);
        // The crossover and the amplifier's bands count as well as the equalizer: a change in any
        // of them means the result was worked out for a different starting point.
        if (mode.equalizers[c] != job.bands[i] || mode.crossOvers[c] != job.crossOvers[i] ||
            autoeq::freeBands(store, channel) != job.freeBands[i] ||
            autoeq::usableCount(store, channel) != job.usableCounts[i])
            return false;
    }
    return true;
}

void AutoEqPanel::apply()
{
    // The button is disabled in these cases, but apply() is public and can be called without it.
    if (!_proposal || _running || !_changesAnything(*_proposal))
        return;
    // A proposal made for other bands is not written; a new fit starts, and the user has to apply
    // again once its result shows.
    if (!_stillCurrent(_proposal->job)) {
        compute();
        return;
    }
    // Taken now, because _deviationsText reads _proposal, which is emptied just below.
    const QString deviations = _deviationsText();
    const Proposal proposal = std::move(*_proposal);
    // Must come before the bands are written. The watcher on Equalizer then finds neither a fit
    // nor a proposal and does not take this change as a reason to fit again.
    _dropProposal();
    const auto &channels = proposal.job.channels;
    {
        // Both outputs of a linked pair in one step; each sends only the band frames that
        // change, as an edit of the user's would.
        History::Step step({.name = QT_TRANSLATE_NOOP("History", "自动EQ %1"),
                            .editedOutput = -1,
                            .arguments = {outputsText(channels).toStdString()}});
        for (std::size_t i = 0; i < channels.size(); ++i)
            Equalizer::setBands(channels[i], proposal.results[i].bands);
    }
    EqualizerResponse::instance().followStore();
    hide();
    if (_replaced != nullptr)
        _replaced->show();
    // Judged from the proposed bands and the link, not from the store, so it gives the same answer
    // the status text gave before the bands were written.
    if (_unlinks(proposal)) {
        Selection::instance().setEqualizerLinked(false);
        Selection::notify();
        showToast(tr("已应用自动EQ到 %1：%2（两边的均衡不再相同，已取消联动）")
                      .arg(outputsText(channels), deviations));
        return;
    }
    showToast(tr("已应用自动EQ到 %1：%2").arg(outputsText(channels), deviations));
}

void AutoEqPanel::cancel()
{
    // Only the fit and the proposal go. Settings already stored, a loaded target file among them,
    // are kept for the next time.
    _stopRunning();
    _dropProposal();
    hide();
    if (_replaced != nullptr)
        _replaced->show();
}

void AutoEqPanel::loadTarget()
{
    const auto &picker = _files->picker();
    // `open` may be unset; that is handled like a user who closes the dialog without choosing.
    const auto path = picker.open
                          ? picker.open(this, {.title = tr("目标文件"),
                                               .filter = fileFilterFor(files::FileRole::target),
                                               .suggestedName = {},
                                               .kind = "measurements"})
                          : std::nullopt;
    if (!path)
        return;
    const QString name = QFileInfo(*path).fileName();
    std::string text;
    if (const auto why = tuning::readTextFile(filesystemPath(*path), text)) {
        engine::log("AutoEqPanel: " + path->toStdString() + " " + *why);
        _tell(tr("不能使用目标文件 %1：无法打开文件，目标不变").arg(name));
        return;
    }
    auto parsed = tuning::parseTargetCurve(text);
    if (const auto *problem = std::get_if<tuning::MeasurementProblem>(&parsed)) {
        _tell(tr("不能使用目标文件 %1：%2，目标不变").arg(name, targetProblemText(*problem)));
        return;
    }
    // Nothing was stored up to here, so each early return above leaves the old target in use. The
    // file and its name are then changed together.
    auto settings = PanelSettings::instance().autoEq();
    settings.targetFile = std::move(std::get<tuning::TargetCurve>(parsed));
    settings.targetFileName = name.toStdString();
    PanelSettings::instance().setAutoEq(std::move(settings));
    _refreshTarget();
    // Comes after the settings are stored, because a new fit takes its target file from
    // PanelSettings.
    _inputsChanged();
}

void AutoEqPanel::useHouseCurve()
{
    auto settings = PanelSettings::instance().autoEq();
    // Already on the house curve: returning here avoids a new fit that would change nothing.
    if (!settings.targetFile)
        return;
    settings.targetFile.reset();
    settings.targetFileName.clear();
    PanelSettings::instance().setAutoEq(std::move(settings));
    _refreshTarget();
    _inputsChanged();
}

void AutoEqPanel::_stopRunning()
{
    // Does not refresh the status itself; each caller goes on to drop the proposal, start a fit or
    // refresh.
    _running.reset();
    _fit.cancel();
}

void AutoEqPanel::_measurementsChanged()
{
    // Measurements cleared while a proposal shows take it away; new ones are fitted again.
    for (const int channel : _targets()) {
        // Goes quietly, unlike _allMeasured, which tells the user because a fit was asked for.
        if (!Measurements::instance().has(channel)) {
            _stopRunning();
            _dropProposal();
            return;
        }
    }
    _inputsChanged();
}

void AutoEqPanel::_inputsChanged()
{
    // Only once the user asked for a fit: before that a value typed waits for "计算".
    if (_proposal || _running)
        compute();
}

void AutoEqPanel::_dropProposal()
{
    // Leaves _running alone: a caller that wants no fit either calls _stopRunning first, or the
    // status will still say "计算中…".
    _proposal.reset();
    _curve->clearPreview();
    _apply->setEnabled(false);
    _refreshStatus();
}

void AutoEqPanel::_refreshTitle()
{
    const auto channels = _targets();
    _title->setText(tr("自动EQ %1").arg(outputsText(channels)));
    // Without an output the count is 0, since front() must not be called on an empty list.
    const int usable =
        channels.empty() ? 0 : autoeq::usableCount(DataCenter::instance(), channels.front());
    _bands->setPlaceholderText(QString::number(usable));
    _bands->setToolTip(tr("频段数：留空为全部可用频段（%1）").arg(usable));
}

void AutoEqPanel::_refreshTarget()
{
    const auto &settings = PanelSettings::instance().autoEq();
    const bool house = !settings.targetFile;
    _houseButton->setChecked(house);
    // Disabled fields keep their text, so the typed house curve is there again when the target
    // file is given up.
    for (auto *field : {_shelf, _shelfCorner, _tilt, _tiltCorner})
        field->setEnabled(house);
    _targetName->setText(
        house ? QString()
              : tr("目标文件：%1").arg(QString::fromStdString(settings.targetFileName)));
}

void AutoEqPanel::_refreshStatus()
{
    // The order matters: a running fit hides the figures of the older proposal still on the graph.
    if (_running) {
        _status->setText(tr("计算中…"));
        return;
    }
    if (!_proposal) {
        _status->clear();
        return;
    }
    if (!_changesAnything(*_proposal)) {
        _status->setText(tr("%1：没有比现在更接近目标的均衡，不作改动").arg(_deviationsText()));
        return;
    }
    // Said before 应用, not only after it: the link goes with it.
    _status->setText(_unlinks(*_proposal)
                         ? tr("%1（应用后两边的均衡不再相同，将取消联动）").arg(_deviationsText())
                         : _deviationsText());
}

bool AutoEqPanel::_changesAnything(const Proposal &proposal)
{
    // One improved output of a pair is enough to allow applying; an empty list gives false.
    return std::any_of(proposal.results.begin(), proposal.results.end(),
                       [](const autoeq::Result &result) { return result.improves; });
}

QString AutoEqPanel::_deviationsText() const
{
    // A linked pair's outputs each with its own deviation.
    const auto &channels = _proposal->job.channels;
    QStringList texts;
    for (std::size_t i = 0; i < _proposal->results.size(); ++i) {
        const QString text = deviationText(_proposal->results[i]);
        texts << (channels.size() > 1
                      ? channelNames[static_cast<std::size_t>(channels[i])] + " " + text
                      : text);
    }
    return texts.join(tr("，"));
}

bool AutoEqPanel::_unlinks(const Proposal &proposal)
{
    // Each output of a linked pair gets its own bands: a link kept would copy one over the
    // other at the next edit.
    return proposal.job.channels.size() > 1 && DataCenter::isEqualizerLinked() &&
           !DataCenter::instance().linkEnabled &&
           proposal.results[0].bands != proposal.results[1].bands;
}

// Callers bring the panel into its final state before calling this, so the message appears over a
// status that already agrees with it.
void AutoEqPanel::_tell(const QString &text)
{
    (new MessageDialog(ModalDialog::hostOf(this), text, {tr("确定")}, QSize(420, 200)))->open();
}

} // namespace quorin

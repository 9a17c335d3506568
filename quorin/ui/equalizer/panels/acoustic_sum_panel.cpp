#include "quorin/ui/equalizer/panels/acoustic_sum_panel.h"

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/models/volume.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/panel_texts.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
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
#include <QEvent>
#include <QHBoxLayout>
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

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double secondsPerDelayStep = 0.02e-3;

// One colour per output, left and right of a pair in neighbouring hues.
const std::array<QColor, channelCount> outputColors{
    QColor(0x4F, 0xC3, 0xF7), QColor(0x29, 0x79, 0xFF), QColor(0x81, 0xC7, 0x84),
    QColor(0x2E, 0xAD, 0x5B), QColor(0xFF, 0xD5, 0x4F), QColor(0xFF, 0x98, 0x00),
    QColor(0xCE, 0x93, 0xD8), QColor(0xAB, 0x47, 0xBC), QColor(0xF4, 0x8F, 0xB1),
    QColor(0xE5, 0x39, 0x35), QColor(0x80, 0xDE, 0xEA), QColor(0xBC, 0xAA, 0xA4)};

QString decibels(double value)
{
    return std::isfinite(value) ? QString::number(value, 'f', 1) : QStringLiteral("∞");
}

QString milliseconds(std::int64_t steps)
{
    return QString::number(static_cast<double>(steps) * secondsPerDelayStep * 1e3, 'f', 2);
}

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
    const auto &frequencies = autoeq::gridFrequencies();
    double total = 0;
    int count = 0;
    for (std::size_t i = 0; i < loss.size() && i < frequencies.size(); ++i) {
        if (frequencies[i] < range.first || frequencies[i] > range.second || std::isnan(loss[i]))
            continue;
        total += loss[i];
        ++count;
    }
    return count > 0 ? total / count : nan;
}

const QString overlayKey = QStringLiteral("curve/allOutputs");

bool samePoints(const std::vector<tuning::MeasuredPoint> &a,
                const std::vector<tuning::MeasuredPoint> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &p, const auto &q) {
        return p.frequency == q.frequency && p.level == q.level &&
               (p.phase == q.phase || (std::isnan(p.phase) && std::isnan(q.phase)));
    });
}

} // namespace

AcousticSumPanel::AcousticSumPanel(EqualizerCurve *curve, TuningFileBar *files, QWidget *replaced,
                                   QWidget *parent)
    : QWidget(parent)
    , _curve(curve)
    , _files(files)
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

    _files->addMeasurementsListener([this] { _measurementsChanged(); });
    auto *watch = new NotifierWatch(this, [this] { settingsChanged(); });
    watch->watch(Equalizer::instance())
        .watch(CrossOver::instance())
        .watch(Volume::instance())
        .watch(Delay::instance())
        .watch(Phase::instance())
        .watch(Selection::instance());
    _selected = DataCenter::currentEqualizerChannel();
    // Every output on the graph, if it was last time.
    _overlayOn = settings::value(overlayKey, false).toBool();
    _overlaySwitch->setChecked(_overlayOn);
    hide();
    _retranslate();
}

// An alignment still running goes on in the pool with its own copy of what it needs; its
// result reaches no one (the watcher went with the panel).
AcousticSumPanel::~AcousticSumPanel() = default;

QAbstractButton *AcousticSumPanel::_button(const char *text, std::function<void()> action,
                                           QWidget *parent)
{
    auto *button = static_cast<QAbstractButton *>(makeClickButton({}, std::move(action), parent));
    _texts.button(button, text);
    return button;
}

void AcousticSumPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void AcousticSumPanel::_retranslate()
{
    _texts.retranslate();
    _overlaySwitch->setToolTip(tr("在曲线上显示全部输出的预测响应"));
    for (int channel = 0; channel < channelCount; ++channel) {
        _members[static_cast<std::size_t>(channel)]->setAccessibleName(
            tr("合成 %1").arg(channelNames[static_cast<std::size_t>(channel)]));
    }
    _estimated->setText(tr("相位由幅度估算"));
    _estimated->setAccessibleName(_estimated->text());
    _estimated->setToolTip(tr("测量文件没有相位列：相位按最小相位由幅度估算"));
    for (const auto &[field, name] :
         {std::pair{_low, QT_TR_NOOP("对齐下限")}, std::pair{_high, QT_TR_NOOP("对齐上限")}}) {
        field->setAccessibleName(tr(name));
        field->setToolTip(tr("%1：留空为分频点两侧各一个倍频程").arg(field->accessibleName()));
    }
    _loss->setAccessibleName(tr("合成损失"));
    _status->setAccessibleName(tr("自动对齐结果"));
    _refreshStatus();
    // The loss, the hint and the graph's note.
    _refresh();
}

QWidget *AcousticSumPanel::_buildGroupRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_texts.label(QT_TR_NOOP("合成"), row));
    layout->addSpacing(6);
    for (int channel = 0; channel < channelCount; ++channel) {
        const QString &name = channelNames[static_cast<std::size_t>(channel)];
        auto *member = new CheckButton(
            name, [this, channel](bool on) { setMember(channel, on); }, false, true, row);
        _members[static_cast<std::size_t>(channel)] = member;
        layout->addWidget(member);
    }
    layout->addSpacing(10);
    layout->addWidget(_button(
        QT_TR_NOOP("新组"), [this] { newGroup(); }, row));
    layout->addSpacing(10);
    _estimated = makeWhiteLabel({}, row);
    _estimated->hide();
    layout->addWidget(_estimated);
    layout->addStretch();
    return row;
}

QWidget *AcousticSumPanel::_buildRangeRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_texts.label(QT_TR_NOOP("对齐范围"), row));
    const auto field = [this, row] {
        auto *typed = makeNumberField({}, 64, row);
        connect(typed, &QLineEdit::editingFinished, this, [this] {
            _stopRunning();
            _dropProposal();
            _refresh();
        });
        return typed;
    };
    _low = field();
    layout->addWidget(_low);
    layout->addWidget(makeWhiteLabel("–", row));
    _high = field();
    layout->addWidget(_high);
    layout->addWidget(makeWhiteLabel("Hz", row));
    layout->addSpacing(16);
    _loss = makeWhiteLabel({}, row);
    layout->addWidget(_loss);
    layout->addStretch();
    return row;
}

QWidget *AcousticSumPanel::_buildActionRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _status = makeWhiteLabel({}, row);
    layout->addWidget(_status, 1);
    layout->addWidget(_button(
        QT_TR_NOOP("自动对齐"), [this] { align(); }, row));
    _apply = static_cast<ClickButton *>(_button(
        QT_TR_NOOP("应用"), [this] { apply(); }, row));
    _apply->setEnabled(false);
    layout->addWidget(_apply);
    layout->addWidget(_button(
        QT_TR_NOOP("关闭"), [this] { close(); }, row));
    return row;
}

void AcousticSumPanel::settingsChanged()
{
    if (_selected != DataCenter::currentEqualizerChannel())
        _selectionChanged();
    // A search or a proposal for other settings than the outputs have now is of no use.
    const Job *job = _running ? &*_running : _proposal ? &_proposal->job : nullptr;
    if (job != nullptr && !_stillCurrent(*job)) {
        _stopRunning();
        _dropProposal();
    }
    _refresh();
}

void AcousticSumPanel::setOverlayShown(bool shown)
{
    _overlaySwitch->setChecked(shown);
    _overlayOn = shown;
    settings::setValue(overlayKey, shown);
    _refresh();
}

bool AcousticSumPanel::overlayShown() const
{
    return _overlayOn;
}

void AcousticSumPanel::open()
{
    if (_onOpen)
        _onOpen();
    if (_shown < 0)
        newGroup();
    if (_replaced != nullptr)
        _replaced->hide();
    show();
    _refresh();
}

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
    _groups.emplace_back();
    _shown = static_cast<int>(_groups.size()) - 1;
    setMember(std::clamp(DataCenter::currentEqualizerChannel(), 0, channelCount - 1), true);
}

std::vector<int> AcousticSumPanel::group() const
{
    return _shown >= 0 ? _groups[static_cast<std::size_t>(_shown)] : std::vector<int>{};
}

void AcousticSumPanel::setMember(int channel, bool member)
{
    if (!isChannel(channel))
        return;
    if (_shown < 0) {
        _groups.emplace_back();
        _shown = static_cast<int>(_groups.size()) - 1;
    }
    // An output plays in one group: joining this one takes it out of any other.
    for (std::size_t g = 0; g < _groups.size(); ++g) {
        auto &outputs = _groups[g];
        if (member || static_cast<int>(g) == _shown)
            outputs.erase(std::remove(outputs.begin(), outputs.end(), channel), outputs.end());
    }
    auto &shown = _groups[static_cast<std::size_t>(_shown)];
    if (member) {
        shown.insert(std::upper_bound(shown.begin(), shown.end(), channel), channel);
    }
    _stopRunning();
    _dropProposal();
    _refresh();
}

void AcousticSumPanel::_selectionChanged()
{
    _selected = DataCenter::currentEqualizerChannel();
    // Selecting an output of a group brings that group back; any other keeps the one shown.
    for (std::size_t g = 0; g < _groups.size(); ++g) {
        const auto &outputs = _groups[g];
        if (static_cast<int>(g) != _shown &&
            std::find(outputs.begin(), outputs.end(), _selected) != outputs.end()) {
            _shown = static_cast<int>(g);
            _stopRunning();
            _dropProposal();
            return;
        }
    }
}

AcousticSumPanel::Settings AcousticSumPanel::_settingsOf(int channel)
{
    const auto &mode = DataCenter::instance().activeMode;
    const auto c = static_cast<std::size_t>(channel);
    return {mode.equalizers[c], mode.crossOvers[c], mode.volumes[c], mode.delays[c],
            mode.phases[c]};
}

const acoustic::Response &AcousticSumPanel::_responseOf(int channel)
{
    auto &cached = _cache[static_cast<std::size_t>(channel)];
    auto settings = _settingsOf(channel);
    if (cached.settings != settings) {
        cached.filters = acoustic::outputResponse(DataCenter::instance(), channel);
        cached.settings = std::move(settings);
        cached.response.clear();
    }
    if (cached.response.empty()) {
        const auto &measured = _measured[static_cast<std::size_t>(channel)];
        cached.response =
            measured ? acoustic::product(cached.filters, measured->values) : cached.filters;
    }
    return cached.response;
}

void AcousticSumPanel::_measurementsChanged()
{
    ++_measurementsGeneration;
    const auto &frequencies = autoeq::gridFrequencies();
    // Each speaker as measured at the first position (the listening position); the sum
    // compares speakers, so they are not normalised one by one. A phase estimate is long to
    // compute: only a speaker whose file changed is read again.
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        const auto &positions = _files->measurements(channel);
        auto &speaker = _speakers[c];
        if (positions.empty()) {
            speaker.reset();
        } else if (!speaker || !samePoints(speaker->points, positions.front().points)) {
            speaker = Speaker{positions.front().points,
                              acoustic::measuredResponse(positions.front(), frequencies)};
        }
        _measured[c].reset();
        if (speaker)
            _measured[c] = speaker->asMeasured;
        _cache[c].response.clear();
    }
    // One shift for all, so that the level the loudest speaker plays at most of the way
    // (the median over the grid of the loudest at each point) sits at 0 dB on the graph.
    std::vector<double> loudest;
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        double level = -std::numeric_limits<double>::infinity();
        for (const auto &measured : _measured) {
            if (measured && std::isfinite(std::abs(measured->values[i])))
                level = std::max(level, 20 * std::log10(std::abs(measured->values[i])));
        }
        if (std::isfinite(level))
            loudest.push_back(level);
    }
    if (!loudest.empty()) {
        std::nth_element(loudest.begin(), loudest.begin() + std::ssize(loudest) / 2, loudest.end());
        const double scale = std::pow(10.0, -loudest[loudest.size() / 2] / 20);
        for (auto &measured : _measured) {
            if (!measured)
                continue;
            for (auto &value : measured->values)
                value *= scale;
        }
    }
    const Job *job = _running ? &*_running : _proposal ? &_proposal->job : nullptr;
    if (job != nullptr) {
        _stopRunning();
        _dropProposal();
    }
    _refresh();
}

bool AcousticSumPanel::phaseEstimated() const
{
    for (const int channel : group()) {
        const auto &measured = _measured[static_cast<std::size_t>(channel)];
        if (measured && measured->phaseEstimated)
            return true;
    }
    return false;
}

std::pair<double, double> AcousticSumPanel::_defaultRange() const
{
    return acoustic::crossoverRegion(DataCenter::instance(), group());
}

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
    if (!read(_low, range.first) || !read(_high, range.second))
        return std::nullopt;
    if (range.first < 20 || range.second > 20000 || range.first >= range.second) {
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

void AcousticSumPanel::_refresh()
{
    for (int channel = 0; channel < channelCount; ++channel)
        _members[static_cast<std::size_t>(channel)]->setChecked(false);
    const auto members = group();
    for (const int channel : members)
        _members[static_cast<std::size_t>(channel)]->setChecked(true);
    const auto region = _defaultRange();
    _low->setPlaceholderText(QString::number(std::round(region.first)));
    _high->setPlaceholderText(QString::number(std::round(region.second)));

    // Open, whether or not its tab is shown now: a change made on another tab (an undo, a
    // language switch) must not take the sum off the graph it comes back to.
    const bool panelOpen = !isHidden();
    const bool summing = panelOpen && members.size() >= 2;
    _estimated->setVisible(summing && phaseEstimated());
    std::vector<int> shown;
    if (overlayShown()) {
        for (int channel = 0; channel < channelCount; ++channel)
            shown.push_back(channel);
    } else if (panelOpen) {
        shown = members;
    }
    if (shown.empty()) {
        _loss->clear();
        _curve->setOverlay(std::nullopt);
        return;
    }
    EqualizerCurve::Overlay overlay;
    const int selected = DataCenter::currentEqualizerChannel();
    for (const int channel : shown) {
        overlay.lines.push_back({.channel = channel,
                                 .color = outputColors[static_cast<std::size_t>(channel)],
                                 .levels = levelsOf(_responseOf(channel)),
                                 .strong = channel == selected});
    }
    if (!summing) {
        _loss->setText(panelOpen ? tr("选两个或更多输出，查看它们的合成") : QString());
        _curve->setOverlay(std::move(overlay));
        return;
    }
    std::vector<acoustic::Response> responses;
    for (const int channel : members)
        responses.push_back(_responseOf(channel));
    const auto total = acoustic::sum(responses);
    overlay.sum = levelsOf(total);
    const auto loss = acoustic::sumLoss(responses);
    overlay.magnitudes = overlay.sum;
    for (std::size_t i = 0; i < loss.size(); ++i)
        overlay.magnitudes[i] += loss[i];
    if (phaseEstimated())
        overlay.note = tr("相位由幅度估算");
    QString problem;
    const auto range = _typedRange(&problem).value_or(region);
    _loss->setText(tr("合成损失 %1 dB（%2–%3 Hz）")
                       .arg(decibels(meanOver(loss, range)))
                       .arg(std::round(range.first))
                       .arg(std::round(range.second)));
    if (_proposal) {
        // The proposed sum: each output moved by its change of delay and polarity.
        const auto &frequencies = autoeq::gridFrequencies();
        const auto &job = _proposal->job;
        const auto &alignment = _proposal->alignment;
        std::vector<acoustic::Response> moved;
        for (std::size_t k = 0; k < job.group.size(); ++k) {
            const auto &settings = job.settings[k];
            const double shift =
                static_cast<double>(alignment.delays[k] - settings.delay) * secondsPerDelayStep;
            const double sign = alignment.inverted[k] != (settings.phase != 0) ? -1.0 : 1.0;
            auto response = responses[k];
            for (std::size_t i = 0; i < response.size(); ++i)
                response[i] *=
                    sign * std::polar(1.0, -2 * std::numbers::pi * frequencies[i] * shift);
            moved.push_back(std::move(response));
        }
        overlay.proposedSum = levelsOf(acoustic::sum(moved));
    }
    _curve->setOverlay(std::move(overlay));
}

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
    Job job{.number = ++_jobs,
            .group = members,
            .settings = {},
            .measurements = _measurementsGeneration,
            .range = *range};
    acoustic::AlignmentRequest request;
    request.lowHz = range->first;
    request.highHz = range->second;
    for (const int channel : members) {
        job.settings.push_back(_settingsOf(channel));
        request.responses.push_back(_responseOf(channel));
        request.delays.push_back(job.settings.back().delay);
        request.inverted.push_back(job.settings.back().phase != 0);
    }
    _running = job;
    _latest->store(job.number);
    _apply->setEnabled(false);
    _refreshStatus();

    // The search runs in the pool on its own copy of the responses.
    runInBackground<acoustic::Alignment>(
        this, _latest, job.number,
        [request = std::move(request)] { return acoustic::align(request); },
        [this, job](const acoustic::Alignment &alignment) { _finished(job, alignment); });
}

void AcousticSumPanel::_finished(const Job &job, const acoustic::Alignment &alignment)
{
    if (!_running || _running->number != job.number)
        return;
    _stopRunning();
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
    _apply->setEnabled(changes);
    _refreshStatus();
    _refresh();
}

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
    if (job.group != group() || job.measurements != _measurementsGeneration)
        return false;
    for (std::size_t k = 0; k < job.group.size(); ++k) {
        if (_settingsOf(job.group[k]) != job.settings[k])
            return false;
    }
    return true;
}

void AcousticSumPanel::apply()
{
    if (!_proposal || _running)
        return;
    if (!_stillCurrent(_proposal->job)) {
        settingsChanged();
        _tell(tr("设置已改变：请重新自动对齐"));
        return;
    }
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
            if (proposal.alignment.delays[k] != job.settings[k].delay)
                Delay::set({channel}, static_cast<double>(proposal.alignment.delays[k]) / 100);
            if (proposal.alignment.inverted[k] != (job.settings[k].phase != 0))
                Phase::set({channel}, proposal.alignment.inverted[k]);
        }
    }
    showToast(tr("已自动对齐 %1：%2").arg(outputsText(job.group), result));
    _refresh();
}

void AcousticSumPanel::_stopRunning()
{
    _running.reset();
    _latest->store(0);
}

void AcousticSumPanel::_dropProposal()
{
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

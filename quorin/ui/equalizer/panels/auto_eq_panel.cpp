#include "quorin/ui/equalizer/panels/auto_eq_panel.h"

#include "engine/log.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/text_lines.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/equalizer.h"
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

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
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
    return QCoreApplication::translate("quorin::AutoEqPanel", "偏差 %1 dB → %2 dB")
        .arg(QString::number(result.rmsBefore, 'f', 1), QString::number(result.rmsAfter, 'f', 1));
}

// The number a field holds, an empty field read as its hint (the default).
std::optional<double> numberIn(const QLineEdit *field)
{
    auto typed = readTypedNumber(field->text());
    if (typed.kind == TypedNumber::Kind::Empty)
        typed = readTypedNumber(field->placeholderText());
    if (typed.kind != TypedNumber::Kind::Number)
        return std::nullopt;
    return typed.value;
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

    QPointer<AutoEqPanel> self(this);
    _files->setAutoEqAction([self] {
        if (self)
            self->open();
    });
    _files->addMeasurementsListener([self] {
        if (self)
            self->_measurementsChanged();
    });
    // Another output drops the proposal; new bands or crossover of the outputs fitted make
    // it fit again.
    auto *watch = new NotifierWatch(this, [this] {
        _refreshTitle();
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
    watch->watch(Equalizer::instance()).watch(CrossOver::instance()).watch(Selection::instance());
    _retranslate();
    hide();
}

// A fit still running goes on in the pool with its own copy of what it needs; its result
// reaches no one (the watcher went with the panel).
AutoEqPanel::~AutoEqPanel() = default;

QLineEdit *AutoEqPanel::_field(const char *name, const QString &value, QWidget *parent)
{
    auto *field = makeNumberField(value, 56, parent);
    field->setText(value);
    _fieldNames.emplace_back(field, name);
    connect(field, &QLineEdit::textEdited, this, [this] { _edited = true; });
    // A value typed counts when the user leaves the field or presses Enter.
    connect(field, &QLineEdit::editingFinished, this, [this] {
        if (std::exchange(_edited, false))
            _inputsChanged();
    });
    return field;
}

void AutoEqPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void AutoEqPanel::_retranslate()
{
    _texts.retranslate();
    for (const auto &[field, name] : _fieldNames) {
        field->setAccessibleName(tr(name));
        field->setToolTip(field->accessibleName());
    }
    _status->setAccessibleName(tr("自动EQ结果"));
    _start->setAccessibleName(tr("起点"));
    // Only the words: the start chosen stays.
    _start->setItemText(0, tr("从平直开始"));
    _start->setItemText(1, tr("从当前频段开始"));
    _refreshTitle();
    _refreshTarget();
    _refreshStatus();
}

QWidget *AutoEqPanel::_buildTargetRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(_texts.label(QT_TR_NOOP("目标"), row));
    _houseButton = new CheckButton(
        {}, [this](bool) { useHouseCurve(); }, true, true, row);
    _texts.button(_houseButton, QT_TR_NOOP("房间曲线"));
    layout->addWidget(_houseButton);
    auto *targetFile = static_cast<QAbstractButton *>(makeClickButton(
        {}, [this] { loadTarget(); }, row));
    _texts.button(targetFile, QT_TR_NOOP("目标文件…"));
    layout->addWidget(targetFile);
    layout->addSpacing(10);
    const tuning::HouseCurve house;
    layout->addWidget(_texts.label(QT_TR_NOOP("低频"), row));
    _shelf = _field(QT_TR_NOOP("低频提升"), QString::number(house.bassShelfDb), row);
    layout->addWidget(_shelf);
    layout->addWidget(_texts.label(QT_TR_NOOP("dB，低于"), row));
    _shelfCorner = _field(QT_TR_NOOP("低频转折"), QString::number(house.bassCornerHz), row);
    layout->addWidget(_shelfCorner);
    layout->addWidget(makeWhiteLabel("Hz", row));
    layout->addSpacing(10);
    layout->addWidget(_texts.label(QT_TR_NOOP("高频"), row));
    _tilt = _field(QT_TR_NOOP("高频倾斜"), QString::number(house.tiltDbPerOctave), row);
    layout->addWidget(_tilt);
    layout->addWidget(_texts.label(QT_TR_NOOP("dB/倍频程，高于"), row));
    _tiltCorner = _field(QT_TR_NOOP("倾斜起点"), QString::number(house.tiltCornerHz), row);
    layout->addWidget(_tiltCorner);
    layout->addWidget(makeWhiteLabel("Hz", row));
    layout->addSpacing(10);
    _targetName = makeWhiteLabel({}, row);
    layout->addWidget(_targetName);
    layout->addStretch();
    return row;
}

QWidget *AutoEqPanel::_buildLimitsRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const autoeq::Limits limits;
    layout->addWidget(_texts.label(QT_TR_NOOP("匹配范围"), row));
    _low = _field(QT_TR_NOOP("匹配下限"), QString::number(limits.lowHz), row);
    layout->addWidget(_low);
    layout->addWidget(makeWhiteLabel("–", row));
    _high = _field(QT_TR_NOOP("匹配上限"), QString::number(limits.highHz), row);
    layout->addWidget(_high);
    layout->addWidget(makeWhiteLabel("Hz", row));
    layout->addSpacing(10);
    layout->addWidget(_texts.label(QT_TR_NOOP("单段最大提升"), row));
    _maxBoost = _field(QT_TR_NOOP("单段最大提升"), QString::number(limits.maxBoostDb), row);
    layout->addWidget(_maxBoost);
    layout->addWidget(makeWhiteLabel("dB", row));
    layout->addSpacing(10);
    layout->addWidget(_texts.label(QT_TR_NOOP("总提升不超过"), row));
    _maxTotalBoost =
        _field(QT_TR_NOOP("总提升不超过"), QString::number(limits.maxTotalBoostDb), row);
    layout->addWidget(_maxTotalBoost);
    layout->addWidget(makeWhiteLabel("dB", row));
    layout->addSpacing(10);
    layout->addWidget(makeWhiteLabel("Q", row));
    _minQ = _field(QT_TR_NOOP("Q下限"), QString::number(limits.minQ), row);
    layout->addWidget(_minQ);
    layout->addWidget(makeWhiteLabel("–", row));
    _maxQ = _field(QT_TR_NOOP("Q上限"), QString::number(limits.maxQ), row);
    layout->addWidget(_maxQ);
    layout->addStretch();
    return row;
}

QWidget *AutoEqPanel::_buildActionRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    _title = makeWhiteLabel({}, row);
    layout->addWidget(_title);
    layout->addSpacing(16);
    _status = makeWhiteLabel({}, row);
    layout->addWidget(_status);
    layout->addStretch();
    // The number of bands and the start sit here, where a window of 1024 pixels still has
    // room for them.
    layout->addWidget(_texts.label(QT_TR_NOOP("频段数"), row));
    // Empty: every band the output may use (its number is the hint).
    _bands = _field(QT_TR_NOOP("频段数"), {}, row);
    layout->addWidget(_bands);
    layout->addSpacing(10);
    const autoeq::Limits limits;
    _start = new QComboBox(row);
    styleDropDown(_start);
    _start->addItem({});
    _start->addItem({});
    _start->setCurrentIndex(limits.fromCurrent ? 1 : 0);
    connect(_start, &QComboBox::activated, this, [this] { _inputsChanged(); });
    layout->addWidget(_start);
    layout->addSpacing(16);
    const auto button = [this, row, layout](const char *text, std::function<void()> action) {
        auto *made = static_cast<ClickButton *>(makeClickButton({}, std::move(action), row));
        _texts.button(made, text);
        layout->addWidget(made);
        return made;
    };
    button(QT_TR_NOOP("计算"), [this] { compute(); });
    _apply = button(QT_TR_NOOP("应用"), [this] { apply(); });
    _apply->setEnabled(false);
    button(QT_TR_NOOP("取消"), [this] { cancel(); });
    return row;
}

void AutoEqPanel::open()
{
    _refreshTitle();
    if (_replaced != nullptr)
        _replaced->hide();
    show();
}

QString AutoEqPanel::resultText() const
{
    return _status->text();
}

void AutoEqPanel::compute()
{
    const std::vector<int> channels = _targets();
    QStringList missing;
    for (const int channel : channels) {
        if (!_files->hasMeasurement(channel))
            missing << channelNames[static_cast<std::size_t>(channel)];
    }
    if (!missing.isEmpty()) {
        _stopRunning();
        _dropProposal();
        _tell(channels.size() > 1
                  ? tr("%1 没有测量。联动时两个输出各按自己的测量计算：请先选中 %1，"
                       "用“加载测量”加载它的测量")
                        .arg(missing.join(tr("、")))
                  : tr("%1 没有测量：请先用“加载测量”加载这个输出的测量")
                        .arg(missing.join(tr("、"))));
        return;
    }

    // Every field is read before anything is fitted; the message names each that is not a
    // number.
    QStringList notNumbers;
    const auto read = [&notNumbers](const QLineEdit *field) {
        const auto value = numberIn(field);
        if (!value)
            notNumbers << "“" + field->accessibleName() + "”";
        return value.value_or(0);
    };
    autoeq::Limits limits;
    limits.lowHz = read(_low);
    limits.highHz = read(_high);
    limits.maxBoostDb = read(_maxBoost);
    limits.maxTotalBoostDb = read(_maxTotalBoost);
    limits.minQ = read(_minQ);
    limits.maxQ = read(_maxQ);
    limits.fromCurrent = _start->currentIndex() == 1;
    QString wrongBands;
    if (!_bands->text().trimmed().isEmpty()) {
        int usable = bandCount;
        for (const int channel : channels)
            usable = std::min(usable, autoeq::usableCount(DataCenter::instance(), channel));
        if (const auto bands = numberIn(_bands); !bands)
            read(_bands);
        else if (*bands != std::round(*bands) || *bands < 1 || *bands > usable)
            wrongBands = tr("频段数应为 1 到 %1 之间的整数").arg(usable);
        else
            limits.bands = static_cast<int>(*bands);
    }
    tuning::HouseCurve house;
    if (!_targetFile) {
        house.bassShelfDb = read(_shelf);
        house.bassCornerHz = read(_shelfCorner);
        house.tiltDbPerOctave = read(_tilt);
        house.tiltCornerHz = read(_tiltCorner);
    }
    QStringList problems;
    if (!notNumbers.isEmpty())
        problems << tr("%1 不是数字").arg(notNumbers.join(tr("、")));
    if (!wrongBands.isEmpty())
        problems << wrongBands;
    if (problems.isEmpty() && !_targetFile && tuning::checkHouseCurve(house)) {
        problems << tr("房间曲线的数值超出范围：转折频率应在 20–20000 Hz 之间，"
                       "低频提升应在 ±20 dB 之内，高频倾斜应在 ±6 dB/倍频程之内");
    }
    if (!problems.isEmpty()) {
        _stopRunning();
        _dropProposal();
        _tell(tr("不能计算自动EQ：%1").arg(problems.join(tr("；"))));
        return;
    }

    const auto &grid = autoeq::gridFrequencies();
    const std::vector<double> target = _targetFile ? tuning::targetOnGrid(*_targetFile, grid)
                                                   : tuning::houseCurveOnGrid(house, grid);
    const auto &store = DataCenter::instance();
    Job job{
        .number = ++_jobs, .channels = channels, .bands = {}, .crossOvers = {}, .limits = limits};
    std::vector<autoeq::Request> requests;
    for (const int channel : channels) {
        auto measured =
            tuning::averageOnGrid(_files->measurements(channel), grid, _files->smoothing()).level;
        requests.push_back(autoeq::requestFor(store, channel, std::move(measured), target, limits));
        job.bands.push_back(store.activeMode.equalizers[static_cast<std::size_t>(channel)]);
        job.crossOvers.push_back(store.activeMode.crossOvers[static_cast<std::size_t>(channel)]);
    }
    // The latest fit asked for is the one shown; the proposal on the graph stays until its
    // result replaces it, but cannot be applied meanwhile.
    _running = job;
    _latest->store(job.number);
    _edited = false;
    _apply->setEnabled(false);
    _refreshStatus();

    // The fit runs in the pool on its own copy of the requests; a fit superseded while it
    // waited for a thread is skipped.
    runInBackground<Outcomes>(
        this, _latest, job.number,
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
    // A later fit was asked for, or the panel was cancelled: this one is no longer wanted.
    if (!_running || _running->number != job.number)
        return;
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
    if (!problems.isEmpty()) {
        _dropProposal();
        // A linked pair's outputs each on a line of their own.
        _tell(tr("不能计算自动EQ：%1")
                  .arg((job.channels.size() > 1 ? "\n" : QString()) + problems.join('\n')));
        return;
    }
    const auto &shown = results.front();
    _curve->setPreview({shown.target, shown.before, shown.after});
    _proposal = Proposal{job, std::move(results)};
    _apply->setEnabled(true);
    _refreshStatus();
}

bool AutoEqPanel::_stillCurrent(const Job &job) const
{
    if (job.channels != _targets())
        return false;
    const auto &mode = DataCenter::instance().activeMode;
    for (std::size_t i = 0; i < job.channels.size(); ++i) {
        const auto channel = static_cast<std::size_t>(job.channels[i]);
        if (mode.equalizers[channel] != job.bands[i] ||
            mode.crossOvers[channel] != job.crossOvers[i])
            return false;
    }
    return true;
}

void AutoEqPanel::apply()
{
    if (!_proposal || _running)
        return;
    if (!_stillCurrent(_proposal->job)) {
        compute();
        return;
    }
    const Proposal proposal = std::move(*_proposal);
    const QString deviations = _status->text();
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
    // Each output of a linked pair has its own bands now: a link kept would copy one over
    // the other at the next edit.
    const auto &store = DataCenter::instance();
    if (channels.size() > 1 && DataCenter::isEqualizerLinked() && !store.linkEnabled &&
        proposal.results[0].bands != proposal.results[1].bands) {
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
    _stopRunning();
    _dropProposal();
    hide();
    if (_replaced != nullptr)
        _replaced->show();
}

void AutoEqPanel::loadTarget()
{
    const auto &picker = _files->picker();
    const auto path =
        picker.open ? picker.open(this, {.title = tr("目标文件"),
                                         .filter = tr("文本文件 (*.txt *.csv *.frd);;所有文件 (*)"),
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
    _targetFile = std::move(std::get<tuning::TargetCurve>(parsed));
    _targetFileName = name;
    _refreshTarget();
    _inputsChanged();
}

void AutoEqPanel::useHouseCurve()
{
    if (!_targetFile)
        return;
    _targetFile.reset();
    _targetFileName.clear();
    _refreshTarget();
    _inputsChanged();
}

void AutoEqPanel::_stopRunning()
{
    _running.reset();
    _latest->store(0);
}

void AutoEqPanel::_measurementsChanged()
{
    // Measurements cleared while a proposal shows take it away; new ones are fitted again.
    for (const int channel : _targets()) {
        if (!_files->hasMeasurement(channel)) {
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
    _proposal.reset();
    _curve->clearPreview();
    _apply->setEnabled(false);
    _refreshStatus();
}

void AutoEqPanel::_refreshTitle()
{
    const auto channels = _targets();
    _title->setText(tr("自动EQ %1").arg(outputsText(channels)));
    const int usable =
        channels.empty() ? 0 : autoeq::usableCount(DataCenter::instance(), channels.front());
    _bands->setPlaceholderText(QString::number(usable));
    _bands->setToolTip(tr("频段数：留空为全部可用频段（%1）").arg(usable));
}

void AutoEqPanel::_refreshTarget()
{
    const bool house = !_targetFile;
    _houseButton->setChecked(house);
    for (auto *field : {_shelf, _shelfCorner, _tilt, _tiltCorner})
        field->setEnabled(house);
    _targetName->setText(house ? QString() : tr("目标文件：%1").arg(_targetFileName));
}

void AutoEqPanel::_refreshStatus()
{
    if (_running) {
        _status->setText(tr("计算中…"));
        return;
    }
    if (!_proposal) {
        _status->clear();
        return;
    }
    // A linked pair's outputs each with its own deviation.
    const auto &channels = _proposal->job.channels;
    QStringList texts;
    for (std::size_t i = 0; i < _proposal->results.size(); ++i) {
        const QString text = deviationText(_proposal->results[i]);
        texts << (channels.size() > 1
                      ? channelNames[static_cast<std::size_t>(channels[i])] + " " + text
                      : text);
    }
    _status->setText(texts.join(tr("，")));
}

void AutoEqPanel::_tell(const QString &text)
{
    (new MessageDialog(ModalDialog::hostOf(this), text, {tr("确定")}, QSize(420, 200)))->open();
}

} // namespace quorin

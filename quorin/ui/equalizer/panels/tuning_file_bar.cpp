/*
 * Moves tuning data between text files, the store and the equalizer curve, for the selected
 * output. An import picks, reads, parses and plans before it writes, so a refusal leaves the store
 * as it was. Measurements live in the shared Measurements instance, not in this widget;
 * _showMeasurement() averages them on the frequencies of the predicted response and hands the
 * result to the curve. Two watches call it again, one when the output changes and one when the
 * measurements do. Texts are kept as sources and set by _retranslate(), at construction and on a
 * change of language.
 */
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"

#include "engine/atomic_file.h"
#include "engine/log.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/files/peq_text.h"
#include "quorin/core/files/text_lines.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/protocol/message/volume_message.h"
#include "quorin/core/session/measurements.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/file_result_text.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/style.h"
#include "quorin/ui/shared/toast.h"
#include "quorin/ui/shared/user_settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStringList>

#include <array>
#include <utility>
#include <vector>

namespace quorin {
namespace {

// The text files parametric-EQ programs write.
QString textFilter()
{
    return QCoreApplication::translate("quorin::TuningFileBar",
                                       "文本文件 (*.txt *.csv *.frd);;所有文件 (*)");
}

// More lines than this in a message would not fit the window.
constexpr int linesShown = 8;

// Keeps the first eight lines and counts the rest in one more: 11 lines give 8 and a ninth that
// says 3, while exactly 8 stay as they are.
QString joined(const QStringList &lines)
{
    QStringList shown = lines.mid(0, linesShown);
    if (lines.size() > linesShown)
        shown << QCoreApplication::translate("quorin::TuningFileBar", "……另有 %1 处")
                     .arg(lines.size() - linesShown);
    return shown.join('\n');
}

// The volume of an output as planned, in the store's hundredths of a dB: a round trip through
// dB could lose a hundredth.
void setOutputVolume(int channel, std::int64_t hundredths)
{
    // The store is written before the notice and the message, because neither is handed the new
    // value. The channel is used as an index unchecked, so it has to be a valid output.
    DataCenter::instance().activeMode.volumes[static_cast<std::size_t>(channel)] = hundredths;
    Volume::notify();
    VolumeMessage(channel).send();
}

// The smoothing of a measurement's average, as the drop-down offers it and as the settings
// keep the choice.
struct SmoothingChoice {
    tuning::Smoothing smoothing;
    // Only marked for translation here; _retranslate() looks it up in the current language.
    const char *text;
    // Read back through tuning::parseSmoothing at the next start, so it does not depend on the
    // language and has to stay a spelling that function accepts.
    const char *kept;
};
// The order is that of the drop-down: an item's index there is its row here, both when a choice is
// read and when one is shown.
constexpr std::array<SmoothingChoice, 4> smoothings{{
    {tuning::Smoothing::none, QT_TRANSLATE_NOOP("quorin::TuningFileBar", "不平滑"), "none"},
    {tuning::Smoothing::twelfthOctave, QT_TRANSLATE_NOOP("quorin::TuningFileBar", "1/12 倍频程"),
     "1/12"},
    {tuning::Smoothing::sixthOctave, QT_TRANSLATE_NOOP("quorin::TuningFileBar", "1/6 倍频程"),
     "1/6"},
    {tuning::Smoothing::thirdOctave, QT_TRANSLATE_NOOP("quorin::TuningFileBar", "1/3 倍频程"),
     "1/3"},
}};
const QString smoothingKey = QStringLiteral("curve/smoothing");

// Gives -1 for a smoothing without a row, which a combo box takes as no selection. setSmoothing()
// also indexes the table with the result, so a new smoothing needs a row before it can be set.
int smoothingIndex(tuning::Smoothing smoothing)
{
    for (std::size_t i = 0; i < smoothings.size(); ++i) {
        if (smoothings[i].smoothing == smoothing)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

TuningFileBar::TuningFileBar(EqualizerCurve *curve, std::function<std::vector<int>()> targets,
                             QWidget *parent)
    : QWidget(parent)
    , _curve(curve)
    , _targets(std::move(targets))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Makes a button without words and keeps it with its source text, which leaves all wording to
    // _retranslate(). The calls below wrap their texts in QT_TR_NOOP because tr() later gets a
    // variable, from which the translation tools cannot collect a text.
    const auto button = [this, row](const char *text, std::function<void()> action) {
        auto *made = static_cast<ClickButton *>(makeClickButton({}, std::move(action), this));
        _buttons.emplace_back(made, text);
        row->addWidget(made);
        return made;
    };
    button(QT_TR_NOOP("导入EQ"), [this] { importEq(); });
    button(QT_TR_NOOP("导出EQ"), [this] { exportEq(); });
    button(QT_TR_NOOP("加载测量"), [this] { loadMeasurement(); });
    _clear = button(QT_TR_NOOP("清除测量"), [this] { clearMeasurement(); });
    _clear->setEnabled(false);
    _smoothingBox = new QComboBox(this);
    styleDropDown(_smoothingBox);
    // Empty items hold the places: _retranslate() sets their words by index, and an index can be
    // selected only when its item exists.
    for (std::size_t i = 0; i < smoothings.size(); ++i)
        _smoothingBox->addItem({});
    // The smoothing chosen last time: a display choice kept between runs.
    auto &measured = Measurements::instance();
    // Text that does not parse leaves Measurements with the smoothing it has. This runs before the
    // watch on Measurements is set up, so the box is filled from the final value.
    if (const auto kept =
            tuning::parseSmoothing(settings::value(smoothingKey).toString().toStdString()))
        measured.setSmoothing(*kept);
    _smoothingBox->setCurrentIndex(smoothingIndex(measured.smoothing()));
    // Only a choice of the user reports; setSmoothing shows its own.
    connect(_smoothingBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(smoothings.size()))
            setSmoothing(smoothings[static_cast<std::size_t>(index)].smoothing);
    });
    row->addWidget(_smoothingBox);
    // The action is looked up at the click, so setAutoEqAction() may be called after construction;
    // until then a click does nothing.
    button(QT_TR_NOOP("自动EQ…"), [this] {
        if (_autoEqAction)
            _autoEqAction();
    });
    // The buttons and items have no words until this first call, which has to follow the creation
    // of all of them.
    _retranslate();

    // A switch of output shows that output's measurement.
    auto *watch = new NotifierWatch(this, [this] {
        // Compares with the output drawn last, so that a notice which leaves the selection alone
        // does not compute the average again.
        if (_shownChannel != DataCenter::currentEqualizerChannel())
            _showMeasurement();
    });
    watch->watch(Equalizer::instance()).watch(Selection::instance());
    // Measurements changed elsewhere are shown too (those of this bar are at once).
    auto *measurementsWatch = new NotifierWatch(this, [this] { _showMeasurement(); });
    measurementsWatch->watch(measured);
}

void TuningFileBar::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void TuningFileBar::_retranslate()
{
    for (const auto &[button, text] : _buttons) {
        button->setText(tr(text));
        button->setAccessibleName(button->text());
    }
    // The drop-down has no caption beside it, so the tool tip and the accessible name say what it
    // is for.
    _smoothingBox->setAccessibleName(tr("平滑"));
    _smoothingBox->setToolTip(tr("测量平均的平滑"));
    // Only the words: the choice and its signals stay as they are.
    for (std::size_t i = 0; i < smoothings.size(); ++i)
        _smoothingBox->setItemText(static_cast<int>(i), tr(smoothings[i].text));
}

bool TuningFileBar::hasMeasurement(int channel)
{
    return Measurements::instance().has(channel);
}

// Hands out a reference to the shared list, not a copy: fetch it again after a load or a clear
// instead of keeping it.
const std::vector<tuning::Measurement> &TuningFileBar::measurements(int channel)
{
    return Measurements::instance().positionsOf(channel);
}

tuning::Smoothing TuningFileBar::smoothing()
{
    return Measurements::instance().smoothing();
}

void TuningFileBar::setSmoothing(tuning::Smoothing smoothing)
{
    // Set even when the smoothing is already the current one, so the box agrees with it after a
    // call from code too. setCurrentIndex does not emit activated, so this does not lead back
    // here.
    _smoothingBox->setCurrentIndex(smoothingIndex(smoothing));
    // Choosing the current item again neither writes the settings nor redraws the curve.
    if (TuningFileBar::smoothing() == smoothing)
        return;
    settings::setValue(
        smoothingKey,
        QString::fromLatin1(smoothings[static_cast<std::size_t>(smoothingIndex(smoothing))].kept));
    // Has to come before the redraw, which reads the smoothing back from Measurements.
    Measurements::instance().setSmoothing(smoothing);
    _showMeasurement();
}

std::optional<QStringList> TuningFileBar::_pickSeveral(const QString &title)
{
    const FileQuestion question{.title = title,
                                .filter = fileFilterFor(files::FileRole::measurement),
                                .suggestedName = {},
                                .kind = "measurements"};
    // A picker with only `open` still works and gives a list of one file. With neither function
    // the result is the same as for a cancelled dialog.
    if (_picker.openSeveral)
        return _picker.openSeveral(this, question);
    const auto path = _picker.open ? _picker.open(this, question) : std::nullopt;
    return path ? std::optional(QStringList{*path}) : std::nullopt;
}

// A cancelled dialog is silent and an unreadable file is reported here, so the caller can simply
// return when it gets nothing.
std::optional<std::pair<QString, std::string>> TuningFileBar::_openText(const QString &title,
                                                                        const QString &unreadable)
{
    const FileQuestion question{
        .title = title, .filter = textFilter(), .suggestedName = {}, .kind = "eq"};
    const auto path = _picker.open ? _picker.open(this, question) : std::nullopt;
    if (!path)
        return std::nullopt;
    const QString name = QFileInfo(*path).fileName();
    std::string text;
    // A returned value is the reason for a failure; nothing means the text was read. The reason
    // and the full path go to the log, while the user sees the bare file name.
    if (const auto why = tuning::readTextFile(filesystemPath(*path), text)) {
        engine::log("TuningFileBar: " + path->toStdString() + " " + *why);
        _tell(unreadable.arg(name));
        return std::nullopt;
    }
    return std::pair{name, std::move(text)};
}

// Runs in two passes: the first plans every target and changes nothing, the second writes. If the
// targets are 2 and 3 and output 3 cannot take the file, the finished plan for 2 is dropped as
// well and both keep their values.
void TuningFileBar::importEq()
{
    const auto opened = _openText(tr("导入EQ"), tr("不能导入 %1：无法打开文件"));
    if (!opened)
        return;
    const auto &[name, text] = *opened;
    const auto parsed = tuning::parsePeqText(text);
    QStringList refusals;
    std::vector<std::pair<int, tuning::PeqImport>> plans;
    // The parser gives either a list of problems or the parsed text. With problems no target is
    // planned, and the std::get in the other branch relies on this test.
    if (const auto *problems = std::get_if<std::vector<tuning::PeqProblem>>(&parsed)) {
        for (const auto &problem : *problems)
            refusals << peqProblemText(problem);
    } else {
        for (const int channel : _targets()) {
            auto planned = tuning::planPeqImport(std::get<tuning::PeqText>(parsed),
                                                 DataCenter::instance(), channel);
            if (auto *plan = std::get_if<tuning::PeqImport>(&planned)) {
                plans.emplace_back(channel, std::move(*plan));
                continue;
            }
            for (const auto &problem : std::get<std::vector<tuning::PeqProblem>>(planned))
                refusals << peqProblemText(problem);
            // Planning ends at the first output that refuses, so the message lists the problems of
            // that one alone.
            break;
        }
    }
    if (!refusals.isEmpty()) {
        _tell(tr("不能导入 %1，没有改动任何数值：\n%2").arg(name, joined(refusals)));
        return;
    }

    QStringList clamped;
    std::vector<int> channels;
    for (const auto &[channel, plan] : plans)
        channels.push_back(channel);
    {
        // The whole file, on both outputs of a linked pair, as one step.
        History::Step step({.name = QT_TRANSLATE_NOOP("History", "导入EQ %1"),
                            .editedOutput = -1,
                            .arguments = {outputsText(channels).toStdString()}});
        // The step lasts until the end of the enclosing block, so a write that belongs to this
        // import has to stay inside it. Bands are set for each target; volume and crossover are
        // touched only when the plan holds them.
        for (const auto &[channel, plan] : plans) {
            Equalizer::setBands(channel, plan.bands);
            if (plan.volume)
                setOutputVolume(channel, *plan.volume);
            if (plan.crossOver)
                CrossOver::set(channel, *plan.crossOver);
            // Lists the adjustments of the first plan that has any: when both outputs of a pair
            // have three values adjusted, the message shows three lines, not six.
            if (clamped.isEmpty()) {
                for (const auto &clamp : plan.clamped)
                    clamped << peqClampText(clamp);
            }
        }
    }
    // Called once, after the step has closed and every target is written, so it does not meet a
    // pair of which only one output is done.
    EqualizerResponse::instance().followStore();
    if (clamped.isEmpty())
        showToast(tr("已导入 %1 到 %2").arg(name, outputsText(channels)));
    else
        _tell(tr("已导入 %1 到 %2，有数值按放大器的范围和步进作了调整：\n%3")
                  .arg(name, outputsText(channels), joined(clamped)));
}

void TuningFileBar::exportEq()
{
    const int channel = DataCenter::currentEqualizerChannel();
    // The channel test also guards the lookup in channelNames below. A picker without `save` makes
    // the export do nothing.
    if (!isChannel(channel) || !_picker.save)
        return;
    const auto path = _picker.save(
        this, {.title = tr("导出EQ"),
               .filter = tr("文本文件 (*.txt)"),
               .suggestedName = channelNames[static_cast<std::size_t>(channel)] + ".txt",
               .kind = "eq"});
    if (!path)
        return;
    const std::string text = tuning::toPeqText(DataCenter::instance(), channel);
    // The writer takes bytes; they are copied one for one, so encoding and line ends stay as
    // toPeqText made them.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const QString name = QFileInfo(*path).fileName();
    // A result that tests true means failure here, as with readTextFile.
    if (engine::writeFileAtomically(filesystemPath(*path), bytes)) {
        _tell(tr("导出失败：无法写入文件（请检查文件夹、写入权限和磁盘空间）"));
        return;
    }
    showToast(tr("已导出 %1").arg(name));
}

void TuningFileBar::loadMeasurement()
{
    // Read once, before the dialog opens: the files go to the output selected at that moment, and
    // the messages name the same one.
    const int channel = DataCenter::currentEqualizerChannel();
    const auto paths = isChannel(channel) ? _pickSeveral(tr("加载测量")) : std::nullopt;
    if (!paths || paths->isEmpty())
        return;
    // Every file is read first: one that cannot be taken leaves the output's measurements as
    // they were.
    const QString untouched =
        paths->size() > 1
            ? "\n" + tr("所选的 %1 个文件都没有加载，原来的测量不变").arg(paths->size())
            : QString();
    // Filled together, one entry per file, so an index means the same file in both.
    std::vector<tuning::Measurement> positions;
    std::vector<std::string> fileNames;
    QStringList names;
    // The first bad file ends the load. With three files of which the second does not parse, the
    // third is not opened and the first, already parsed, is dropped with the local list.
    for (const QString &path : *paths) {
        const QString name = QFileInfo(path).fileName();
        std::string text;
        if (const auto why = tuning::readTextFile(filesystemPath(path), text)) {
            engine::log("TuningFileBar: " + path.toStdString() + " " + *why);
            _tell(tr("不能加载 %1：无法打开文件").arg(name) + untouched);
            return;
        }
        auto parsed = tuning::parseMeasurement(text);
        if (const auto *problem = std::get_if<tuning::MeasurementProblem>(&parsed)) {
            _tell(tr("不能加载 %1：%2").arg(name, measurementProblemText(*problem)) + untouched);
            return;
        }
        positions.push_back(std::move(std::get<tuning::Measurement>(parsed)));
        names << name;
        fileNames.push_back(name.toStdString());
    }
    // The one change to the shared measurements, reached when all files have parsed. Both lists
    // are moved away here, so the messages below count and name the files through `names`.
    Measurements::instance().output(channel).replace(std::move(positions), std::move(fileNames));
    _showMeasurement();
    const QString &output = channelNames[static_cast<std::size_t>(channel)];
    if (names.size() == 1)
        showToast(tr("已加载 %1 的测量 %2").arg(output, names.front()));
    else
        showToast(tr("已加载 %1 的 %2 个测量位置（%3），显示功率平均")
                      .arg(output, QString::number(names.size()), names.join(tr("、"))));
}

void TuningFileBar::clearMeasurement()
{
    const int channel = DataCenter::currentEqualizerChannel();
    if (!isChannel(channel))
        return;
    // Concerns the selected output alone.
    Measurements::instance().output(channel).clear();
    _showMeasurement();
}

void TuningFileBar::_showMeasurement()
{
    const int channel = DataCenter::currentEqualizerChannel();
    // Noted before the early return, so an output without a measurement also counts as drawn and
    // the watch on the selection does not redraw it at each notice.
    _shownChannel = channel;
    const bool shown = hasMeasurement(channel);
    _clear->setEnabled(shown);
    if (!shown) {
        _curve->setMeasurement({});
        // Emptied along with the level, or the spread of the output shown before would stay on the
        // curve.
        _curve->setSpread({}, {});
        return;
    }
    const auto &response = EqualizerResponse::instance().freqGainPairs;
    // The predicted response supplies the frequencies and its gains are ignored, so the
    // measurement is worked out at the same points as the prediction it is drawn with.
    std::vector<double> frequencies;
    frequencies.reserve(response.size());
    for (const auto &[frequency, gain] : response)
        frequencies.push_back(frequency);
    const auto &positions = measurements(channel);
    auto average = tuning::averageOnGrid(positions, frequencies, smoothing());
    _curve->setMeasurement(std::move(average.level));
    // One position has no spread: it looks as a single measurement always did.
    if (positions.size() > 1)
        _curve->setSpread(std::move(average.lowest), std::move(average.highest));
    else
        _curve->setSpread({}, {});
}

void TuningFileBar::_tell(const QString &text)
{
    (new MessageDialog(ModalDialog::hostOf(this), text, {tr("确定")}, QSize(420, 200)))->open();
}

} // namespace quorin

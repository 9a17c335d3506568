/*
 * Carries equalizer settings between text files and the store, and keeps one measured response per
 * output in the widget itself, so these go when the bar is destroyed. Both ways of reading a file
 * pass through _openText() and then a parser, and change nothing until the parser has accepted the
 * text. An import also plans every target before its first write. After a load, a clear or a
 * switch of output, _showMeasurement() brings the curve and the clear button in line with the
 * selected output.
 */
#include "quorin/ui/equalizer/tuning_file_bar.h"

#include "engine/atomic_file.h"
#include "engine/log.h"
#include "quorin/controls/click_button.h"
#include "quorin/equalizer_response.h"
#include "quorin/history.h"
#include "quorin/message/volume_message.h"
#include "quorin/models/cross_over.h"
#include "quorin/models/equalizer.h"
#include "quorin/models/volume.h"
#include "quorin/tuning_files/peq_text.h"
#include "quorin/tuning_files/text_lines.h"
#include "quorin/ui/channel_names.h"
#include "quorin/ui/equalizer/equalizer_curve.h"
#include "quorin/ui/file_result_text.h"
#include "quorin/ui/message_dialog.h"
#include "quorin/ui/notifier_watch.h"
#include "quorin/ui/style.h"
#include "quorin/ui/toast.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QStringList>

#include <vector>

namespace quorin {
namespace {

// The text files a tuner's tools write: parametric EQ, measured responses.
constexpr const char *textFilter = "文本文件 (*.txt *.csv *.frd);;所有文件 (*)";

// More lines than this in a message would not fit the window.
constexpr int linesShown = 8;

// Shortens long lists: 20 lines become the first 8 and one that says 12 more.
QString joined(const QStringList &lines)
{
    QStringList shown = lines.mid(0, linesShown);
    if (lines.size() > linesShown)
        shown << QString("……另有 %1 处").arg(lines.size() - linesShown);
    return shown.join('\n');
}

// The volume of an output as planned, in the store's hundredths of a dB: a round trip through
// dB could lose a hundredth.
void setOutputVolume(int channel, std::int64_t hundredths)
{
    // The value goes into the store first, since the notice and the message that follow do not
    // carry it.
    DataCenter::instance().activeMode.volumes[static_cast<std::size_t>(channel)] = hundredths;
    Volume::notify();
    VolumeMessage(channel).send();
}

// Gives the names in the order of `channels`, with a slash between two and none for a single one.
// Each number indexes channelNames unchecked, so only valid outputs may be passed.
QString outputsText(const std::vector<int> &channels)
{
    QStringList names;
    for (const int channel : channels)
        names << channelNames[static_cast<std::size_t>(channel)];
    return names.join('/');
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
    row->addWidget(makeClickButton(
        "导入EQ", [this] { importEq(); }, this));
    row->addWidget(makeClickButton(
        "导出EQ", [this] { exportEq(); }, this));
    row->addWidget(makeClickButton(
        "加载测量", [this] { loadMeasurement(); }, this));
    // Kept as a member because _showMeasurement() switches it on and off. The cast is unchecked
    // and relies on makeClickButton creating a ClickButton.
    _clear = static_cast<ClickButton *>(makeClickButton(
        "清除测量", [this] { clearMeasurement(); }, this));
    row->addWidget(_clear);
    // Every slot of _measurements is empty at this point, so there is nothing to clear yet.
    _clear->setEnabled(false);

    // A switch of output shows that output's measurement.
    auto *watch = new NotifierWatch(this, [this] {
        // Notices that leave the selected output as it is are ignored, which saves working out the
        // same curve again.
        if (_shownChannel != DataCenter::currentEqualizerChannel())
            _showMeasurement();
    });
    watch->watch(Equalizer::instance()).watch(Selection::instance());
}

bool TuningFileBar::hasMeasurement(int channel) const
{
    // The range test stands first, so a number that is no channel gives false instead of indexing
    // the array.
    return isChannel(channel) && _measurements[static_cast<std::size_t>(channel)].has_value();
}

// Returns nothing both for a cancelled dialog and for an unreadable file. The second has been
// reported by then, so callers return without a message of their own.
std::optional<std::pair<QString, std::string>> TuningFileBar::_openText(const QString &title,
                                                                        const QString &refusal)
{
    const FileQuestion question{.title = title, .filter = textFilter, .suggestedName = {}};
    const auto path = _picker.open ? _picker.open(this, question) : std::nullopt;
    if (!path)
        return std::nullopt;
    const QString name = QFileInfo(*path).fileName();
    std::string text;
    // A value here is the reason for a failure. It is logged with the full path; the dialog shows
    // the file name alone.
    if (const auto why = tuning::readTextFile(filesystemPath(*path), text)) {
        engine::log("TuningFileBar: " + path->toStdString() + " " + *why);
        _tell(refusal + " " + name + "：无法打开文件");
        return std::nullopt;
    }
    return std::pair{name, std::move(text)};
}

// Plans for all targets are collected before the first write, so a linked pair takes the file
// together or not at all.
void TuningFileBar::importEq()
{
    const auto opened = _openText("导入EQ", "不能导入");
    if (!opened)
        return;
    const auto &[name, text] = *opened;
    const auto parsed = tuning::parsePeqText(text);
    QStringList refusals;
    std::vector<std::pair<int, tuning::PeqImport>> plans;
    // Holds problems when the text did not parse; the targets are then not asked, and the refusal
    // below lists these problems.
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
            // One refusing output is enough to refuse the file, so the remaining targets are not
            // planned.
            break;
        }
    }
    if (!refusals.isEmpty()) {
        _tell("不能导入 " + name + "，没有改动任何数值：\n" + joined(refusals));
        return;
    }

    QStringList clamped;
    std::vector<int> channels;
    for (const auto &[channel, plan] : plans)
        channels.push_back(channel);
    {
        // The whole file, on both outputs of a linked pair, as one step.
        History::Step step(
            {.name = ("导入EQ " + outputsText(channels)).toStdString(), .editedOutput = -1});
        // Has to stay in the block that holds `step`, whose lifetime bounds the history step. A
        // plan without a volume or a crossover leaves the output's present one in place.
        for (const auto &[channel, plan] : plans) {
            Equalizer::setBands(channel, plan.bands);
            if (plan.volume)
                setOutputVolume(channel, *plan.volume);
            if (plan.crossOver)
                CrossOver::set(channel, *plan.crossOver);
            // Takes the adjustments from the first plan that has some, so a pair with the same two
            // adjustments is reported with two lines instead of four.
            if (clamped.isEmpty()) {
                for (const auto &clamp : plan.clamped)
                    clamped << peqClampText(clamp);
            }
        }
    }
    // Follows the loop, so that all targets are in the store by then.
    EqualizerResponse::instance().followStore();
    const QString done = "已导入 " + name + " 到 " + outputsText(channels);
    if (clamped.isEmpty())
        showToast(done);
    else
        _tell(done + "，有数值按放大器的范围和步进作了调整：\n" + joined(clamped));
}

void TuningFileBar::exportEq()
{
    const int channel = DataCenter::currentEqualizerChannel();
    // Without a valid channel there would be no name to suggest below, and without `save` no way
    // to ask for a path.
    if (!isChannel(channel) || !_picker.save)
        return;
    const auto path = _picker.save(
        this, {.title = "导出EQ",
               .filter = "文本文件 (*.txt)",
               .suggestedName = channelNames[static_cast<std::size_t>(channel)] + ".txt"});
    if (!path)
        return;
    const std::string text = tuning::toPeqText(DataCenter::instance(), channel);
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const QString name = QFileInfo(*path).fileName();
    // Tests true on failure, so the success message is reached only after the file is written.
    if (engine::writeFileAtomically(filesystemPath(*path), bytes)) {
        _tell("导出失败：无法写入文件（请检查文件夹、写入权限和磁盘空间）");
        return;
    }
    showToast("已导出 " + name);
}

void TuningFileBar::loadMeasurement()
{
    // Fixed before the dialog opens; the response is stored under this output and the message
    // names it.
    const int channel = DataCenter::currentEqualizerChannel();
    const auto opened = isChannel(channel) ? _openText("加载测量", "不能加载") : std::nullopt;
    if (!opened)
        return;
    const auto &[name, text] = *opened;
    auto parsed = tuning::parseMeasurement(text);
    if (const auto *problem = std::get_if<tuning::MeasurementProblem>(&parsed)) {
        _tell("不能加载 " + name + "：" + measurementProblemText(*problem));
        return;
    }
    // Reached only with a parsed response, so a failed load leaves the earlier one in place.
    // Storing comes before the redraw, which reads this slot.
    _measurements[static_cast<std::size_t>(channel)] =
        std::move(std::get<tuning::Measurement>(parsed));
    _showMeasurement();
    showToast("已加载 " + channelNames[static_cast<std::size_t>(channel)] + " 的测量 " + name);
}

void TuningFileBar::clearMeasurement()
{
    const int channel = DataCenter::currentEqualizerChannel();
    if (!isChannel(channel))
        return;
    // Empties the slot of the selected output; the redraw then finds nothing, clears the curve and
    // disables the button.
    _measurements[static_cast<std::size_t>(channel)].reset();
    _showMeasurement();
}

void TuningFileBar::_showMeasurement()
{
    const int channel = DataCenter::currentEqualizerChannel();
    // Set for an output without a measurement too, or the watch would take each later notice for a
    // switch.
    _shownChannel = channel;
    const bool shown = hasMeasurement(channel);
    _clear->setEnabled(shown);
    if (!shown) {
        _curve->setMeasurement({});
        return;
    }
    // Only the frequencies are used: they are the grid on which the measurement is worked out, the
    // same as that of the predicted response.
    const auto &response = EqualizerResponse::instance().freqGainPairs;
    std::vector<double> frequencies;
    frequencies.reserve(response.size());
    for (const auto &[frequency, gain] : response)
        frequencies.push_back(frequency);
    // The slot may be dereferenced because hasMeasurement() was true above.
    _curve->setMeasurement(
        tuning::measurementOnGrid(*_measurements[static_cast<std::size_t>(channel)], frequencies));
}

void TuningFileBar::_tell(const QString &text)
{
    (new MessageDialog(ModalDialog::hostOf(this), text, {"确定"}, QSize(420, 200)))->open();
}

} // namespace quorin

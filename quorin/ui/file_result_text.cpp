/*
 * Turns the outcome of a preset file operation into one line of Chinese text, empty when there is
 * no problem. fileProblemText picks the sentence and, for a value out of range, appends what
 * outOfRangeText builds: where the value sits, its field name, the value, and what is allowed. The
 * helpers turn a field, a stored number and a channel index into words, so the value and its
 * limits share one format.
 */
#include "quorin/ui/file_result_text.h"

#include "quorin/ui/channel_names.h"

#include <QStringList>

namespace quorin {
namespace {

QString fieldText(ParameterField field)
{
    switch (field) {
    case ParameterField::volume:
        return "音量";
    case ParameterField::delay:
        return "延时";
    case ParameterField::phase:
        return "相位";
    case ParameterField::bandActive:
        return "频段开关";
    case ParameterField::highPassFrequency:
        return "高通频率";
    case ParameterField::highPassSlope:
        return "高通斜率";
    case ParameterField::lowPassFrequency:
        return "低通频率";
    case ParameterField::lowPassSlope:
        return "低通斜率";
    case ParameterField::gain:
        return "增益";
    case ParameterField::qValue:
        return "Q值";
    case ParameterField::frequency:
        return "频率";
    case ParameterField::bassOn:
        return "低音管理开关";
    case ParameterField::bassCentreFrequency:
        return "低音中心频率";
    case ParameterField::bassBoost:
        return "低音增强";
    case ParameterField::bassElasticity:
        return "低音弹性";
    case ParameterField::source:
        return "音源";
    case ParameterField::masterVolume:
        return "总音量";
    case ParameterField::combiner:
        return "合并";
    case ParameterField::stereoMono:
        return "立体声/单声道";
    case ParameterField::highMix:
        return "高电平路由";
    case ParameterField::highInputPhase:
        return "高电平输入相位";
    case ParameterField::lowMix:
        return "低电平路由";
    case ParameterField::lowInputPhase:
        return "低电平输入相位";
    case ParameterField::digitalMix:
        return "数字路由";
    case ParameterField::digitalInputPhase:
        return "数字输入相位";
    case ParameterField::gateOn:
        return "噪声门开关";
    case ParameterField::gateThreshold:
        return "噪声门阈值";
    case ParameterField::gateTime:
        return "噪声门时间";
    case ParameterField::modeMask:
        return "模式标记";
    }
    // The switch has no default, so a compiler can point out an enumerator that lacks a name; a
    // number outside the enumeration ends here.
    return "参数";
}

// For these fields OutOfRange::index is an input channel; for the others outOfRangeText adds it to
// the field name as a number counted from 1.
bool isMixField(ParameterField field)
{
    switch (field) {
    case ParameterField::highMix:
    case ParameterField::highInputPhase:
    case ParameterField::lowMix:
    case ParameterField::lowInputPhase:
    case ParameterField::digitalMix:
    case ParameterField::digitalInputPhase:
        return true;
    default:
        return false;
    }
}

// A value in store units as the pages show it.
QString valueText(ParameterField field, std::int64_t value)
{
    // The fractions need a double: integer division would turn -1250 / 100 into -12 and lose the
    // half decibel.
    const auto number = static_cast<double>(value);
    switch (field) {
    case ParameterField::volume:
    case ParameterField::gain:
        // Stored in hundredths: -1250 reads -12.50 dB.
        return QString::number(number / 100, 'f', 2) + " dB";
    case ParameterField::masterVolume:
    case ParameterField::gateThreshold:
        return QString::number(value) + " dB";
    case ParameterField::delay:
        // 50 units make a millisecond, so 125 reads 2.50 ms.
        return QString::number(number / 50, 'f', 2) + " ms";
    case ParameterField::qValue:
        // Stored in tenths: 7 reads 0.7.
        return QString::number(number / 10, 'f', 1);
    case ParameterField::frequency:
    case ParameterField::highPassFrequency:
    case ParameterField::lowPassFrequency:
        return QString::number(value) + " Hz";
    case ParameterField::highPassSlope:
    case ParameterField::lowPassSlope:
        return QString::number(value) + "dB";
    case ParameterField::bassBoost:
    case ParameterField::bassElasticity:
    case ParameterField::highMix:
    case ParameterField::lowMix:
    case ParameterField::digitalMix:
        return QString::number(value) + " %";
    case ParameterField::gateTime:
        return QString::number(value) + " s";
    default:
        return QString::number(value);
    }
}

QString channelText(int index)
{
    // An index outside the list shows as the plain number, not counted from 1, instead of reading
    // past the names.
    return index >= 0 && index < static_cast<int>(channelNames.size()) ? channelNames[index]
                                                                       : QString::number(index);
}

} // namespace

QString outOfRangeText(const OutOfRange &problem)
{
    QStringList place;
    // The parts go from the widest place to the narrowest, and an optional that is unset leaves no
    // gap. Modes and bands are stored from 0 and shown from 1: mode 0 reads 模式1.
    if (problem.mode)
        place << QString("模式%1").arg(*problem.mode + 1);
    if (problem.index && isMixField(problem.field))
        place << "输入" + channelText(*problem.index);
    if (problem.output)
        place << channelText(*problem.output);
    if (problem.band)
        place << QString("频段%1").arg(*problem.band + 1);
    QString name = fieldText(problem.field);
    // Index 1 of gateTime reads 噪声门时间2.
    if (problem.index && !isMixField(problem.field))
        name += QString::number(*problem.index + 1);
    place << name << valueText(problem.field, problem.value);

    QStringList allowed;
    // With no list of values the limits are a range. A gain of 1500 in band 4 with limits -1200
    // and 1200 ends as 频段5 增益 15.00 dB，允许 -12.00 dB…12.00 dB.
    if (problem.allowedValues.empty()) {
        allowed << valueText(problem.field, problem.minimum) + "…" +
                       valueText(problem.field, problem.maximum);
    } else {
        for (const std::int64_t value : problem.allowedValues)
            allowed << valueText(problem.field, value);
    }
    return place.join(' ') + "，允许 " + allowed.join("、");
}

QString fileProblemText(const FileResult &result)
{
    switch (result.problem) {
    case FileProblem::none:
        return {};
    case FileProblem::cannotOpen:
        return "无法打开文件";
    case FileProblem::notPreset:
        return "不是预设文件";
    case FileProblem::newerFormat:
        return "预设文件的格式版本不受支持";
    case FileProblem::outOfRange:
        // The detail is optional: without it the sentence stands alone, and the empty optional is
        // not dereferenced.
        return result.outOfRange ? "数值超出范围：" + outOfRangeText(*result.outOfRange)
                                 : QString("数值超出范围");
    case FileProblem::cannotWrite:
        return "无法写入文件（请检查文件夹、写入权限和磁盘空间）";
    }
    return {};
}

} // namespace quorin

/*
 * Turns the results of reading, writing and fitting files into sentences for the user. Each public
 * function takes one kind of problem, picks the sentence by its kind and fills in the numbers,
 * with onLine() putting the line of the file in front where there is one. For preset values,
 * placeOf() says where a value lies and valueText() gives it the scale and unit of the pages.
 * Texts are looked up at each call, so they follow the current language, but a string already
 * returned does not change.
 */
#include "quorin/ui/shared/file_result_text.h"

#include "quorin/ui/shared/channel_names.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cmath>
#include <utility>

namespace quorin {
namespace {

// The texts of the messages about files, in the language the program speaks now.
struct FileResultText {
    // Gives this plain struct a tr() of its own, without QObject. The name in brackets is the
    // translation context, so renaming it would lose the existing translations.
    Q_DECLARE_TR_FUNCTIONS(quorin::FileResultText)
};

} // namespace

std::filesystem::path filesystemPath(const QString &path)
{
#ifdef _WIN32
    // Windows paths are wide strings; a narrow string would be read in the system's code page and
    // could spoil Chinese file names.
    return std::filesystem::path(path.toStdWString());
#else
    // encodeName() gives the bytes Qt itself uses for file names on this platform.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

namespace {

// The switch has no default, so that a compiler that checks enum switches can point out a new
// field without a name. The text after it serves a value outside the listed ones.
QString fieldText(ParameterField field)
{
    switch (field) {
    case ParameterField::volume:
        return FileResultText::tr("音量");
    case ParameterField::delay:
        return FileResultText::tr("延时");
    case ParameterField::phase:
        return FileResultText::tr("相位");
    case ParameterField::bandActive:
        return FileResultText::tr("频段开关");
    case ParameterField::highPassFrequency:
        return FileResultText::tr("高通频率");
    case ParameterField::highPassSlope:
        return FileResultText::tr("高通斜率");
    case ParameterField::lowPassFrequency:
        return FileResultText::tr("低通频率");
    case ParameterField::lowPassSlope:
        return FileResultText::tr("低通斜率");
    case ParameterField::gain:
        return FileResultText::tr("增益");
    case ParameterField::qValue:
        return FileResultText::tr("Q值");
    case ParameterField::frequency:
        return FileResultText::tr("频率");
    case ParameterField::bassOn:
        return FileResultText::tr("低音管理开关");
    case ParameterField::bassCentreFrequency:
        return FileResultText::tr("低音中心频率");
    case ParameterField::bassBoost:
        return FileResultText::tr("低音增强");
    case ParameterField::bassElasticity:
        return FileResultText::tr("低音弹性");
    case ParameterField::source:
        return FileResultText::tr("音源");
    case ParameterField::masterVolume:
        return FileResultText::tr("总音量");
    case ParameterField::combiner:
        return FileResultText::tr("合并");
    case ParameterField::stereoMono:
        return FileResultText::tr("立体声/单声道");
    case ParameterField::highMix:
        return FileResultText::tr("高电平路由");
    case ParameterField::highInputPhase:
        return FileResultText::tr("高电平输入相位");
    case ParameterField::lowMix:
        return FileResultText::tr("低电平路由");
    case ParameterField::lowInputPhase:
        return FileResultText::tr("低电平输入相位");
    case ParameterField::digitalMix:
        return FileResultText::tr("数字路由");
    case ParameterField::digitalInputPhase:
        return FileResultText::tr("数字输入相位");
    case ParameterField::gateOn:
        return FileResultText::tr("噪声门开关");
    case ParameterField::gateThreshold:
        return FileResultText::tr("噪声门阈值");
    case ParameterField::gateTime:
        return FileResultText::tr("噪声门时间");
    case ParameterField::modeMask:
        return FileResultText::tr("模式标记");
    }
    return FileResultText::tr("参数");
}

// Tells how OutOfRange::index is to be read: for these fields it is an input and is shown by its
// channel name, for the others it is a plain number added to the field's name. A new routing field
// must be added here as well as in fieldText().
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
    // The scaled fields divide this double, since integer division would lose the decimals: a gain
    // of -1250 reads "-12.50 dB", a delay of 125 reads "2.50 ms" and a Q of 7 reads "0.7". Fields
    // without a unit, such as switches, fall to the default and show the bare number.
    const auto number = static_cast<double>(value);
    switch (field) {
    case ParameterField::volume:
    case ParameterField::gain:
        return QString::number(number / 100, 'f', 2) + " dB";
    case ParameterField::masterVolume:
    case ParameterField::gateThreshold:
        return QString::number(value) + " dB";
    case ParameterField::delay:
        return QString::number(number / 50, 'f', 2) + " ms";
    case ParameterField::qValue:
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
    // The index can come from a faulty file, so one outside the array is shown as its number
    // instead of being used to read a name.
    return index >= 0 && index < static_cast<int>(channelNames.size()) ? channelNames[index]
                                                                       : QString::number(index);
}

// Where a value of a preset file lies: "模式2 输入RL FL 频段8 增益".
QStringList placeOf(const OutOfRange &problem)
{
    QStringList place;
    // These tests ask whether a part is present, not whether it is zero: mode 0 is shown as "模式1".
    // Modes and bands count from 0 in the store and from 1 on the screen.
    if (problem.mode)
        place << FileResultText::tr("模式%1").arg(*problem.mode + 1);
    if (problem.index && isMixField(problem.field))
        place << FileResultText::tr("输入%1").arg(channelText(*problem.index));
    if (problem.output)
        place << channelText(*problem.output);
    if (problem.band)
        place << FileResultText::tr("频段%1").arg(*problem.band + 1);
    QString name = fieldText(problem.field);
    // A threshold with index 1 becomes "噪声门阈值2". Mix fields are left out because their index
    // already stands earlier in the text as the input.
    if (problem.index && !isMixField(problem.field)) {
        //: A value's name and the number of what it belongs to: "噪声门阈值2".
        name = FileResultText::tr("%1%2").arg(name, QString::number(*problem.index + 1));
    }
    return place << name;
}

} // namespace

QString movedOntoStepText(const MovedOntoStep &moved)
{
    const auto field = moved.where.field;
    return placeOf(moved.where).join(' ') + " " + valueText(field, moved.where.value) + " → " +
           valueText(field, moved.onStep);
}

// Names the place, the value found and what is allowed there. A gain of 700 with limits of -6000
// and 600 would end in "增益 7.00 dB，允许 -60.00 dB…6.00 dB".
QString outOfRangeText(const OutOfRange &problem)
{
    QStringList place = placeOf(problem);
    place << valueText(problem.field, problem.value);

    QStringList allowed;
    // A list of allowed values takes precedence over the limits, because a field with a few fixed
    // choices can refuse a value that lies between its minimum and maximum.
    if (problem.allowedValues.empty()) {
        allowed << valueText(problem.field, problem.minimum) + "…" +
                       valueText(problem.field, problem.maximum);
    } else {
        for (const std::int64_t value : problem.allowedValues)
            allowed << valueText(problem.field, value);
    }
    return FileResultText::tr("%1，允许 %2")
        .arg(place.join(' '), allowed.join(FileResultText::tr("、")));
}

// An empty text stands for no problem.
QString fileProblemText(const FileResult &result)
{
    switch (result.problem) {
    case FileProblem::none:
        return {};
    case FileProblem::cannotOpen:
        return FileResultText::tr("无法打开文件");
    case FileProblem::notPreset:
        return FileResultText::tr("不是预设文件");
    case FileProblem::newerFormat:
        return FileResultText::tr("预设文件的格式版本不受支持");
    case FileProblem::outOfRange:
        // The details are optional, so the sentence must also work without them.
        return result.outOfRange
                   ? FileResultText::tr("数值超出范围：%1").arg(outOfRangeText(*result.outOfRange))
                   : FileResultText::tr("数值超出范围");
    case FileProblem::cannotWrite:
        return FileResultText::tr("无法写入文件（请检查文件夹、写入权限和磁盘空间）");
    }
    return {};
}

namespace {

// A line of 0 or less means that no line is known, and the text is returned alone. Both values go
// into one arg() call, so a "%1" that happened to be inside `text` would not be filled in by
// mistake.
QString onLine(int line, const QString &text)
{
    return line > 0 ? FileResultText::tr("第%1行：%2").arg(QString::number(line), text) : text;
}

} // namespace

QString peqProblemText(const tuning::PeqProblem &problem)
{
    using Kind = tuning::PeqProblem::Kind;
    switch (problem.kind) {
    case Kind::unsupportedType:
        return onLine(problem.line, FileResultText::tr("放大器没有这种滤波器（只有 PK、HP、LP）"));
    case Kind::passFilterQ:
        return onLine(problem.line, FileResultText::tr("高通、低通滤波器的 Q 只能是 0.707"));
    case Kind::tooManyFilters:
        return onLine(problem.line, FileResultText::tr("PK 滤波器比这个输出可用的频段多"));
    case Kind::secondPassFilter:
        return onLine(problem.line, FileResultText::tr("只能有一个高通和一个低通滤波器"));
    // Concerns the file as a whole, so no line is named.
    case Kind::noFilters:
        return FileResultText::tr("没有找到滤波器（不是均衡文件）");
    // Leaves the switch for the general text below, which also serves a kind not listed here.
    case Kind::unreadable:
        break;
    }
    return onLine(problem.line, FileResultText::tr("无法读取"));
}

// Describes a filter value that was changed to fit the amplifier, in one of three sentences: a
// gain that comes to nothing on the step, a value moved onto the step, or a value brought back
// into range.
QString peqClampText(const tuning::PeqClamp &clamp)
{
    using Field = tuning::PeqClamp::Field;
    // Picks the name and the unit together, so that they cannot disagree. The units carry their
    // own leading space, which lets Q, without a unit, leave no gap behind its number.
    const auto [name, unit] = [&clamp]() -> std::pair<QString, QString> {
        switch (clamp.field) {
        case Field::frequency:
            return {FileResultText::tr("频率"), " Hz"};
        case Field::q:
            return {"Q", ""};
        case Field::volume:
            return {FileResultText::tr("音量"), " dB"};
        case Field::gain:
            break;
        }
        return {FileResultText::tr("增益"), " dB"};
    }();
    // Tested first because the filter is gone and there is no new value to report. With a step of
    // 0.1, for example, a gain of 0.04 dB comes to 0 dB.
    if (clamp.reason == tuning::PeqClamp::Reason::dropped) {
        return onLine(clamp.line, FileResultText::tr("增益 %1 dB 在放大器的 %2 dB 步进上为 0 dB，"
                                                     "这个滤波器不起作用，已略过")
                                      .arg(QString::number(clamp.from, 'g', 10),
                                           QString::number(tuning::PeqClamp::step(clamp.field))));
    }
    if (clamp.reason == tuning::PeqClamp::Reason::grid) {
        using Clamp = tuning::PeqClamp;
        // Up to ten significant digits are kept for the old value: with two decimals, 100.001 Hz
        // would read 100.00 and seem to lie on the step already. The new value needs only the
        // decimals of its step. %3, the unit, is used three times and filled in by one argument.
        return onLine(clamp.line,
                      FileResultText::tr("%1 %2%3 不在放大器的 %4%3 步进上，改为 %5%3")
                          .arg(name, QString::number(clamp.from, 'g', 10), unit,
                               QString::number(Clamp::step(clamp.field)),
                               QString::number(clamp.to, 'f', Clamp::decimals(clamp.field))));
    }
    // Two decimals are enough here, as in "频率 25000.00 Hz 超出范围，改为 20000.00 Hz".
    return onLine(clamp.line, FileResultText::tr("%1 %2%3 超出范围，改为 %4%3")
                                  .arg(name, QString::number(clamp.from, 'f', 2), unit,
                                       QString::number(clamp.to, 'f', 2)));
}

namespace {

// A row such as "20,5,80" could mean 20.5 and 80, or 20 and 5.80, so the user is told how to write
// it without doubt. Measurements and target curves share this text.
QString ambiguousCommasText()
{
    return FileResultText::tr("无法判断逗号是分隔各列还是小数点：请用小数点写小数，"
                              "或用分号、制表符分隔各列");
}

} // namespace

// Handles the same kinds as targetProblemText(), which speaks of a level instead of a sound
// pressure level and has its own minimum of rows; a new kind needs a text in both.
QString measurementProblemText(const tuning::MeasurementProblem &problem)
{
    using Kind = tuning::MeasurementProblem::Kind;
    switch (problem.kind) {
    case Kind::notIncreasing:
        return onLine(problem.line, FileResultText::tr("频率必须逐行增大"));
    case Kind::tooFewRows:
        return FileResultText::tr("测量数据少于 %1 行").arg(tuning::minimumMeasuredRows);
    case Kind::outOfRange:
        // The limits are written out in the sentence, unlike the number of rows, which comes from
        // a constant. A change of the accepted range must be carried over to this text, to its
        // translations and to targetProblemText().
        return onLine(problem.line,
                      FileResultText::tr("频率应在 1 Hz 到 100 kHz 之间，声压级应在 ±300 dB 之内"));
    case Kind::ambiguousCommas:
        return onLine(problem.line, ambiguousCommasText());
    case Kind::notANumber:
        break;
    }
    return onLine(problem.line, FileResultText::tr("应为频率和声压级两个数字"));
}

QString targetProblemText(const tuning::MeasurementProblem &problem)
{
    using Kind = tuning::MeasurementProblem::Kind;
    switch (problem.kind) {
    case Kind::notIncreasing:
        return onLine(problem.line, FileResultText::tr("频率必须逐行增大"));
    case Kind::tooFewRows:
        return FileResultText::tr("目标曲线少于 %1 行").arg(tuning::minimumTargetRows);
    case Kind::outOfRange:
        return onLine(problem.line,
                      FileResultText::tr("频率应在 1 Hz 到 100 kHz 之间，电平应在 ±300 dB 之内"));
    case Kind::ambiguousCommas:
        return onLine(problem.line, ambiguousCommasText());
    case Kind::notANumber:
        break;
    }
    return onLine(problem.line, FileResultText::tr("应为频率和电平（dB）两个数字"));
}

namespace {

// Whole hertz without an exponent; halves go away from zero, so 22.5 gives "23".
QString hertzText(double hertz)
{
    return QString::number(std::round(hertz), 'f', 0);
}

// A limit as typed: 20.2 stays 20.2.
QString limitText(double hertz)
{
    // Six significant digits hide the noise of binary fractions and still write 20000 in full;
    // from 1000000 on the 'g' format would switch to an exponent.
    return QString::number(hertz, 'g', 6);
}

// The one limit that is out of range, as typed, with the range it must lie in.
QString badLimitText(const autoeq::Problem &problem, const autoeq::Limits &limits)
{
    using Limit = autoeq::Problem::Limit;
    // The values come from `limits`, while the allowed ranges are part of the sentences and have
    // to follow the check that reports them. Only the highest number of bands is filled in,
    // because it depends on the output.
    switch (problem.limit) {
    case Limit::matchRange:
        return FileResultText::tr("匹配范围 %1–%2 Hz 应在 20–20000 Hz 之内，且下限低于上限")
            .arg(limitText(limits.lowHz), limitText(limits.highHz));
    case Limit::boost:
        return FileResultText::tr("单段最大提升 %1 dB 应在 0–10 dB 之间")
            .arg(limitText(limits.maxBoostDb));
    case Limit::cut:
        return FileResultText::tr("单段最大衰减 %1 dB 应在 -30–0 dB 之间")
            .arg(limitText(limits.maxCutDb));
    case Limit::totalBoost:
        return FileResultText::tr("总提升 %1 dB 应在 0–10 dB 之间")
            .arg(limitText(limits.maxTotalBoostDb));
    case Limit::qRange:
        return FileResultText::tr(
                   "Q %1–%2 应在 0.1–10 之间，下限不高于上限，且含一个十分之一步的 Q")
            .arg(limitText(limits.minQ), limitText(limits.maxQ));
    case Limit::bands:
        // The number of bands is optional and shows as 0 when it is not set. The chained arg()
        // calls fill the lowest place still open, so their order matters.
        return FileResultText::tr("频段数 %1 应在 1–%2 之间（这个输出可用的频段数）")
            .arg(limits.bands.value_or(0))
            .arg(problem.usableBands);
    }
    return FileResultText::tr("无法计算");
}

} // namespace

// `limits` must be the ones the failed calculation was given: the problem itself carries the
// measured range and the usable bands, but not the limits quoted in the text.
QString autoEqProblemText(const autoeq::Problem &problem, const autoeq::Limits &limits)
{
    using Kind = autoeq::Problem::Kind;
    switch (problem.kind) {
    case Kind::noMeasurement:
        return FileResultText::tr("没有测量，请先用“加载测量”加载这个输出的测量");
    case Kind::rangeNotCovered:
        return FileResultText::tr("测量只覆盖 %1–%2 Hz，不到匹配范围 %3–%4 Hz。请缩小匹配范围，"
                                  "或加载覆盖更宽的测量")
            .arg(hertzText(problem.measuredLowHz), hertzText(problem.measuredHighHz),
                 hertzText(limits.lowHz), hertzText(limits.highHz));
    case Kind::noTarget:
        return FileResultText::tr("目标曲线在匹配范围内没有数值");
    case Kind::badLimits:
        return badLimitText(problem, limits);
    case Kind::noUsableBands:
        return FileResultText::tr("这个输出没有可用的频段");
    case Kind::rangeWithoutWholeHertz:
        // limitText() keeps the decimals that explain the refusal: 20.2–20.8 holds no whole
        // number, but rounded by hertzText() it would read 20–21, which does.
        return FileResultText::tr("匹配范围 %1–%2 Hz 内没有整数频率，而频段的频率都是整数 Hz。"
                                  "请加宽匹配范围")
            .arg(limitText(limits.lowHz), limitText(limits.highHz));
    case Kind::rangeTooNarrow:
        return FileResultText::tr("匹配范围 %1–%2 Hz 太窄，计算点不够定出一个频段的频率、增益和 Q。"
                                  "请加宽匹配范围")
            .arg(limitText(limits.lowHz), limitText(limits.highHz));
    }
    return FileResultText::tr("无法计算");
}

} // namespace quorin

#pragma once

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/files/config.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/peq_text.h"
#include "quorin/core/files/target_curve.h"
#include "quorin/core/store/parameter_ranges.h"

#include <QString>

#include <filesystem>

namespace quorin {

// A path as the file system spells it: the bytes Qt decoded the name from,
// also where they are no UTF-8; UTF-16 on Windows.
std::filesystem::path filesystemPath(const QString &path);

// A value of a preset file that the amplifier cannot take, in the words of
// the screens: where it is, what it is, its value and the allowed range in
// the units the pages show ("模式2 FL 频段8 增益 -40.00 dB，允许 -32.12…31.87 dB").
QString outOfRangeText(const OutOfRange &problem);
// A value of a preset file moved onto the amplifier's step, in the words of the screens:
// "模式1 FL 音量 -6.10 dB → -6.00 dB".
QString movedOntoStepText(const MovedOntoStep &moved);

// Why a preset file could not be read or written, in the words of the
// screens (the English reason is for the log): "不是预设文件",
// "数值超出范围：…", "无法写入文件（…）". Empty for a success.
QString fileProblemText(const FileResult &result);

// Why a line of an equalizer text file cannot be taken ("第3行：放大器没有 LSC 滤波器"), and a
// value moved into the amplifier's range ("第4行：增益 12.00 dB 超出范围，改为 10.00 dB") or
// onto its grid ("第2行：Q 1.41 不在放大器的 0.1 步进上，改为 1.4"), or a filter left out
// ("第3行：增益 0.1 dB 在放大器的 0.25 dB 步进上为 0 dB，这个滤波器不起作用，已略过").
QString peqProblemText(const tuning::PeqProblem &problem);
QString peqClampText(const tuning::PeqClamp &clamp);
// Why a measurement file cannot be taken ("第12行：频率必须逐行增大").
QString measurementProblemText(const tuning::MeasurementProblem &problem);
// Why a target-curve file cannot be taken ("目标曲线少于 2 行").
QString targetProblemText(const tuning::MeasurementProblem &problem);
// Why the automatic equalizer refused a fit within `limits` ("测量只覆盖 45–12000 Hz，
// 不到匹配范围 30–10000 Hz。…").
QString autoEqProblemText(const autoeq::Problem &problem, const autoeq::Limits &limits);

} // namespace quorin

#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace norvane_cli {

// The offline preset commands. Each returns the exit code (0 success,
// 2 file or option error; diff: 1 when the files differ) and writes its
// result to `out` and one line naming the file or option and the reason to
// `err`.

// The factory-default store with mode 1 marked as stored.
int presetNew(const std::filesystem::path &file, std::ostream &err);
// The file's parameters as JSON in store units.
int presetDump(const std::filesystem::path &file, std::ostream &out, std::ostream &err);
// One line per differing field: path, value in a, value in b.
int presetDiff(const std::filesystem::path &a, const std::filesystem::path &b, std::ostream &out,
               std::ostream &err);
// 1024 lines "frequency_hz,gain_db": the equalizer curve of stored mode
// `mode` (0..5), output `output` (0..11).
int presetCurve(const std::filesystem::path &file, std::optional<long> mode,
                std::optional<long> output, std::ostream &out, std::ostream &err);
// Imports a parametric-EQ text file into output `output` of stored mode `mode` and writes
// the preset file back; values moved into the amplifier's ranges are listed on `out`.
int presetPeqImport(const std::filesystem::path &file, std::optional<long> mode,
                    std::optional<long> output, const std::filesystem::path &peq, std::ostream &out,
                    std::ostream &err);
// Output `output` of stored mode `mode` as parametric-EQ text: to `peq`, or to `out`.
int presetPeqExport(const std::filesystem::path &file, std::optional<long> mode,
                    std::optional<long> output, const std::optional<std::filesystem::path> &peq,
                    std::ostream &out, std::ostream &err);
// The eight import frames (slices 0..7) of the file, lowercase hex.
int presetSlices(const std::filesystem::path &file, std::ostream &out, std::ostream &err);

// The options of preset auto-eq as the command line gave them: each value as its text
// (checked by presetAutoEq), nothing for an option not given.
struct AutoEqOptions {
    std::vector<std::filesystem::path> measurements; // at least one
    std::optional<std::filesystem::path> target;     // or the house curve:
    std::optional<std::string> bassShelf;            // "DB[@HZ]"
    std::optional<std::string> tilt;                 // "DB_PER_OCT[@HZ]"
    std::optional<std::string> range;                // "LO-HI", Hz
    std::optional<std::string> maxBoost;             // dB
    std::optional<std::string> maxTotalBoost;        // dB
    std::optional<std::string> q;                    // "LO-HI"
    std::optional<std::string> bands;
    std::optional<std::string> from;      // "current" or "flat"
    std::optional<std::string> smoothing; // "none", "1/12", "1/6" or "1/3"
    bool dryRun = false;
};

// Fits output `output` of stored mode `mode` to a target from the power average of the
// measurements and writes the fitted bands into the file (not with dryRun). Prints
// "rms before X dB, after Y dB over LO-HI Hz" and one line "band N: F Hz, G dB, Q Q" per band
// of the fit with a gain (N from 1). Any refusal leaves the file as it was.
int presetAutoEq(const std::filesystem::path &file, std::optional<long> mode,
                 std::optional<long> output, const AutoEqOptions &options, std::ostream &out,
                 std::ostream &err);

// 1024 lines "frequency_hz,gain_db,phase_deg": the complex sum of the outputs named in
// `outputs` ("0,6"; one output: its own response) of stored mode `mode`, each with delay,
// polarity and volume, times its speaker's measurement where `measurements` has one
// ("C=A.txt"; its phase column, or the minimum phase of its magnitude, said on `err`); "nan"
// outside a measurement's range.
int presetResponse(const std::filesystem::path &file, std::optional<long> mode,
                   const std::optional<std::string> &outputs,
                   const std::vector<std::string> &measurements, std::ostream &out,
                   std::ostream &err);

// The options of preset align as the command line gave them (checked by presetAlign).
struct AlignOptions {
    std::optional<std::string> outputs;    // "0,6": two or more
    std::vector<std::string> measurements; // "C=A.txt"
    std::optional<std::string> range;      // "LO-HI", Hz; the crossover region without it
    bool dryRun = false;
};

// Searches the delays (0.02 ms steps) and polarities of the outputs in `options.outputs` of
// stored mode `mode` that make their complex sum fullest over the range, each output with its
// speaker's measurement where `options.measurements` has one (as presetResponse takes them),
// and writes them into the file (not with dryRun; nothing else changes). Prints
// "range LO-HI Hz", "sum loss before X dB, after Y dB" and per output
// "output C: delay D ms -> E ms, polarity normal|inverted -> normal|inverted". Any refusal
// leaves the file as it was.
int presetAlign(const std::filesystem::path &file, std::optional<long> mode,
                const AlignOptions &options, std::ostream &out, std::ostream &err);

} // namespace norvane_cli

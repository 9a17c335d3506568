// Reads arbitrary files as parametric-EQ text and plans their import into one
// output. Nothing may crash; every value a plan sets lies within the
// amplifier's ranges and on its grid (what it keeps of the store stays as it
// was); and exporting the output as planned and importing that file again
// puts every band back where it was.
//
// The size of the input picks the output (size % 12) and the store it is
// planned against (size / 12 % 3): factory values, a 31-band amplifier with
// allowances 10:10:20:20:31:31, or a working mode that holds values the
// amplifier cannot use, as a preset pulled from one can.

#include "fuzz_support.h"

#include "quorin/core/files/peq_text.h"
#include "quorin/core/files/text_lines.h" // fromUtf16
#include "quorin/core/store/data_center.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace {

using namespace quorin;
using namespace quorin::tuning;

// The amplifier's ranges in store units: gains in hundredths of a dB on
// quarter-dB steps, whole Hz, Q in tenths, output volume in hundredths of a dB.
constexpr std::int64_t lowestGain = -3000, highestGain = 1000;
constexpr std::int64_t lowestFrequency = 20, highestFrequency = 20000;
constexpr std::int64_t lowestQ = 1, highestQ = 100;
constexpr std::int64_t lowestVolume = -2000, highestVolume = 2000;
constexpr std::int64_t quarterDecibel = 25;

DataCenter thirtyOneBands()
{
    DataCenter store;
    store.eqTotal = 31;
    store.eqValidNumbers = {10, 10, 20, 20, 31, 31};
    return store;
}

DataCenter outOfRangeValues()
{
    DataCenter store;
    for (int channel = 0; channel < channelCount; ++channel) {
        auto &bands = store.activeMode.equalizers[static_cast<std::size_t>(channel)];
        bands[0] = {1, 600, 0, 70};      // at 0 Hz
        bands[4] = {1, -313, 50, 0};     // Q 0, a gain between the steps
        bands[9] = {0, 250, 65535, 255}; // far above every range, switched off
        bands[20] = {1, 9999, 1000, 10}; // beyond +10 dB
        bands[21] = {1, -400, 1000, 10}; // the same frequency as band 20
        store.activeMode.crossOvers[static_cast<std::size_t>(channel)] = {0, -12, 65535, -7};
        store.activeMode.volumes[static_cast<std::size_t>(channel)] =
            channel % 2 == 0 ? 2000 : -1999;
    }
    return store;
}

// Made once; each run changes one output of one of them and puts it back.
std::array<DataCenter, 3> &stores()
{
    static std::array<DataCenter, 3> made{DataCenter(), thirtyOneBands(), outOfRangeValues()};
    return made;
}

bool inRange(std::int64_t value, std::int64_t lowest, std::int64_t highest)
{
    return value >= lowest && value <= highest;
}

// A crossover filter the amplifier can use: 20..20000 Hz at one of its slopes.
bool usable(std::int64_t frequency, std::int64_t slope)
{
    return inRange(frequency, lowestFrequency, highestFrequency) &&
           std::find(crossOverSlopes.begin(), crossOverSlopes.end(), slope) !=
               crossOverSlopes.end();
}

bool usable(const CrossOverModel &crossOver)
{
    return usable(crossOver.highFrequency, crossOver.highSlope) &&
           usable(crossOver.lowFrequency, crossOver.lowSlope);
}

void checkProblems(const std::vector<PeqProblem> &problems, std::string_view text)
{
    require(!problems.empty(), "a refusal says why");
    const int lines = mostLines(text);
    for (const auto &problem : problems)
        require(problem.line >= 0 && problem.line <= lines, "a problem names a line of the file");
}

// Everything the plan changes is something the amplifier can hold.
void checkPlan(const PeqImport &plan, const DataCenter &store, int channel)
{
    const auto c = static_cast<std::size_t>(channel);
    const auto &before = store.activeMode.equalizers[c];
    std::int64_t on = 0;
    for (int band = 0; band < bandCount; ++band) {
        const auto &planned = plan.bands[static_cast<std::size_t>(band)];
        const auto &stored = before[static_cast<std::size_t>(band)];
        require(inRange(planned.gain, lowestGain, highestGain), "gain within -30..+10 dB");
        require(planned.gain % quarterDecibel == 0, "gain on the quarter-dB steps");
        require(planned.active == (planned.gain != 0 ? 1 : 0), "a band is on when it has a gain");
        if (planned.gain == 0) {
            require(planned.frequency == stored.frequency && planned.qValue == stored.qValue,
                    "a band no filter takes keeps its frequency and Q");
            continue;
        }
        ++on;
        require(isBandEnabled(store.eqTotal, band), "a filter goes to a band the amplifier has");
        require(inRange(planned.frequency, lowestFrequency, highestFrequency),
                "frequency within 20..20000 Hz");
        require(inRange(planned.qValue, lowestQ, highestQ), "Q within 0.1..10");
    }
    require(on <= store.eqValidNumbers[c / 2], "no more bands on than the output may have");
    // A file may set one half of the crossover; the other keeps the stored values, which
    // the plan leaves as they are even where the amplifier cannot use them.
    if (plan.crossOver) {
        const auto &planned = *plan.crossOver;
        const auto &stored = store.activeMode.crossOvers[c];
        require(usable(planned.highFrequency, planned.highSlope) ||
                    (planned.highFrequency == stored.highFrequency &&
                     planned.highSlope == stored.highSlope),
                "a high-pass the plan sets within 20..20000 Hz at a slope the amplifier has");
        require(usable(planned.lowFrequency, planned.lowSlope) ||
                    (planned.lowFrequency == stored.lowFrequency &&
                     planned.lowSlope == stored.lowSlope),
                "a low-pass the plan sets within 20..20000 Hz at a slope the amplifier has");
    }
    if (plan.volume) {
        require(inRange(*plan.volume, lowestVolume, highestVolume), "volume within -20..+20 dB");
        require(*plan.volume % quarterDecibel == 0, "volume on the quarter-dB steps");
    }
}

// The store as the import leaves it: exported and imported again, it comes back the same.
void checkRoundTrip(const PeqImport &plan, DataCenter &store, int channel)
{
    const auto c = static_cast<std::size_t>(channel);
    auto &mode = store.activeMode;
    const BandList bands = mode.equalizers[c];
    const CrossOverModel crossOver = mode.crossOvers[c];
    const std::int64_t volume = mode.volumes[c];
    mode.equalizers[c] = plan.bands;
    if (plan.crossOver)
        mode.crossOvers[c] = *plan.crossOver;
    if (plan.volume)
        mode.volumes[c] = *plan.volume;

    const std::string exported = toPeqText(store, channel);
    const auto parsed = parsePeqText(exported);
    require(std::holds_alternative<PeqText>(parsed), "an export reads back");
    const auto again = planPeqImport(std::get<PeqText>(parsed), store, channel);
    require(std::holds_alternative<PeqImport>(again), "an export imports back");
    const auto &reimported = std::get<PeqImport>(again);
    require(reimported.bands == plan.bands, "an export imports back to the same bands");
    // A stored crossover the amplifier cannot use is exported as one it can.
    require(!reimported.crossOver || usable(*reimported.crossOver),
            "an export's crossover is one the amplifier can use");
    require(!plan.crossOver || !usable(*plan.crossOver) || reimported.crossOver == plan.crossOver,
            "an export imports back to the same crossover");

    mode.equalizers[c] = bands;
    mode.crossOvers[c] = crossOver;
    mode.volumes[c] = volume;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int channel = static_cast<int>(size % channelCount);
    DataCenter &store = stores()[size / channelCount % stores().size()];
    // As the file reader hands it over: UTF-16 with a byte order mark comes as UTF-8.
    const std::string text = fromUtf16(std::string(reinterpret_cast<const char *>(data), size));

    const auto parsed = parsePeqText(text);
    if (const auto *problems = std::get_if<std::vector<PeqProblem>>(&parsed)) {
        checkProblems(*problems, text);
        return 0;
    }
    const auto planned = planPeqImport(std::get<PeqText>(parsed), store, channel);
    if (const auto *problems = std::get_if<std::vector<PeqProblem>>(&planned)) {
        checkProblems(*problems, text);
        return 0;
    }
    const auto &plan = std::get<PeqImport>(planned);
    checkPlan(plan, store, channel);
    checkRoundTrip(plan, store, channel);
    return 0;
}

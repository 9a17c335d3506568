#include "quorin/core/files/peq_text.h"

#include "quorin/core/files/peq_text_format.h"
#include "quorin/core/store/value_ranges.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

// Writing an output's equalizer as a file that reading it back takes whole.
namespace quorin::tuning {
namespace {

constexpr double minFrequency = ranges::frequency.minimum, maxFrequency = ranges::frequency.maximum;

// The notes a written file carries about what it changed, one comment line each.
struct Notes {
    std::string text;

    void add(const std::string &line) { text += "# " + line + "\n"; }
};

// "HP 60 Hz 12 dB/oct", within what the crossover comment's reader takes.
std::string passFilterText(const std::string &type, const std::string &name, std::int64_t frequency,
                           std::int64_t slope, Notes &notes)
{
    const auto fitted = std::clamp(frequency, static_cast<std::int64_t>(minFrequency),
                                   static_cast<std::int64_t>(maxFrequency));
    if (fitted != frequency) {
        notes.add("The " + name + " at " + std::to_string(frequency) + " Hz is written at " +
                  std::to_string(fitted) + " Hz, the nearest frequency the amplifier takes.");
    }
    // The screens draw a slope the amplifier lacks as no filter at all.
    std::int64_t kept = 0;
    if (std::find(crossOverSlopes.begin(), crossOverSlopes.end(), slope) != crossOverSlopes.end()) {
        kept = slope;
    } else {
        notes.add("The " + name + " slope " + std::to_string(-slope) +
                  " dB/oct is none the amplifier has: written off (0 dB/oct).");
    }
    return type + " " + std::to_string(fitted) + " Hz " + std::to_string(-kept) + " dB/oct";
}

// The bands an import can take back: with a gain, on a band the amplifier has, and at a
// frequency where a filter does something.
std::vector<int> writtenBands(const DataCenter &store, const BandList &bands, Notes &notes)
{
    std::vector<int> written;
    for (int band = 0; band < bandCount; ++band) {
        const auto &model = bands[static_cast<std::size_t>(band)];
        if (model.gain == 0)
            continue;
        const std::string name = "Band " + std::to_string(band + 1);
        if (!isBandEnabled(store.eqTotal, band)) {
            notes.add(name + " is left out: this amplifier has no such band.");
        } else if (model.frequency <= 0) {
            notes.add(name + " is left out: at " + std::to_string(model.frequency) +
                      " Hz a filter changes nothing.");
        } else {
            written.push_back(band);
        }
    }
    return written;
}

// No more filters on than the output may have on (a band whose gain is 0 dB on the grid
// takes none): the bands switched off go OFF first, then the highest.
std::vector<bool> bandsOn(const DataCenter &store, int channel, const std::vector<int> &written,
                          Notes &notes)
{
    const auto c = static_cast<std::size_t>(channel);
    const auto &bands = store.activeMode.equalizers[c];
    const auto allowed =
        static_cast<std::size_t>(std::max<std::int64_t>(0, store.eqValidNumbers[c / 2]));
    std::vector<int> byPriority;
    std::copy_if(written.begin(), written.end(), std::back_inserter(byPriority), [&](int band) {
        return !flatOnTheGrid(static_cast<double>(bands[static_cast<std::size_t>(band)].gain) /
                              100);
    });
    std::vector<bool> on(bandCount, true);
    if (byPriority.size() <= allowed)
        return on;
    std::stable_partition(byPriority.begin(), byPriority.end(), [&](int band) {
        return bands[static_cast<std::size_t>(band)].active != 0;
    });
    for (std::size_t i = allowed; i < byPriority.size(); ++i)
        on[static_cast<std::size_t>(byPriority[i])] = false;
    for (const int band : written) {
        if (!on[static_cast<std::size_t>(band)]) {
            notes.add("Band " + std::to_string(band + 1) + " is written OFF: output " +
                      std::string(outputNames[c]) + " may have " + std::to_string(allowed) +
                      " bands on.");
        }
    }
    return on;
}

// "Filter 4: ON PK Fc 1000 Hz Gain -3.00 dB Q 1.4" for each written band.
std::string filterLines(const BandList &bands, const std::vector<int> &written,
                        const std::vector<bool> &on, Notes &notes)
{
    std::string lines;
    for (const int band : written) {
        const auto &model = bands[static_cast<std::size_t>(band)];
        std::int64_t tenths = model.qValue;
        if (tenths <= 0) {
            tenths = 1;
            notes.add("Band " + std::to_string(band + 1) + " has Q " +
                      fixed(static_cast<double>(model.qValue) / 10, 1) +
                      ", which the amplifier cannot take: written as Q 0.1.");
        }
        lines += "Filter " + std::to_string(band + 1) + ": " +
                 (on[static_cast<std::size_t>(band)] ? "ON" : "OFF") + " PK Fc " +
                 std::to_string(model.frequency) + " Hz Gain " +
                 fixed(static_cast<double>(model.gain) / 100, 2) + " dB Q " +
                 fixed(static_cast<double>(tenths) / 10, 1) + "\n";
    }
    return lines;
}

} // namespace

std::string toPeqText(const DataCenter &store, int channel)
{
    if (!isChannel(channel))
        return {};
    const auto c = static_cast<std::size_t>(channel);
    const auto &mode = store.activeMode;
    std::string text = "# Norvane: the equalizer of output " + std::string(outputNames[c]) + "\n";
    text += "# The output volume (" + fixed(static_cast<double>(mode.volumes[c]) / 100, 2) +
            " dB) is not part of this file.\n";
    text += "# " + std::string(bandNumbersComment) + "\n";

    // A stored preset may hold what the amplifier's screens never set and an import refuses;
    // such a value is written as the import would take it, and a note says so.
    Notes notes;
    const auto &crossOver = mode.crossOvers[c];
    const std::string highPass =
        passFilterText("HP", "high-pass", crossOver.highFrequency, crossOver.highSlope, notes);
    const std::string lowPass =
        passFilterText("LP", "low-pass", crossOver.lowFrequency, crossOver.lowSlope, notes);
    const std::string crossOverLine = "# Crossover: " + highPass + "; " + lowPass + "\n";
    const auto &bands = mode.equalizers[c];
    const auto written = writtenBands(store, bands, notes);
    const auto on = bandsOn(store, channel, written, notes);
    const std::string filters = filterLines(bands, written, on, notes);
    return text + notes.text + crossOverLine + filters;
}

} // namespace quorin::tuning

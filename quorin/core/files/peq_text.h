#pragma once

#include "quorin/core/store/data_center.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The plain-text parametric-EQ format that room-measurement programs export and system-wide
// equalizers read:
//
//   Preamp: -6.0 dB
//   Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41
//   Filter: ON LP Fc 12000 Hz
//
// Lines that start with neither "Filter" nor "Preamp" are headers or notes and are passed
// over; "#" starts a comment. Filters that are OFF or of type None are skipped. Files that
// toPeqText writes number each filter by the band it sits on, which a comment says:
//
//   # Filter N is band N of the output.
namespace quorin::tuning {

enum class PeqKind { peaking, highPass, lowPass };

struct PeqFilter {
    int line = 0;
    PeqKind kind = PeqKind::peaking;
    double frequency = 0; // Hz
    double gain = 0;      // dB, peaking filters only
    double q = 0;
    int number = 0; // the N of "Filter N:", 0 for "Filter:"
};

// A line the amplifier cannot take, and why (in English, for logs and the command line).
struct PeqProblem {
    enum class Kind {
        unreadable,       // not a filter line that can be read
        unsupportedType,  // a shelf, notch, all-pass, band-pass, ...
        passFilterQ,      // a high- or low-pass whose Q is not 0.707
        tooManyFilters,   // more peaking filters than the output has usable bands
        secondPassFilter, // a second high-pass or low-pass
        noFilters         // not one Preamp, filter or crossover line: no equalizer file
    };
    Kind kind = Kind::unreadable;
    int line = 0; // 1-based; 0 for the file as a whole
    std::string detail;

    std::string describe() const;
};

struct PeqText {
    std::optional<double> preamp; // dB, the sum of all Preamp lines
    std::vector<PeqFilter> filters;
    // The crossover as a "# Crossover:" comment written by toPeqText.
    std::optional<CrossOverModel> crossOver;
    // Whether the filter numbers are band numbers (1..36), as in the files toPeqText writes.
    bool bandNumbers = false;
};

// Reads the text (UTF-8, with or without a byte order mark, any line ending); every problem
// found, in line order, when it cannot be taken whole.
std::variant<PeqText, std::vector<PeqProblem>> parsePeqText(std::string_view text);

// A value of the file that the amplifier cannot take as it is, and the value used instead:
// one outside its range, or one between the steps of its grid; or a PK filter whose gain is
// 0 dB on the grid (field gain, `to` 0), which changes nothing and is left out.
struct PeqClamp {
    enum class Field { gain, frequency, q, volume };
    enum class Reason { range, grid, dropped };
    int line = 0; // 0 for the volume, which the Preamp lines make together
    Field field = Field::gain;
    double from = 0; // dB, Hz, Q; the volume in dB
    double to = 0;
    Reason reason = Reason::range;

    std::string describe() const;
    // The amplifier's grid for a field (0.25 dB, 1 Hz, 0.1), and the decimals that show it.
    static double step(Field field);
    static int decimals(Field field);
};

// What importing a file into one output comes to.
struct PeqImport {
    BandList bands;                          // the output's bands afterwards
    std::optional<std::int64_t> volume;      // hundredths of a dB (a multiple of 25), when
                                             // there was a Preamp
    std::optional<CrossOverModel> crossOver; // when the file sets one
    std::vector<PeqClamp> clamped;
};

// Plans the import of `text` into output `channel` of the working mode of `store`, which it
// leaves alone. Each peaking filter takes the free band nearest to it in frequency (on a
// log scale), or, when the file numbers its filters by band, its own band while that one is
// free; the other bands go to 0 dB and keep their frequency and Q. A Preamp is added to the
// output volume. High- and low-pass lines set the crossover at 12 dB/oct. Every value is
// brought into the amplifier's range and onto its grid (0.25 dB, 1 Hz, Q in tenths; halves
// away from zero), and listed in `clamped`, in line order, when it moved. A peaking filter
// whose gain is 0 dB on that grid changes nothing: it takes no band and is listed as dropped
// (one of exactly 0 dB silently). More peaking filters than usable bands refuse the file.
std::variant<PeqImport, std::vector<PeqProblem>>
planPeqImport(const PeqText &text, const DataCenter &store, int channel);

// Output `channel` of the working mode as a file: its bands with a gain as PK filters
// numbered by band, and its crossover as a "# Crossover:" comment that parsePeqText reads
// back. The output volume is not part of it, which a comment says. The file is one that
// parsePeqText and planPeqImport take for the same store, which puts every band back where it
// was; a value they would refuse is changed, and a comment line says how and why: a band at
// 0 Hz (where it changes nothing) or on a band the amplifier lacks is left out, Q 0 is
// written as 0.1, a crossover frequency outside 20..20000 Hz as the nearest end and a slope
// the amplifier lacks as off, and bands beyond the number the output may have on are
// written OFF.
std::string toPeqText(const DataCenter &store, int channel);

} // namespace quorin::tuning

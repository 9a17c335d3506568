#pragma once

#include <array>
#include <cstdint>

namespace simulated {

inline constexpr int channelCount = 12;
inline constexpr int bandCount = 36;
inline constexpr int modeCount = 6;
inline constexpr int gateCount = 3;
inline constexpr int mixKindCount = 3;
inline constexpr int maxInputCount = 10;
// Inputs per mix kind: 0 high-level, 1 low-level, 2 digital.
inline constexpr std::array<int, mixKindCount> inputCounts{10, 4, 2};
// Crossover slopes in dB per octave; 0 switches the filter off.
inline constexpr std::array<int, 5> crossoverSlopes{0, -6, -12, -18, -24};

bool isCrossoverSlope(int slope);

// One equalizer band of one output.
struct Band {
    int active = 0;    // 0/1
    int gain = 0;      // quarter dB, -128..127
    int frequency = 0; // Hz, 0..65535
    int q = 0;         // Q x 10, 0..255

    bool operator==(const Band &) const = default;
};

struct Crossover {
    int highFrequency = 20; // high-pass corner, Hz
    int highSlope = 0;      // one of crossoverSlopes
    int lowFrequency = 20000;
    int lowSlope = 0;

    bool operator==(const Crossover &) const = default;
};

using ChannelValues = std::array<int, channelCount>;

// One mode: the parameters that differ between the six presets.
struct Mode {
    Mode(); // factory defaults

    ChannelValues volumes{}; // quarter dB, -128..127
    ChannelValues delays{};  // units of 0.02 ms, 0..65535
    ChannelValues phases{};  // 0 normal, 1 inverted
    std::array<std::array<Band, bandCount>, channelCount> bands;
    std::array<Crossover, channelCount> crossovers{};
    // on 0/1, centre-frequency code 0..3, boost 0..100, elasticity 0..100
    std::array<int, 4> bass{};

    bool operator==(const Mode &) const = default;
};

// One routing matrix: percent per input and output, one phase per input.
// Rows beyond the kind's input count stay 0.
struct MixMatrix {
    std::array<ChannelValues, maxInputCount> percent{}; // 0..100
    std::array<int, maxInputCount> phases{};            // 0/1

    bool operator==(const MixMatrix &) const = default;
};

struct Gate {
    int on = 0;
    int threshold = -65; // whole dB, signed byte
    int time = 10;       // whole seconds, signed byte

    bool operator==(const Gate &) const = default;
};

// Settings shared by all modes.
struct Globals {
    Globals(); // factory defaults, including the default routing

    int source = 0;                 // 0..7
    int masterVolume = 0;           // whole dB, signed byte
    std::array<int, 3> combiners{}; // signed bytes
    int stereoMono = 0;             // 0..255
    ChannelValues mutes{};          // 0/1
    std::array<MixMatrix, mixKindCount> mixes;
    std::array<Gate, gateCount> gates{};
    int noiseSlave = 0;                         // 0/1
    std::array<int, 3> frequencyMix{0, 50, 50}; // on 0/1, front percent, rear percent

    bool operator==(const Globals &) const = default;
};

} // namespace simulated

#pragma once

#include "quorin/core/store/selection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorin {

inline constexpr int channelCount = 12;
inline constexpr int bandCount = 36;
inline constexpr int modeCount = 6;
inline constexpr int gateCount = 3;
inline constexpr int pairCount = channelCount / 2;

inline constexpr int MIX_HIGH = 0;
inline constexpr int MIX_LOW = 1;
inline constexpr int MIX_DIGITAL = 2;
inline constexpr int highInputCount = 10;
inline constexpr int lowInputCount = 4;
inline constexpr int digitInputCount = 2;

// The names of the outputs 0..11.
inline constexpr std::array<std::string_view, channelCount> outputNames{
    "FL", "FR", "RL", "RR", "CL", "CR", "SWL", "SWR", "5L", "5R", "6L", "6R"};

// Crossover slopes in dB per octave; the position in the list is the filter order.
inline constexpr std::array<std::int64_t, 5> crossOverSlopes{0, -6, -12, -18, -24};

extern const std::array<std::int64_t, bandCount> DEFAULT_EQ_FREQUENCIES;
extern const std::array<std::int64_t, bandCount> DEFAULT_EQ_Q;

constexpr bool isChannel(std::int64_t channel)
{
    return channel >= 0 && channel < channelCount;
}
constexpr bool isBand(std::int64_t band)
{
    return band >= 0 && band < bandCount;
}
constexpr bool isMode(std::int64_t mode)
{
    return mode >= 0 && mode < modeCount;
}
constexpr bool isGate(std::int64_t gate)
{
    return gate >= 0 && gate < gateCount;
}
constexpr bool isMixKind(std::int64_t kind)
{
    return kind >= MIX_HIGH && kind <= MIX_DIGITAL;
}
constexpr int inputCount(std::int64_t mixKind)
{
    return mixKind == MIX_HIGH  ? highInputCount
           : mixKind == MIX_LOW ? lowInputCount
                                : digitInputCount;
}
constexpr bool isInput(std::int64_t mixKind, std::int64_t input)
{
    return isMixKind(mixKind) && input >= 0 && input < inputCount(mixKind);
}
// The other output of a stereo pair: c + 1 for even c, c - 1 for odd c.
constexpr int partnerOf(int channel)
{
    return channel % 2 == 0 ? channel + 1 : channel - 1;
}

// One equalizer band of one output.
struct EqualizerModel {
    std::int64_t active = 0;    // 1 = band switched on (its bit in the band mask)
    std::int64_t gain = 0;      // hundredths of a dB
    std::int64_t frequency = 0; // Hz
    std::int64_t qValue = 0;    // Q x 10

    bool operator==(const EqualizerModel &) const = default;
};

// Crossover of one output; a slope of 0 switches that filter off.
struct CrossOverModel {
    std::int64_t highFrequency = 20;   // high-pass corner, Hz
    std::int64_t highSlope = 0;        // dB per octave: 0, -6, -12, -18, -24
    std::int64_t lowFrequency = 20000; // low-pass corner, Hz
    std::int64_t lowSlope = 0;

    bool operator==(const CrossOverModel &) const = default;
};

// One noise gate.
struct NoiseModel {
    std::int64_t isOn = 0;    // 0/1
    std::int64_t value = -65; // threshold, whole dB
    std::int64_t time = 10;   // whole seconds

    bool operator==(const NoiseModel &) const = default;
};

// One input of a mix kind; its phase applies to the input's whole row.
struct InputModel {
    std::int64_t phase = 0; // 0/1

    bool operator==(const InputModel &) const = default;
};

using ChannelValues = std::array<std::int64_t, channelCount>;
using BandList = std::array<EqualizerModel, bandCount>;

// One mode (preset): everything that differs between the six modes. Copies
// are deep, so a stored mode and the working mode never share data.
struct ModeModel {
    ModeModel();
    static ModeModel from(const ModeModel &other) { return other; }

    ChannelValues volumes{}; // hundredths of a dB
    ChannelValues delays{};  // units of 0.02 ms
    ChannelValues phases{};  // 0 normal, 1 inverted
    std::array<BandList, channelCount> equalizers;
    std::array<CrossOverModel, channelCount> crossOvers{};
    // [0] on (0/1), [1] centre-frequency code 0..3 (40, 60, 100, 120 Hz),
    // [2] boost percent, [3] elasticity percent
    std::array<std::int64_t, 4> bass{};

    bool operator==(const ModeModel &) const = default;
};

struct LocalDateTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    static LocalDateTime now();
    bool operator==(const LocalDateTime &) const = default;
};

template<int Inputs>
using MixTable = std::array<ChannelValues, Inputs>; // [input][output], percent

// The parameter store: the one in-memory copy of every amplifier parameter.
// instance() is the process-wide store; the type itself is a plain value so
// that readers can decode into a copy and apply it in one assignment.
struct DataCenter {
    DataCenter();
    static DataCenter &instance();

    // activeMode = a copy of modes[index]; effect = index. Out-of-range
    // indices are refused and logged. Notifies nobody.
    bool selectMode(int index);
    // modes[index] = a copy of activeMode. Leaves modeMask alone.
    bool saveModeTo(int index);
    // Whether the working mode differs from the stored copy of the selected
    // mode: changes not yet written to a mode, which the amplifier loses at
    // power-off and a mode switch replaces.
    bool hasUnsavedChanges() const;
    // Factory defaults for the modes and globals; keeps the device facts,
    // band allowances, mode mask and connection flags. Selects mode 0.
    void reset();

    std::array<ModeModel, modeCount> modes;
    ModeModel activeMode;
    int effect = 0;
    std::int64_t modeMask = 0;

    std::int64_t source = 0;       // 0..7
    std::int64_t masterVolume = 0; // whole dB
    std::array<std::int64_t, 3> combiners{};
    std::int64_t stereoMono = 0;
    ChannelValues mutes{};
    ChannelValues tests{};

    MixTable<highInputCount> highMixValues{};
    std::array<InputModel, highInputCount> highMixInputs{};
    MixTable<lowInputCount> lowMixValues{};
    std::array<InputModel, lowInputCount> lowMixInputs{};
    MixTable<digitInputCount> digitMixValues{};
    std::array<InputModel, digitInputCount> digitMixInputs{};

    std::array<NoiseModel, gateCount> noises{};
    bool noiseSlave = false;
    std::array<std::int64_t, 3> frequencyMixs{0, 50, 50}; // on, front %, rear %

    std::array<std::int64_t, pairCount> eqValidNumbers{36, 36, 36, 36, 36, 36};
    std::int64_t eqTotal = 36;
    bool mixEnabled = false;
    bool bassEnabled = false;
    bool linkEnabled = false;

    // What the screens have selected lives in Selection, apart from the parameters; these
    // forward to it for the readers that look for it here.
    static bool isEqualizerLinked() { return Selection::instance().equalizerLinked(); }
    static int currentEqualizerChannel() { return Selection::instance().equalizerChannel(); }
    static int currentMixChannel() { return Selection::instance().mixChannel(); }

    bool connected = false;
    bool inited = false;
    double initProgress = 0.0;
    std::string deviceModel;
    std::string firmwareVersion;
    std::optional<LocalDateTime> activationDate;

    // The value table and input list of a mix kind: 0 high-level, 1
    // low-level, anything else digital.
    std::span<ChannelValues> mixValues(std::int64_t mixKind);
    std::span<InputModel> mixInputs(std::int64_t mixKind);

private:
    void _resetGlobals();
};

// A routing cell as one byte: the percent modulo 256 with bit 7 set when
// the row's input is phase-inverted.
std::uint8_t encodeMixByte(std::int64_t percent, std::int64_t phase);

// Whether an amplifier with `eqTotal` bands per output has band `band`: a 31-band one lacks
// bands 1, 8, 15, 29 and 30 of the 36.
constexpr bool isBandEnabled(std::int64_t eqTotal, int band)
{
    return eqTotal != 31 || (band != 1 && band != 8 && band != 15 && band != 29 && band != 30);
}

// Which bands of an output differ between two band lists, and in what.
struct BandChanges {
    int count = 0;     // bands that differ
    int band = 0;      // the last of them
    bool gain = false; // gain or on/off
    bool frequency = false;
    bool q = false;
};
BandChanges bandChanges(const BandList &before, const BandList &after);

// The 40-bit band mask of one output: bit b is the active flag of band b.
std::uint64_t bandMask(const BandList &bands);
void applyBandMask(BandList &bands, std::uint64_t mask);

} // namespace quorin

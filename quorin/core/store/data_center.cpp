/*
 * Sets the store's defaults, copies modes between their stored slots and the working one, and
 * turns band lists into masks and change summaries. Edits belong in activeMode: selectMode loads
 * it from a slot, saveModeTo writes it back, and hasUnsavedChanges compares it with the slot that
 * effect names. Nothing here notifies listeners.
 */
#include "quorin/core/store/data_center.h"

#include "engine/log.h"

#include <ctime>

namespace quorin {

const std::array<std::int64_t, bandCount> DEFAULT_EQ_FREQUENCIES{
    20,   25,   31,   40,   50,   63,   80,   100,  125,   160,   200,   250,
    315,  400,  500,  565,  630,  715,  800,  1000, 1250,  1425,  1600,  2000,
    2500, 3150, 4000, 5000, 6300, 6800, 7300, 8000, 10000, 12500, 16000, 20000};

const std::array<std::int64_t, bandCount> DEFAULT_EQ_Q = [] {
    std::array<std::int64_t, bandCount> q{};
    // Values are Q x 10, so 70 is a Q of 7.0; the bands set below replace it with 9.0 or 10.0.
    q.fill(70);
    q[15] = q[17] = q[21] = 90;
    q[29] = q[30] = 100;
    return q;
}();

namespace {

// The position of each inner list is the input it belongs to, so there must not be more lists than
// rows. Rows without a list stay at zero: the high-level table has ten inputs and gets six lists,
// leaving inputs 6 to 9 unrouted.
template<typename Table>
void setDefaultRouting(Table &table,
                       std::initializer_list<std::initializer_list<int>> outputsPerInput)
{
    for (auto &row : table)
        row.fill(0);
    std::size_t input = 0;
    for (const auto &outputs : outputsPerInput) {
        for (const int output : outputs)
            table[input][output] = 100;
        ++input;
    }
}

} // namespace

ModeModel::ModeModel()
{
    for (auto &bands : equalizers) {
        for (int band = 0; band < bandCount; ++band) {
            bands[band].frequency = DEFAULT_EQ_FREQUENCIES[band];
            bands[band].qValue = DEFAULT_EQ_Q[band];
        }
    }
}

LocalDateTime LocalDateTime::now()
{
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    // tm counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

DataCenter::DataCenter()
{
    _resetGlobals();
}

DataCenter &DataCenter::instance()
{
    // Built on the first call, and by one thread only if several arrive together.
    static DataCenter store;
    return store;
}

bool DataCenter::selectMode(int index)
{
    if (!isMode(index)) {
        engine::log("selectMode: mode " + std::to_string(index) + " out of range");
        return false;
    }
    // Overwrites the working mode, so changes not saved before this are gone.
    activeMode = ModeModel::from(modes[index]);
    effect = index;
    return true;
}

bool DataCenter::saveModeTo(int index)
{
    if (!isMode(index)) {
        engine::log("saveModeTo: mode " + std::to_string(index) + " out of range");
        return false;
    }
    // The selection stays where it was: saving to slot 3 while mode 1 is selected still leaves the
    // working mode compared with slot 1.
    modes[index] = ModeModel::from(activeMode);
    return true;
}

bool DataCenter::hasUnsavedChanges() const
{
    // The index is checked first because effect is a public field and the array access is
    // unchecked.
    return isMode(effect) && !(activeMode == modes[effect]);
}

void DataCenter::reset()
{
    modes.fill(ModeModel());
    _resetGlobals();
    // Must follow the fill, since it copies slot 0 into the working mode.
    selectMode(0);
}

void DataCenter::_resetGlobals()
{
    source = 0;
    masterVolume = 0;
    combiners = {0, 0, 0};
    stereoMono = 0;
    mutes.fill(0);
    tests.fill(0);
    setDefaultRouting(highMixValues, {{0, 4, 6}, {1, 5, 7}, {2, 10}, {3, 11}, {8}, {9}});
    setDefaultRouting(lowMixValues, {{0, 4, 6, 8}, {1, 5, 7, 9}, {2, 10}, {3, 11}});
    setDefaultRouting(digitMixValues, {{0, 2, 4, 6, 8, 10}, {1, 3, 5, 7, 9, 11}});
    highMixInputs.fill(InputModel());
    lowMixInputs.fill(InputModel());
    digitMixInputs.fill(InputModel());
    noises.fill(NoiseModel());
    noiseSlave = false;
    frequencyMixs = {0, 50, 50};
}

// The span views this store's own table, so writes through it change the store and it must not
// outlive it.
std::span<ChannelValues> DataCenter::mixValues(std::int64_t mixKind)
{
    if (mixKind == MIX_HIGH)
        return highMixValues;
    if (mixKind == MIX_LOW)
        return lowMixValues;
    return digitMixValues;
}

std::span<InputModel> DataCenter::mixInputs(std::int64_t mixKind)
{
    if (mixKind == MIX_HIGH)
        return highMixInputs;
    if (mixKind == MIX_LOW)
        return lowMixInputs;
    return digitMixInputs;
}

std::uint8_t encodeMixByte(std::int64_t percent, std::int64_t phase)
{
    // For example, 100 percent is 0x64, and with the phase inverted 0xE4.
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(percent) | (phase != 0 ? 0x80 : 0));
}

std::uint64_t bandMask(const BandList &bands)
{
    std::uint64_t mask = 0;
    for (int band = 0; band < bandCount; ++band) {
        // The one is 64 bits wide because bands reach 35, beyond a 32-bit shift. Bands 0 and 35
        // together give 0x800000001.
        if (bands[band].active != 0)
            mask |= std::uint64_t{1} << band;
    }
    return mask;
}

void applyBandMask(BandList &bands, std::uint64_t mask)
{
    // Bits from 36 up are ignored, and the other fields of each band stay as they are.
    for (int band = 0; band < bandCount; ++band)
        bands[band].active = (mask >> band) & 1;
}

BandChanges bandChanges(const BandList &before, const BandList &after)
{
    BandChanges changes;
    for (int index = 0; index < bandCount; ++index) {
        const auto &was = before[static_cast<std::size_t>(index)];
        const auto &is = after[static_cast<std::size_t>(index)];
        if (was == is)
            continue;
        ++changes.count;
        changes.band = index;
        // The flags gather over all differing bands while the index keeps only the last: a gain
        // change in band 3 and a Q change in band 7 give count 2, band 7, and both flags set.
        changes.gain |= was.gain != is.gain || was.active != is.active;
        changes.frequency |= was.frequency != is.frequency;
        changes.q |= was.qValue != is.qValue;
    }
    return changes;
}

} // namespace quorin

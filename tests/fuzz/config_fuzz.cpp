// Takes arbitrary bytes as the contents of preset files. A refused file must leave the store
// exactly as it was; an accepted one must survive encoding and decoding unchanged.

#include "fuzz_support.h"

#include "quorin/core/files/config.h"
#include "quorin/core/store/data_center.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <type_traits>

namespace {

using quorin::Config;
using quorin::DataCenter;

// What every run starts from, made once: making a store costs more than the
// rest of a run, copying one little.
struct Fixture {
    const DataCenter factory;
    // The factory store with each mode selected: the store before a run.
    const std::array<DataCenter, quorin::modeCount> before = [this] {
        std::array<DataCenter, quorin::modeCount> stores;
        for (int mode = 0; mode < quorin::modeCount; ++mode) {
            stores[mode] = factory;
            stores[mode].selectMode(mode);
        }
        return stores;
    }();
    // The store as a file left it (assigned, not made, in a run).
    DataCenter loaded;
    // Whether the store may hold more than the factory values and a selected mode.
    bool storeChanged = true;
};

// Modes are numbers without gaps between them, so equal modes are equal bytes;
// comparing the bytes takes a fraction of comparing band by band.
template<typename Modes>
bool sameModes(const Modes &a, const Modes &b)
{
    static_assert(std::has_unique_object_representations_v<Modes>);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every member of the two stores alike: what a preset file holds and more.
// (Comparing their files instead would encode both, which takes longer than
// the rest of a run.)
bool sameStore(const DataCenter &a, const DataCenter &b)
{
    return sameModes(a.modes, b.modes) && sameModes(a.activeMode, b.activeMode) &&
           a.effect == b.effect && a.modeMask == b.modeMask && a.source == b.source &&
           a.masterVolume == b.masterVolume && a.combiners == b.combiners &&
           a.stereoMono == b.stereoMono && a.mutes == b.mutes && a.tests == b.tests &&
           a.highMixValues == b.highMixValues && a.highMixInputs == b.highMixInputs &&
           a.lowMixValues == b.lowMixValues && a.lowMixInputs == b.lowMixInputs &&
           a.digitMixValues == b.digitMixValues && a.digitMixInputs == b.digitMixInputs &&
           a.noises == b.noises && a.noiseSlave == b.noiseSlave &&
           a.frequencyMixs == b.frequencyMixs && a.eqValidNumbers == b.eqValidNumbers &&
           a.eqTotal == b.eqTotal && a.mixEnabled == b.mixEnabled &&
           a.bassEnabled == b.bassEnabled && a.linkEnabled == b.linkEnabled &&
           a.connected == b.connected && a.inited == b.inited && a.initProgress == b.initProgress &&
           a.deviceModel == b.deviceModel && a.firmwareVersion == b.firmwareVersion &&
           a.activationDate == b.activationDate;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Fixture fixture;
    SilencedLog log;
    auto &store = DataCenter::instance();
    if (fixture.storeChanged) {
        store = fixture.factory;
        fixture.storeChanged = false;
    }
    const int mode = static_cast<int>(size % quorin::modeCount);
    store.selectMode(mode);
    // The contents as a preset file holds them: its first presetFileSize bytes (reading the
    // file itself is the same for any contents, and tested on its own).
    const std::span<const std::uint8_t> contents(data, std::min(size, quorin::presetFileSize));

    Config::allowancesMatch(contents);

    if (!Config::decode(contents, store)) {
        if (!sameStore(store, fixture.before[mode]))
            std::abort();
        return 0;
    }
    fixture.storeChanged = true;
    fixture.loaded = store;
    if (!Config::decode(Config::encode(store), store) || !sameStore(store, fixture.loaded))
        std::abort();
    return 0;
}

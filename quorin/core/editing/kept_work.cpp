/*
 * Judges whether tuning is kept elsewhere by comparing complete preset encodings. Every query
 * encodes the given store afresh and compares the bytes with those remembered when an amplifier or
 * a file last held the same. The working mode is first folded into its slot on a copy, so edits
 * not yet stored count and the caller's store stays untouched.
 */
#include "quorin/core/editing/kept_work.h"

#include "quorin/core/files/config.h"

namespace quorin {
namespace {

std::vector<std::uint8_t> contentsOf(const DataCenter &store)
{
    return Config::encode(withWorkingModeStored(store));
}

} // namespace

DataCenter withWorkingModeStored(const DataCenter &store)
{
    DataCenter heard = store;
    // The mask bit follows only a successful store into the slot; for effect 2 it adds 1 << 2 = 4.
    if (heard.saveModeTo(heard.effect))
        heard.modeMask |= std::int64_t{1} << heard.effect;
    return heard;
}

bool holdSameTuning(const DataCenter &one, const DataCenter &other)
{
    return contentsOf(one) == contentsOf(other);
}

KeptWork::KeptWork(const DataCenter &store)
    : _amplifier(contentsOf(store))
{}

void KeptWork::keptByAmplifier(const DataCenter &store)
{
    _amplifier = contentsOf(store);
}

void KeptWork::keptInFile(const DataCenter &store)
{
    _file = contentsOf(store);
}

bool KeptWork::differsFromAmplifier(const DataCenter &store) const
{
    return contentsOf(store) != _amplifier;
}

bool KeptWork::differsFromFile(const DataCenter &store) const
{
    return _file.empty() || contentsOf(store) != _file;
}

bool KeptWork::unsaved(const DataCenter &store) const
{
    const auto contents = contentsOf(store); // encoded once for both comparisons
    // Matching either remembered copy is enough to count as kept; while no file is remembered, the
    // amplifier's copy alone decides.
    return contents != _amplifier && (_file.empty() || contents != _file);
}

} // namespace quorin

#pragma once

#include "quorin/core/store/data_center.h"

#include <cstdint>
#include <vector>

namespace quorin {

// The store as the user hears it: the working mode also in its own mode's slot, marked as
// holding data. A preset file written from it keeps changes not yet written to a mode.
DataCenter withWorkingModeStored(const DataCenter &store);

// Whether two stores would write the same preset file as heard: the same tuning, modes and
// globals, whatever the connection or the page shown.
bool holdSameTuning(const DataCenter &one, const DataCenter &other);

// Whether the store holds tuning that no amplifier and no file holds: work done without an
// amplifier (edits, a preset file loaded) that connecting or closing the program would drop.
// It compares the preset-file contents of the store as heard, so it sees every value a file
// keeps and nothing else (not the connection, not which page is shown).
class KeptWork {
public:
    explicit KeptWork(const DataCenter &store);

    // The store now holds what an amplifier holds: loaded from it, sent to it, or the link
    // ended with both alike.
    void keptByAmplifier(const DataCenter &store);
    // The store now holds what a preset file holds: loaded from it or saved to it.
    void keptInFile(const DataCenter &store);

    // Whether the store differs from what an amplifier last held.
    bool differsFromAmplifier(const DataCenter &store) const;
    // Whether it differs from the last preset file loaded or saved as well.
    bool differsFromFile(const DataCenter &store) const;
    bool unsaved(const DataCenter &store) const;

private:
    std::vector<std::uint8_t> _amplifier;
    std::vector<std::uint8_t> _file; // empty until a file was loaded or saved
};

} // namespace quorin

#pragma once

#include "quorin/core/models/change_notifier.h"
#include "quorin/core/store/data_center.h"

#include <cstdint>

namespace quorin {

// Crossovers of the working mode: high-pass and low-pass corner (Hz) and
// slope (dB per octave: 0 off, -6, -12, -18, -24).
class CrossOver : public Notifier<CrossOver> {
public:
    // The whole crossover of one output, in one frame.
    static void set(int channel, const CrossOverModel &model);
    static void setHighFrequency(const Channels &channels, std::int64_t hz);
    static void setHighSlope(const Channels &channels, std::int64_t slope);
    static void setLowFrequency(const Channels &channels, std::int64_t hz);
    static void setLowSlope(const Channels &channels, std::int64_t slope);

    std::int64_t highFrequency(int channel) const;
    std::int64_t highSlope(int channel) const;
    std::int64_t lowFrequency(int channel) const;
    std::int64_t lowSlope(int channel) const;

    static std::int64_t getHighFrequency(int channel) { return instance().highFrequency(channel); }
    static std::int64_t getLowFrequency(int channel) { return instance().lowFrequency(channel); }
    // Filter order 0..4 (position of the slope in 0, -6, -12, -18, -24), or
    // -1 when the stored slope is not one of them.
    static int getHighOrder(int channel);
    static int getLowOrder(int channel);
};

// Position of a slope in 0, -6, -12, -18, -24, or -1.
int slopeOrder(std::int64_t slope);

} // namespace quorin

#pragma once

#include "quorin/core/analysis/acoustic_sum.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/store/data_center.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorin {

class Measurements;

// The settings of an output that its response depends on.
struct SoundingSettings {
    BandList bands{};
    CrossOverModel crossOver{};
    std::int64_t volume = 0;
    std::int64_t delay = 0;
    std::int64_t phase = 0;

    static SoundingSettings of(const DataCenter &store, int channel);
    bool operator==(const SoundingSettings &) const = default;
};

// Every output's response as the listener hears it, for the acoustic sum: the store's
// settings for the output times its speaker as measured at the first position (the listening
// position), shifted by one level for all so that the loudest sits near 0 dB on the graph.
// Kept between calls: an output's filters are computed again only when its settings changed,
// a speaker only when its file did (a phase estimate takes long).
class SumResponses {
public:
    // Reads the speakers of `measurements` again, and counts a new generation of them.
    void measurementsChanged(const Measurements &measurements);
    // Output `channel`'s response, for `store`'s settings now.
    const acoustic::Response &responseOf(const DataCenter &store, int channel);
    // Output `channel`'s speaker as shown (shifted); nothing for none.
    const std::optional<acoustic::MeasuredResponse> &measured(int channel) const
    {
        return _measured[static_cast<std::size_t>(channel)];
    }
    // Whether the speaker of an output of `channels` has its phase estimated from its
    // magnitude.
    bool phaseEstimated(const std::vector<int> &channels) const;
    // Counts the changes of measurements, to tell whether a result was made for these.
    std::uint64_t generation() const { return _generation; }

private:
    void _shiftToLoudest();

    struct Cached {
        std::optional<SoundingSettings> settings;
        acoustic::Response filters;
        acoustic::Response response;
    };
    std::array<Cached, channelCount> _cache;
    // Each output's speaker as measured and the points it was read from.
    struct Speaker {
        std::vector<tuning::MeasuredPoint> points;
        acoustic::MeasuredResponse asMeasured;
    };
    std::array<std::optional<Speaker>, channelCount> _speakers;
    std::array<std::optional<acoustic::MeasuredResponse>, channelCount> _measured;
    std::uint64_t _generation = 0;
};

} // namespace quorin

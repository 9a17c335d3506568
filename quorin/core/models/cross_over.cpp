/*
 * Writes and reads the crossover stored for each output of the working mode. The setters hand
 * setEach a small function that changes one or all fields; setEach checks the channels, applies
 * it, sends a message per channel and notifies once at the end. The getters go through
 * crossOverOf, which turns a bad channel into a null pointer and so into a fallback value.
 */
#include "quorin/core/models/cross_over.h"

#include "quorin/core/protocol/message/cross_over_message.h"
#include "quorin/core/store/data_center.h"

#include <algorithm>

namespace quorin {
namespace {

template<typename Setter>
void setEach(const char *operation, const Channels &channels, Setter setter)
{
    // All channels are checked before the first write, so one bad index in the list leaves every
    // output unchanged and nothing is sent.
    if (!checkChannels(operation, channels))
        return;
    for (const int channel : channels) {
        setter(DataCenter::instance().activeMode.crossOvers[channel]);
        // The message is given only the channel number, so the stored model is changed before it
        // goes out. A channel listed twice is written and sent twice.
        CrossOverMessage(channel).send();
    }
    // Outside the loop, so listeners are told once however many channels changed.
    CrossOver::notify();
}

// The pointer leads into the store itself, not to a copy, so the getters see the current values.
const CrossOverModel *crossOverOf(int channel)
{
    return isChannel(channel) ? &DataCenter::instance().activeMode.crossOvers[channel] : nullptr;
}

} // namespace

// The position in the table is the filter order: -12 is found at index 2. An exact match is
// required, so -10 gives -1, as does a positive 12.
int slopeOrder(std::int64_t slope)
{
    const auto found = std::find(crossOverSlopes.begin(), crossOverSlopes.end(), slope);
    return found == crossOverSlopes.end() ? -1 : static_cast<int>(found - crossOverSlopes.begin());
}

void CrossOver::set(int channel, const CrossOverModel &model)
{
    setEach("CrossOver.set", {channel}, [&model](CrossOverModel &stored) { stored = model; });
}

void CrossOver::setHighFrequency(const Channels &channels, std::int64_t hz)
{
    setEach("CrossOver.setHighFrequency", channels,
            [hz](CrossOverModel &model) { model.highFrequency = hz; });
}

void CrossOver::setHighSlope(const Channels &channels, std::int64_t slope)
{
    setEach("CrossOver.setHighSlope", channels,
            [slope](CrossOverModel &model) { model.highSlope = slope; });
}

void CrossOver::setLowFrequency(const Channels &channels, std::int64_t hz)
{
    setEach("CrossOver.setLowFrequency", channels,
            [hz](CrossOverModel &model) { model.lowFrequency = hz; });
}

void CrossOver::setLowSlope(const Channels &channels, std::int64_t slope)
{
    setEach("CrossOver.setLowSlope", channels,
            [slope](CrossOverModel &model) { model.lowSlope = slope; });
}

std::int64_t CrossOver::highFrequency(int channel) const
{
    const auto *model = crossOverOf(channel);
    return model ? model->highFrequency : 0;
}

std::int64_t CrossOver::highSlope(int channel) const
{
    const auto *model = crossOverOf(channel);
    // The 0 for a bad channel looks the same as a slope that is off; getHighOrder tells them
    // apart, with -1 for the first and 0 for the second.
    return model ? model->highSlope : 0;
}

std::int64_t CrossOver::lowFrequency(int channel) const
{
    const auto *model = crossOverOf(channel);
    return model ? model->lowFrequency : 0;
}

std::int64_t CrossOver::lowSlope(int channel) const
{
    const auto *model = crossOverOf(channel);
    return model ? model->lowSlope : 0;
}

int CrossOver::getHighOrder(int channel)
{
    const auto *model = crossOverOf(channel);
    return model ? slopeOrder(model->highSlope) : -1;
}

int CrossOver::getLowOrder(int channel)
{
    const auto *model = crossOverOf(channel);
    return model ? slopeOrder(model->lowSlope) : -1;
}

} // namespace quorin

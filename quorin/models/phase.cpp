/*
 * Stores the phase flag of each listed output in the working mode and sends one PhaseMessage per
 * output; listeners are told once, when the whole list is stored.
 */
#include "quorin/models/phase.h"

#include "quorin/data_center.h"
#include "quorin/message/phase_message.h"

namespace quorin {

void Phase::set(const Channels &channels, bool inverted)
{
    if (!checkChannels("Phase.set", channels))
        return;
    for (const int channel : channels) {
        DataCenter::instance().activeMode.phases[channel] = inverted ? 1 : 0;
        PhaseMessage(channel).send();
    }
    notify();
}

bool Phase::get(int channel) const
{
    return isChannel(channel) && DataCenter::instance().activeMode.phases[channel] == 1;
}

} // namespace quorin

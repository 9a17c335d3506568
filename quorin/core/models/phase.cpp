/*
 * Sets and reads the output phase flags in the working mode, so selecting another mode brings that
 * mode's flags. Each output gets its own message, and listeners are told once at the end.
 */
#include "quorin/core/models/phase.h"

#include "quorin/core/protocol/message/phase_message.h"
#include "quorin/core/store/data_center.h"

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

/*
 * Writes the mute flags of the given outputs, sending one message per output but notifying once,
 * after the last. The whole list is checked first, so a refused call changes no output.
 */
#include "quorin/core/models/mute.h"

#include "quorin/core/protocol/message/mute_message.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

void Mute::set(const Channels &channels, bool muted)
{
    if (!checkChannels("Mute.set", channels))
        return;
    for (const int channel : channels) {
        DataCenter::instance().mutes[channel] = muted ? 1 : 0;
        MuteMessage(channel).send();
    }
    notify();
}

bool Mute::get(int channel) const
{
    return isChannel(channel) && DataCenter::instance().mutes[channel] == 1;
}

} // namespace quorin

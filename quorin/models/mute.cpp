/*
 * Stores a 0 or 1 mute flag per output, outside the working mode, and sends a frame for each
 * output changed.
 */
#include "quorin/models/mute.h"

#include "quorin/data_center.h"
#include "quorin/message/mute_message.h"

namespace quorin {

void Mute::set(const Channels &channels, bool muted)
{
    // One bad channel refuses the whole list.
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

/*
 * Stores output delays as integers of 100 times the value passed in, sends one message per channel
 * and then notifies once; get() divides by 100 again.
 */
#include "quorin/core/models/delay.h"

#include "quorin/core/protocol/message/delay_message.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

void Delay::set(const Channels &channels, double value)
{
    // Rounded because the product may fall just short: 0.29 * 100 is slightly below 29 in binary,
    // and truncation would store 28.
    const auto stored = rounded(value * 100);
    if (!checkChannels("Delay.set", channels) || !checkNumber("Delay.set", stored))
        return;
    for (const int channel : channels) {
        DataCenter::instance().activeMode.delays[channel] = *stored;
        DelayMessage(channel).send();
    }
    notify();
}

double Delay::get(int channel) const
{
    return isChannel(channel) ? DataCenter::instance().activeMode.delays[channel] / 100.0 : 0.0;
}

} // namespace quorin

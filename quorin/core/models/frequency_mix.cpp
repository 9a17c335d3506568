/*
 * Keeps the frequency mix in one store array: entry 0 is the on/off flag, 1 the front level, 2 the
 * rear level. The setters share one helper that checks, stores, notifies and sends, in that order.
 */
#include "quorin/core/models/frequency_mix.h"

#include "quorin/core/protocol/message/frequency_mix_message.h"
#include "quorin/core/store/data_center.h"

namespace quorin {
namespace {

// A refused value returns before the write, so the entry, the listeners and the amplifier keep
// what they had.
void store(const char *operation, std::size_t entry, std::optional<std::int64_t> value)
{
    if (!checkNumber(operation, value))
        return;
    DataCenter::instance().frequencyMixs[entry] = *value;
    FrequencyMix::notify();
    FrequencyMix::send();
}

} // namespace

void FrequencyMix::turn(bool on)
{
    store("FrequencyMix.turn", 0, on ? 1 : 0);
}

void FrequencyMix::setFront(double percent)
{
    store("FrequencyMix.setFront", 1, whole(percent));
}

void FrequencyMix::setRear(double percent)
{
    store("FrequencyMix.setRear", 2, whole(percent));
}

void FrequencyMix::send()
{
    FrequencyMixMessage().send();
}

bool FrequencyMix::isOn() const
{
    // Exactly 1 counts as on; any other stored number reads as off.
    return DataCenter::instance().frequencyMixs[0] == 1;
}

double FrequencyMix::front() const
{
    return static_cast<double>(DataCenter::instance().frequencyMixs[1]);
}

double FrequencyMix::rear() const
{
    return static_cast<double>(DataCenter::instance().frequencyMixs[2]);
}

} // namespace quorin

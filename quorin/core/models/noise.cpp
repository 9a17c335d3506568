/*
 * Edits the noise gates and their slave flag in the store. The gate setters share one template
 * that checks, writes, notifies and sends; each hands it only the function that picks the field to
 * write.
 */
#include "quorin/core/models/noise.h"

#include "quorin/core/protocol/message/noise_message.h"
#include "quorin/core/store/data_center.h"

namespace quorin {
namespace {

// `setter` runs only after both checks have passed, so a refused index or number changes nothing,
// notifies nobody and sends nothing.
template<typename Setter>
void setGate(const char *operation, int index, std::optional<std::int64_t> value, Setter setter)
{
    if (!checkGate(operation, index) || !checkNumber(operation, value))
        return;
    setter(DataCenter::instance().noises[index], *value);
    Noise::notify();
    NoiseMessage().send();
}

// Points into the store, or is null for an index out of range, which the getters turn into false
// or 0.
const NoiseModel *gateOf(int index)
{
    return isGate(index) ? &DataCenter::instance().noises[index] : nullptr;
}

} // namespace

void Noise::setOn(int index, bool on)
{
    setGate("Noise.setOn", index, on ? 1 : 0,
            [](NoiseModel &gate, std::int64_t value) { gate.isOn = value; });
}

void Noise::setValue(int index, double dB)
{
    setGate("Noise.setValue", index, whole(dB),
            [](NoiseModel &gate, std::int64_t value) { gate.value = value; });
}

void Noise::setTime(int index, double seconds)
{
    setGate("Noise.setTime", index, whole(seconds),
            [](NoiseModel &gate, std::int64_t value) { gate.time = value; });
}

void Noise::setSlave(bool on)
{
    // The flag is shared by the gates, so there is no index to check.
    DataCenter::instance().noiseSlave = on;
    notify();
    NoiseMessage().send();
}

bool Noise::isOn(int index) const
{
    const auto *gate = gateOf(index);
    return gate != nullptr && gate->isOn == 1;
}

double Noise::value(int index) const
{
    const auto *gate = gateOf(index);
    // A 0 can mean a stored 0 or an index out of range; the caller can't tell them apart.
    return gate ? static_cast<double>(gate->value) : 0.0;
}

double Noise::time(int index) const
{
    const auto *gate = gateOf(index);
    return gate ? static_cast<double>(gate->time) : 0.0;
}

bool Noise::slave() const
{
    return DataCenter::instance().noiseSlave;
}

} // namespace quorin

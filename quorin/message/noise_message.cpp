#include "quorin/message/noise_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

std::uint8_t noiseFlags(const DataCenter &store)
{
    std::uint8_t flags = store.noiseSlave ? 0x80 : 0x00;
    for (int gate = 0; gate < gateCount; ++gate) {
        if (store.noises[gate].isOn != 0)
            flags |= static_cast<std::uint8_t>(1U << gate);
    }
    return flags;
}

Bytes NoiseMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(noiseFlags(DataCenter::instance()));
    for (const auto &gate : DataCenter::instance().noises) {
        writer.byte(gate.value);
        writer.byte(gate.time);
    }
    return out;
}

} // namespace quorin

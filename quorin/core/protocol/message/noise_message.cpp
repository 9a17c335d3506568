#include "quorin/core/protocol/message/noise_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"
#include "quorin/core/store/parameter_layout.h"

namespace quorin {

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

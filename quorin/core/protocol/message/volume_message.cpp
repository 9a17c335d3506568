#include "quorin/core/protocol/message/volume_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes VolumeMessage::payload() const
{
    if (!isValid())
        return Bytes(payloadLength(), 0);
    Bytes out;
    ByteWriter writer(out);
    // Quarter-dB steps, truncated toward zero.
    writer.byte(DataCenter::instance().activeMode.volumes[channel] / 25);
    return out;
}

} // namespace quorin

#include "quorin/core/protocol/message/mute_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes MuteMessage::payload() const
{
    if (!isValid())
        return Bytes(payloadLength(), 0);
    Bytes out;
    ByteWriter writer(out);
    writer.byte(channel);
    writer.byte(DataCenter::instance().mutes[channel]);
    return out;
}

} // namespace quorin

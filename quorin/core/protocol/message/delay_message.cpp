#include "quorin/core/protocol/message/delay_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes DelayMessage::payload() const
{
    if (!isValid())
        return Bytes(payloadLength(), 0);
    Bytes out;
    ByteWriter writer(out);
    writer.word(DataCenter::instance().activeMode.delays[channel]);
    return out;
}

} // namespace quorin

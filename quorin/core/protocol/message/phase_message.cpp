#include "quorin/core/protocol/message/phase_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes PhaseMessage::payload() const
{
    if (!isValid())
        return Bytes(payloadLength(), 0);
    Bytes out;
    ByteWriter writer(out);
    writer.byte(DataCenter::instance().activeMode.phases[channel]);
    return out;
}

} // namespace quorin

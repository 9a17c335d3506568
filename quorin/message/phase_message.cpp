/*
 * Sends the working mode's phase flag for one output, or a single zero byte when the channel is
 * invalid.
 */
#include "quorin/message/phase_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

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

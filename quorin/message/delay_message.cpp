/*
 * Writes one output's delay as a single word; code() tells which output it is.
 */
#include "quorin/message/delay_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

Bytes DelayMessage::payload() const
{
    // Keeps an invalid channel from indexing delays.
    if (!isValid())
        return Bytes(payloadLength(), 0);
    Bytes out;
    ByteWriter writer(out);
    writer.word(DataCenter::instance().activeMode.delays[channel]);
    return out;
}

} // namespace quorin

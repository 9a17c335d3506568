/*
 * Builds a payload of one zero byte, matching the declared length of 1.
 */
#include "quorin/message/reset_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

Bytes ResetMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(0);
    return out;
}

} // namespace quorin

#include "quorin/core/protocol/message/reset_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes ResetMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(0);
    return out;
}

} // namespace quorin

#include "quorin/core/protocol/message/authenticate_message.h"

#include "quorin/core/store/byte_io.h"

namespace quorin {

Bytes AuthenticateMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(6);
    writer.uint32(password);
    writer.uint32(0);
    return out;
}

} // namespace quorin

#include "quorin/core/protocol/message/password_message.h"

#include "quorin/core/store/byte_io.h"

namespace quorin {

Bytes PasswordMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.uint32(password);
    return out;
}

} // namespace quorin

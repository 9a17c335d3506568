#include "quorin/core/protocol/message/init_message.h"

#include "quorin/core/store/byte_io.h"

namespace quorin {

std::uint8_t InitMessage::code() const
{
    return hasData() ? 0 : 247;
}

Bytes InitMessage::payload() const
{
    if (hasData())
        return Message::payload();
    const LocalDateTime at = _at.value_or(LocalDateTime::now());
    Bytes out;
    ByteWriter writer(out);
    writer.byte(6);
    writer.word(at.year);
    writer.byte(at.month);
    writer.byte(at.day);
    writer.byte(at.hour);
    writer.byte(at.minute);
    writer.byte(at.second);
    return out;
}

} // namespace quorin

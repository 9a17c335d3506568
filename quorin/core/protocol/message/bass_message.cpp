#include "quorin/core/protocol/message/bass_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes BassMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    for (const auto entry : DataCenter::instance().activeMode.bass)
        writer.byte(entry);
    return out;
}

} // namespace quorin

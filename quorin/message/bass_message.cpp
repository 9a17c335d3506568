/*
 * Copies the working mode's bass entries from the store in array order, one byte each, at call
 * time.
 */
#include "quorin/message/bass_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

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

/*
 * Reads the selected source from the store when the payload is built, not earlier.
 */
#include "quorin/message/source_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

Bytes SourceMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(DataCenter::instance().source);
    return out;
}

} // namespace quorin

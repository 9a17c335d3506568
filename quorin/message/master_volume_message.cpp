/*
 * Writes the store's master volume as one byte, read when the payload is built.
 */
#include "quorin/message/master_volume_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

Bytes MasterVolumeMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(DataCenter::instance().masterVolume);
    return out;
}

} // namespace quorin

#include "quorin/core/protocol/message/master_volume_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes MasterVolumeMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(DataCenter::instance().masterVolume);
    return out;
}

} // namespace quorin

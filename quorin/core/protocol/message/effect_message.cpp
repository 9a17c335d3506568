#include "quorin/core/protocol/message/effect_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes EffectMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(DataCenter::instance().effect);
    return out;
}

} // namespace quorin

/*
 * Writes the store's effect as one byte, read at call time, not at construction.
 */
#include "quorin/message/effect_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

Bytes EffectMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    writer.byte(DataCenter::instance().effect);
    return out;
}

} // namespace quorin

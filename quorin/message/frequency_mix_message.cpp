/*
 * Writes the mix entries in array order, one byte each; they sit beside the working mode, not in
 * it.
 */
#include "quorin/message/frequency_mix_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

Bytes FrequencyMixMessage::payload() const
{
    Bytes out;
    ByteWriter writer(out);
    for (const auto entry : DataCenter::instance().frequencyMixs)
        writer.byte(entry);
    return out;
}

} // namespace quorin

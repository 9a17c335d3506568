#include "quorin/core/protocol/message/frequency_mix_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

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

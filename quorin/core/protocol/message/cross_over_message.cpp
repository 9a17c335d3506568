#include "quorin/core/protocol/message/cross_over_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

Bytes CrossOverMessage::payload() const
{
    if (!isValid())
        return Bytes(payloadLength(), 0);
    Bytes out;
    ByteWriter writer(out);
    const auto &crossOver = DataCenter::instance().activeMode.crossOvers[channel];
    writer.byte(channel);
    writer.word(crossOver.highFrequency);
    writer.byte(crossOver.highSlope);
    writer.word(crossOver.lowFrequency);
    writer.byte(crossOver.lowSlope);
    return out;
}

} // namespace quorin

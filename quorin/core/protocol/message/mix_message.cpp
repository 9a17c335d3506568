#include "quorin/core/protocol/message/mix_message.h"

#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

bool MixMessage::isValid() const
{
    return isInput(mixKind, input) && isChannel(output);
}

Bytes MixMessage::payload() const
{
    if (!isValid())
        return Bytes(payloadLength(), 0);
    auto &store = DataCenter::instance();
    Bytes out;
    ByteWriter writer(out);
    writer.byte(mixKind);
    writer.byte(input);
    writer.byte(output);
    writer.byte(encodeMixByte(store.mixValues(mixKind)[input][output],
                              store.mixInputs(mixKind)[input].phase));
    return out;
}

} // namespace quorin

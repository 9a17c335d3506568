#include "quorin/core/protocol/message/equalizer_q_value_message.h"

namespace quorin {

Bytes EqualizerQValueMessage::payload() const
{
    return bandsPayload(
        [](ByteWriter &writer, const EqualizerModel &band) { writer.byte(band.qValue); });
}

} // namespace quorin

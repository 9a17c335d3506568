#include "quorin/core/protocol/message/equalizer_gain_message.h"

namespace quorin {

Bytes EqualizerGainMessage::payload() const
{
    return bandsPayload(
        [](ByteWriter &writer, const EqualizerModel &band) { writer.word(band.gain); });
}

} // namespace quorin

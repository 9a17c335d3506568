#include "quorin/core/protocol/message/equalizer_frequency_message.h"

namespace quorin {

Bytes EqualizerFrequencyMessage::payload() const
{
    return bandsPayload(
        [](ByteWriter &writer, const EqualizerModel &band) { writer.word(band.frequency); });
}

} // namespace quorin

#include "quorin/message/equalizer_frequency_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

Bytes EqualizerFrequencyMessage::payload() const
{
    if (!isValid())
        return Bytes(payloadLength(), 0);
    Bytes out;
    ByteWriter writer(out);
    const auto &bands = DataCenter::instance().activeMode.equalizers[channel];
    for (const auto &band : bands)
        writer.word(band.frequency);
    writer.bandMask(bandMask(bands));
    return out;
}

} // namespace quorin

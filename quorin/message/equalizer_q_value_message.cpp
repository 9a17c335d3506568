#include "quorin/message/equalizer_q_value_message.h"

#include "quorin/byte_io.h"
#include "quorin/data_center.h"

namespace quorin {

Bytes EqualizerQValueMessage::payload() const
{
    if (!isValid())
        return Bytes(payloadLength(), 0);
    Bytes out;
    ByteWriter writer(out);
    const auto &bands = DataCenter::instance().activeMode.equalizers[channel];
    for (const auto &band : bands)
        writer.byte(band.qValue);
    writer.bandMask(bandMask(bands));
    return out;
}

} // namespace quorin

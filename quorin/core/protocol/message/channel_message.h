#pragma once

#include "quorin/core/protocol/frame.h"
#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

// An outgoing message about one output; its code may depend on the output.
class ChannelMessage : public Message {
public:
    explicit ChannelMessage(int channel)
        : channel(channel)
    {}

    bool isValid() const override { return isChannel(channel); }

    const int channel; // output 0..11

protected:
    // Payload of the equalizer messages: one value per band of the output
    // (written by `writeBand`), then the output's band mask.
    template<typename WriteBand>
    Bytes bandsPayload(WriteBand writeBand) const
    {
        if (!isValid())
            return Bytes(payloadLength(), 0);
        Bytes out;
        ByteWriter writer(out);
        const auto &bands = DataCenter::instance().activeMode.equalizers[channel];
        for (const auto &band : bands)
            writeBand(writer, band);
        writer.bandMask(bandMask(bands));
        return out;
    }
};

} // namespace quorin

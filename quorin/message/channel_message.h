#pragma once

#include "quorin/data_center.h"
#include "quorin/message_center.h"

namespace quorin {

// An outgoing message about one output; its code may depend on the output.
class ChannelMessage : public Message {
public:
    explicit ChannelMessage(int channel)
        : channel(channel)
    {
    }

    bool isValid() const override { return isChannel(channel); }

    const int channel; // output 0..11
};

} // namespace quorin

#include "quorin/core/protocol/message2/ack_message_v2.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"

namespace quorin {

void AckMessageV2::receive()
{
    const Bytes body = payload();
    if (body.empty())
        return;
    const int value = body.front();
    engine::log("AckMessageV2 " + std::to_string(value));
    broadcast_receiver::BroadcastReceiver::instance().publish<int>(broadcast_receiver::topicImport,
                                                                   value);
}

} // namespace quorin

#include "quorin/core/protocol/message/reply_message.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/core/protocol/link_events.h"

namespace quorin {

void ReplyMessage::receive()
{
    const auto payload = receivedPayload();
    if (payload.size() < requiredPayloadLength())
        return;
    int value = 0;
    switch (payload[0]) {
    case 0:
        engine::log("密码正确");
        value = 1;
        break;
    case 1:
        engine::log("需要密码");
        value = 0;
        break;
    case 2:
        engine::log("密码错误");
        value = -1;
        break;
    default:
        return;
    }
    link_events::amplifierAnswered();
    broadcast_receiver::BroadcastReceiver::instance().publish<int>(
        broadcast_receiver::topicAuthenticate, value);
}

} // namespace quorin

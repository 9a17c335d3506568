#include "quorin/core/protocol/message/device_message.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "quorin/core/protocol/link_events.h"
#include "quorin/core/store/data_center.h"

namespace quorin {
namespace {

// Each byte becomes the character with that code (ISO-8859-1), encoded as
// UTF-8; zero bytes are kept.
std::string latin1Text(ByteView bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (byte < 0x80) {
            text.push_back(static_cast<char>(byte));
        } else {
            text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return text;
}

} // namespace

void DeviceMessage::receive()
{
    const auto payload = receivedPayload();
    if (payload.size() < requiredPayloadLength())
        return;
    auto &store = DataCenter::instance();
    store.deviceModel = latin1Text(payload.subspan(3, 10));
    store.firmwareVersion = latin1Text(payload.subspan(13, 16));
    link_events::amplifierAnswered();
    broadcast_receiver::BroadcastReceiver::instance().publish<int>(
        broadcast_receiver::topicAuthenticate, 1);
}

} // namespace quorin

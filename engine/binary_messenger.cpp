#include "engine/binary_messenger.h"

#include <memory>

namespace engine {

void BinaryMessenger::send(const std::string &channel, Bytes message, BinaryReply reply)
{
    _loop.post([this, channel, message = std::move(message), reply = std::move(reply)]() mutable {
        // Answers go back through the loop, once at most.
        auto answered = std::make_shared<bool>(false);
        BinaryReply deliver = [this, reply, answered](std::optional<Bytes> answer) {
            if (*answered)
                return;
            *answered = true;
            if (reply)
                _loop.post([reply, answer = std::move(answer)] { reply(answer); });
        };
        const auto found = _handlers.find(channel);
        if (found == _handlers.end()) {
            deliver(std::nullopt);
            return;
        }
        const BinaryHandler handler = found->second;
        handler(message, deliver);
    });
}

void BinaryMessenger::setHandler(const std::string &channel, BinaryHandler handler)
{
    if (handler)
        _handlers[channel] = std::move(handler);
    else
        _handlers.erase(channel);
}

} // namespace engine

/*
 * Carries bytes from a sender to the handler registered under a channel name, and the answer back,
 * each in its own turn of the event loop. Both turns check the shared alive flag before touching
 * the messenger.
 */
#include "engine/binary_messenger.h"

#include <memory>

namespace engine {

void BinaryMessenger::send(const std::string &channel, Bytes message, BinaryReply reply)
{
    const std::weak_ptr<bool> alive = _alive;
    _loop.post(
        [this, alive, channel, message = std::move(message), reply = std::move(reply)]() mutable {
            if (alive.expired())
                return;
            // Answers go back through the loop, once at most; a handler may
            // answer later, but not once the messenger is gone.
            auto answered = std::make_shared<bool>(false);
            BinaryReply deliver = [this, alive, reply, answered](std::optional<Bytes> answer) {
                if (*answered || alive.expired())
                    return;
                *answered = true;
                if (reply)
                    _loop.post([reply, alive, answer = std::move(answer)] {
                        if (!alive.expired())
                            reply(answer);
                    });
            };
            // Looked up on delivery, not in send, so a handler registered in between still gets
            // the message.
            const auto found = _handlers.find(channel);
            if (found == _handlers.end()) {
                deliver(std::nullopt);
                return;
            }
            // Copied because the handler may call setHandler on its own channel, which would
            // destroy the stored function while it runs.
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

#pragma once

#include "engine/event_loop.h"
#include "engine/message_codec.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {

// Answer to a message: the reply bytes, or nullopt when nobody handled it.
using BinaryReply = std::function<void(std::optional<Bytes> reply)>;
using BinaryHandler = std::function<void(const Bytes &message, BinaryReply reply)>;

// Named channels between the module and the plugins. Every message and
// every reply is delivered through the event loop, in the order sent, never
// inside the call that sent it. What is still on its way when the messenger
// goes is dropped: the loop may run on without it.
class BinaryMessenger {
public:
    explicit BinaryMessenger(EventLoop &loop)
        : _loop(loop)
    {}
    BinaryMessenger(const BinaryMessenger &) = delete;
    BinaryMessenger &operator=(const BinaryMessenger &) = delete;

    void send(const std::string &channel, Bytes message, BinaryReply reply = {});
    // Replaces the channel's handler; an empty handler removes it.
    void setHandler(const std::string &channel, BinaryHandler handler);
    EventLoop &loop() { return _loop; }

private:
    EventLoop &_loop;
    std::map<std::string, BinaryHandler> _handlers;
    // Expires with the messenger; what it posted checks it first.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace engine

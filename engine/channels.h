#pragma once

#include "engine/binary_messenger.h"
#include "engine/message_codec.h"

#include <functional>
#include <memory>
#include <string>

namespace engine {

// Answers one method call: exactly one of success, error or notImplemented;
// later answers are ignored, and a responder dropped without an answer
// answers notImplemented.
class MethodResponder {
public:
    explicit MethodResponder(BinaryReply reply)
        : _reply(std::move(reply))
    {}
    ~MethodResponder();
    MethodResponder(const MethodResponder &) = delete;
    MethodResponder &operator=(const MethodResponder &) = delete;

    void success(const Value &result = Value());
    void error(const std::string &code, const std::string &message);
    void notImplemented();

private:
    BinaryReply _reply;
};

using MethodCallHandler =
    std::function<void(const codec::MethodCall &call, std::shared_ptr<MethodResponder> responder)>;
using MethodResultHandler = std::function<void(const codec::MethodResult &result)>;

// Requests with a method name and an argument, answered asynchronously.
class MethodChannel {
public:
    MethodChannel(BinaryMessenger &messenger, std::string name)
        : _messenger(messenger)
        , _name(std::move(name))
    {}

    void invokeMethod(const std::string &method, const Value &arguments = Value(),
                      MethodResultHandler onResult = {});
    void setMethodCallHandler(MethodCallHandler handler);
    const std::string &name() const { return _name; }

private:
    BinaryMessenger &_messenger;
    std::string _name;
};

using MessageHandler = std::function<void(const Value &message)>;

// One-way messages (event maps) encoded with the standard codec.
class MessageChannel {
public:
    MessageChannel(BinaryMessenger &messenger, std::string name)
        : _messenger(messenger)
        , _name(std::move(name))
    {}

    void send(const Value &message);
    // Messages that do not decode are dropped.
    void setMessageHandler(MessageHandler handler);
    const std::string &name() const { return _name; }

private:
    BinaryMessenger &_messenger;
    std::string _name;
};

} // namespace engine

/*
 * Translates between typed values and the messenger's bytes. A method call is encoded and sent
 * under the channel's name; the receiving side decodes it and hands it to the handler with a
 * responder, whose answer is decoded for the caller. Plain messages take the same path without a
 * result.
 */
#include "engine/channels.h"

#include "engine/log.h"

#include <utility>

namespace engine {

MethodResponder::~MethodResponder()
{
    // A responder released unanswered still answers, so the caller is not left waiting.
    notImplemented();
}

void MethodResponder::success(const Value &result)
{
    // Emptying the reply before calling it lets only the first answer through: after success, the
    // destructor's notImplemented finds nothing to call.
    if (auto reply = std::exchange(_reply, {}))
        reply(codec::encodeSuccess(result));
}

void MethodResponder::error(const std::string &code, const std::string &message)
{
    if (auto reply = std::exchange(_reply, {}))
        reply(codec::encodeError(code, message));
}

void MethodResponder::notImplemented()
{
    if (auto reply = std::exchange(_reply, {}))
        reply(std::nullopt);
}

void MethodChannel::invokeMethod(const std::string &method, const Value &arguments,
                                 MethodResultHandler onResult)
{
    BinaryReply reply;
    // Without a result handler the reply stays empty, and the messenger then posts no answer.
    if (onResult) {
        reply = [onResult = std::move(onResult)](std::optional<Bytes> answer) {
            onResult(codec::decodeResult(answer));
        };
    }
    _messenger.send(_name, codec::encodeMethodCall(method, arguments), std::move(reply));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    if (!handler) {
        _messenger.setHandler(_name, {});
        return;
    }
    _messenger.setHandler(_name, [handler = std::move(handler), name = _name](const Bytes &message,
                                                                              BinaryReply reply) {
        // Shared so that the handler can keep it and answer after returning; releasing the last
        // reference unanswered reports the call as not implemented.
        auto responder = std::make_shared<MethodResponder>(std::move(reply));
        const auto call = codec::decodeMethodCall(message);
        if (!call) {
            log("method channel " + name + ": malformed method call dropped");
            responder->error("malformed-call", "the message is not a method call");
            return;
        }
        handler(*call, std::move(responder));
    });
}

void MessageChannel::send(const Value &message)
{
    _messenger.send(_name, codec::encode(message));
}

void MessageChannel::setMessageHandler(MessageHandler handler)
{
    if (!handler) {
        _messenger.setHandler(_name, {});
        return;
    }
    _messenger.setHandler(_name, [handler = std::move(handler), name = _name](const Bytes &message,
                                                                              BinaryReply reply) {
        const auto value = codec::decode(message);
        if (value)
            handler(*value);
        else
            log("message channel " + name + ": malformed message dropped");
        // Sent for malformed messages too, so the sender cannot tell them apart by the answer.
        reply(Bytes{}); // one-way: an empty answer
    });
}

} // namespace engine

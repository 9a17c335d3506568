#include "quorin/core/protocol/message_center.h"

#include "engine/log.h"
#include "quorin/core/protocol/link_events.h"
#include "quorin/core/protocol/message/device_message.h"
#include "quorin/core/protocol/message/init_message.h"
#include "quorin/core/protocol/message/reply_message.h"
#include "quorin/core/protocol/message2/ack_message_v2.h"
#include "quorin/core/protocol/message2/load_message.h"

#include <algorithm>
#include <cstring>

namespace quorin {
namespace {

constexpr std::size_t headLength = frameHeadLength;

Bytes &receiveBuffer()
{
    static Bytes buffer;
    return buffer;
}

// Where the bytes not yet taken begin in the receive buffer. Frames are taken by moving it
// on, and the buffer sheds what was taken once per delivery: erasing every frame from the
// front would move the rest of a long delivery once per frame.
std::size_t &receiveStart()
{
    static std::size_t start = 0;
    return start;
}

ByteView pendingBytes()
{
    return ByteView(receiveBuffer()).subspan(receiveStart());
}

// Where the first byte that starts a frame (0xEF or 0xFA) lies; the size when there is none.
// Searched with memchr, the second start byte only before the first one found.
std::size_t firstFrameStart(ByteView bytes)
{
    std::size_t end = bytes.size();
    for (const std::uint8_t start : {shortStartIn, longStart}) {
        if (const void *found = std::memchr(bytes.data(), start, end))
            end = static_cast<std::size_t>(static_cast<const std::uint8_t *>(found) - bytes.data());
    }
    return end;
}

std::unique_ptr<Message> createShortMessage(std::uint8_t code, Bytes frame)
{
    switch (code) {
    case 0:
        return std::make_unique<InitMessage>(std::move(frame));
    case 9:
        return std::make_unique<DeviceMessage>(std::move(frame));
    case 246:
        return std::make_unique<ReplyMessage>(std::move(frame));
    default:
        return nullptr;
    }
}

std::unique_ptr<Message> createLongMessage(std::uint8_t code, Bytes frame)
{
    switch (code) {
    case 0:
        return std::make_unique<LoadMessage>(std::move(frame));
    case 1:
        return std::make_unique<AckMessageV2>(std::move(frame));
    default:
        return nullptr;
    }
}

} // namespace

// ---- Decoders --------------------------------------------------------------

Decoded parseFrom(ByteView bytes)
{
    if (bytes.empty())
        return Decoded::waiting();
    if (bytes[0] == shortStartIn)
        return parseShortFrame(bytes);
    if (bytes[0] == longStart)
        return parseLongFrame(bytes);
    return Decoded::dropped(0);
}

Decoded parseShortFrame(ByteView bytes)
{
    if (bytes.size() < headLength)
        return Decoded::waiting();
    const std::size_t payloadSize = bytes[2];
    const std::size_t frameSize = payloadSize + headLength;
    if (bytes.size() < frameSize)
        return Decoded::waiting();

    const ByteView frame = bytes.first(frameSize);
    const std::uint8_t computed = Message::checksum(frame.subspan(3, payloadSize));
    if (computed != frame[frameSize - 1]) {
        engine::log("checksum error: ", [&] { return std::to_string(computed); });
        return Decoded::dropped(frameSize);
    }
    auto message = createShortMessage(frame[1], Bytes(frame.begin(), frame.end()));
    if (!message) {
        engine::log("unknown frame code: ", [&] { return std::to_string(frame[1]); });
        return Decoded::dropped(frameSize);
    }
    if (payloadSize < message->requiredPayloadLength()) {
        engine::log(std::string(message->name()) +
                    " payload too short: " + std::to_string(payloadSize) + " < " +
                    std::to_string(message->requiredPayloadLength()));
        return Decoded::dropped(frameSize);
    }
    return Decoded::taken(std::move(message), frameSize);
}

Decoded parseLongFrame(ByteView bytes)
{
    if (bytes.size() < headLength) {
        engine::log("v2: data.length < Message.minLength");
        return Decoded::waiting();
    }
    if (Message::checksum(bytes.first(3)) != bytes[3]) {
        engine::log("v2: head checksum !=");
        // The length field cannot be trusted: drop the start byte only and
        // look for the next frame behind it.
        return Decoded::dropped(1);
    }
    const std::size_t bodyLength = MessageV2::parseBodyLength(bytes);
    const std::size_t frameSize = bodyLength + headLength;
    if (bodyLength >= 2)
        handleInitProgress(bytes);
    if (bytes.size() < frameSize) {
        engine::log("v2: length <");
        return Decoded::waiting();
    }
    if (bodyLength < 2) {
        // No room for a code byte and a checksum.
        engine::log("v2: body length ", [&] { return std::to_string(bodyLength) + " too short"; });
        return Decoded::dropped(frameSize);
    }

    const ByteView frame = bytes.first(frameSize);
    const std::uint8_t computed = Message::checksum(frame.subspan(headLength, bodyLength - 1));
    const std::uint8_t received = frame[frameSize - 1];
    if (computed != received) {
        engine::log("v2: payload checksum  != ");
        engine::log(std::to_string(computed) + " != " + std::to_string(received));
        return Decoded::dropped(frameSize);
    }
    auto message = createLongMessage(frame[4], Bytes(frame.begin(), frame.end()));
    if (!message) {
        engine::log("v2: unknown frame code: ", [&] { return std::to_string(frame[4]); });
        return Decoded::dropped(frameSize);
    }
    return Decoded::taken(std::move(message), frameSize);
}

void handleInitProgress(ByteView bytes)
{
    if (bytes.size() < 5 || bytes[4] != 0)
        return;
    const auto total = static_cast<std::int64_t>(MessageV2::parseBodyLength(bytes) + headLength);
    link_events::imageProgress(total, static_cast<std::int64_t>(bytes.size()));
}

// ---- MessageCenter ---------------------------------------------------------

void MessageCenter::onReceive(ByteView bytes)
{
    auto &buffer = receiveBuffer();
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
    while (!pendingBytes().empty()) {
        const std::size_t before = pendingBytes().size();
        auto message = _parseMessage();
        engine::log("Message: ",
                    [&] { return message ? message->describe() : std::string("null"); });
        if (message)
            message->receive();
        else if (pendingBytes().size() == before)
            break; // the frame at the head waits for more bytes
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(receiveStart()));
    receiveStart() = 0;
}

std::unique_ptr<Message> MessageCenter::_parseMessage()
{
    const ByteView pending = pendingBytes();
    if (pending.empty())
        return nullptr;
    engine::log("buffer(", [&] { return std::to_string(pending.size()) + ")"; });

    const std::size_t skipped = firstFrameStart(pending);
    if (skipped > 0) {
        engine::log("skipped ",
                    [&] { return std::to_string(skipped) + " bytes before a frame start"; });
        receiveStart() += skipped;
        return nullptr;
    }

    Decoded decoded = parseFrom(pending);
    if (decoded.message) {
        engine::log("LEN: ", [&] { return std::to_string(decoded.message->length()); });
        engine::log("DATA: ", [&] { return decoded.message->describe(); });
    }
    receiveStart() += std::min(decoded.consumed, pending.size());
    return std::move(decoded.message);
}

bool MessageCenter::sendMessage(const Message &message)
{
    return message.send();
}

std::size_t MessageCenter::bufferedSize()
{
    return pendingBytes().size();
}

void MessageCenter::clearBuffer()
{
    receiveBuffer().clear();
    receiveStart() = 0;
}

// ---- Communicator ----------------------------------------------------------

// The outlet's destructor unregisters the transport.
Communicator::~Communicator() = default;

Communicator *Communicator::instance()
{
    // Only setInstance makes an outlet current, so the current one is a Communicator.
    return static_cast<Communicator *>(FrameOutlet::current());
}

void Communicator::setInstance(Communicator *communicator)
{
    FrameOutlet::current() = communicator;
}

bool Communicator::send(const Bytes &bytes)
{
    return FrameOutlet::send(bytes);
}

void Communicator::receiveData(ByteView bytes)
{
    MessageCenter::onReceive(bytes);
}

} // namespace quorin

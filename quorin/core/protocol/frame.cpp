#include "quorin/core/protocol/frame.h"

#include "engine/log.h"

#include <algorithm>

namespace quorin {
namespace {

constexpr std::size_t headLength = frameHeadLength;
constexpr std::uint8_t authenticateCode = 240;
constexpr std::uint8_t passwordCode = 241;

bool isSecretFrameHead(ByteView frame)
{
    return frame.size() >= 2 && frame[0] == shortStartOut &&
           (frame[1] == authenticateCode || frame[1] == passwordCode);
}

std::string maskedHex(ByteView frame)
{
    const std::size_t shown = std::min<std::size_t>(frame.size(), 3);
    return engine::toHex(frame.first(shown)) + std::string((frame.size() - shown) * 2, '*');
}

} // namespace

// ---- Message ---------------------------------------------------------------

Message::Message(Bytes frame)
    : _data(std::move(frame))
{}

std::uint8_t Message::checksum(ByteView bytes)
{
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes)
        sum += byte;
    return static_cast<std::uint8_t>(sum);
}

bool Message::checkStart(ByteView bytes)
{
    return !bytes.empty() && (bytes[0] == shortStartIn || bytes[0] == longStart);
}

ByteView Message::receivedPayload() const
{
    if (!_data || _data->size() < headLength)
        return {};
    return ByteView(*_data).subspan(3, _data->size() - headLength);
}

Bytes Message::payload() const
{
    const ByteView body = receivedPayload();
    return Bytes(body.begin(), body.end());
}

std::size_t Message::length() const
{
    return _data ? _data->size() : payloadLength() + headLength;
}

Bytes Message::data() const
{
    return _data ? *_data : build();
}

Bytes Message::build() const
{
    const Bytes body = payload();
    Bytes frame;
    frame.reserve(body.size() + headLength);
    frame.push_back(shortStartOut);
    frame.push_back(code());
    frame.push_back(static_cast<std::uint8_t>(payloadLength()));
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(checksum(body));
    return frame;
}

bool Message::send() const
{
    if (!isValid()) {
        engine::log(std::string("refused to send ") + name() + ": index out of range");
        return false;
    }
    return FrameOutlet::send(data());
}

std::string Message::describe() const
{
    // A parameter image is 11745 bytes; its head is enough for a log line.
    constexpr std::size_t shownBytes = 64;
    // A received frame is read where it is kept rather than copied.
    const Bytes built = _data ? Bytes() : data();
    const Bytes &frame = _data ? *_data : built;
    const ByteView head = ByteView(frame).first(std::min(frame.size(), shownBytes));
    std::string text = name();
    text += '(';
    text += carriesSecret() ? maskedHex(head) : frameForLog(head);
    if (frame.size() > shownBytes)
        text += "... (" + std::to_string(frame.size()) + " bytes)";
    text += ')';
    return text;
}

std::string frameForLog(ByteView frame)
{
    return isSecretFrameHead(frame) ? maskedHex(frame) : engine::toHex(frame);
}

bool carriesPassword(ByteView frame)
{
    return isSecretFrameHead(frame);
}

// ---- MessageV2 -------------------------------------------------------------

std::size_t MessageV2::parseBodyLength(ByteView bytes)
{
    return bytes.size() < 3 ? 0 : std::size_t{bytes[1]} * 256 + bytes[2];
}

std::uint8_t MessageV2::parseCode(ByteView bytes)
{
    return bytes.size() < 5 ? 0 : bytes[4];
}

Bytes MessageV2::payload() const
{
    if (!hasData())
        return {};
    const Bytes frame = data();
    const std::size_t bodyLength = parseBodyLength(frame);
    if (bodyLength < 1 || frame.size() < bodyLength + headLength)
        return {};
    return Bytes(frame.begin() + headLength, frame.begin() + headLength + bodyLength - 1);
}

std::size_t MessageV2::length() const
{
    return hasData() ? Message::length() : build().size();
}

Bytes MessageV2::build() const
{
    const Bytes body = payload();
    const std::size_t bodyLength = body.size() + 1;
    Bytes frame;
    frame.reserve(body.size() + headLength + 1);
    frame.push_back(longStart);
    frame.push_back(static_cast<std::uint8_t>(bodyLength >> 8));
    frame.push_back(static_cast<std::uint8_t>(bodyLength));
    frame.push_back(checksum(ByteView(frame).first(3)));
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(checksum(body));
    return frame;
}

// ---- FrameOutlet ---------------------------------------------------------

FrameOutlet::~FrameOutlet()
{
    if (current() == this)
        current() = nullptr;
}

FrameOutlet *&FrameOutlet::current()
{
    static FrameOutlet *outlet = nullptr;
    return outlet;
}

bool FrameOutlet::send(const Bytes &bytes)
{
    FrameOutlet *outlet = current();
    if (outlet == nullptr)
        return false;
    outlet->sendData(bytes);
    return true;
}

} // namespace quorin

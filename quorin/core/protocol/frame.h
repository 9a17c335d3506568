#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The frame base of the amplifier protocol: bytes, the two frame shapes and where built
// frames leave. The message kinds build on it; the decode table that turns received bytes
// into message kinds sits above them (message_center).
namespace quorin {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t shortStartOut = 0xEE;
inline constexpr std::uint8_t shortStartIn = 0xEF;
inline constexpr std::uint8_t longStart = 0xFA;
// A short frame's bytes besides its payload: start byte, code and length before it, the
// checksum after. A long frame's head (start byte, 16-bit length, head checksum) is as long.
inline constexpr std::size_t frameHeadLength = 4;

// A message of the amplifier protocol. A received message keeps the frame it
// was decoded from in data(); an outgoing one builds its frame on demand from
// the store, so it always carries the store's values at the moment of sending.
class Message {
public:
    Message() = default;
    explicit Message(Bytes frame);
    virtual ~Message() = default;
    Message(const Message &) = default;
    Message &operator=(const Message &) = default;

    // Sum of the bytes modulo 256.
    static std::uint8_t checksum(ByteView bytes);
    // True when the first byte starts a frame from the amplifier (0xEF, 0xFA).
    static bool checkStart(ByteView bytes);

    virtual std::uint8_t code() const { return 0; }
    virtual std::size_t payloadLength() const { return 0; }
    // Received: the bytes between the length byte and the checksum.
    // Outgoing classes serialise from the store.
    virtual Bytes payload() const;
    // Bytes the frame occupies.
    virtual std::size_t length() const;
    // Smallest payload the class reads when it is received.
    virtual std::size_t requiredPayloadLength() const { return 0; }
    // False when an index of the message is out of range; such a message
    // is never sent.
    virtual bool isValid() const { return true; }
    // Frames carrying a password are logged with their payload masked.
    virtual bool carriesSecret() const { return false; }
    virtual const char *name() const { return "Message"; }

    // The received frame, or a freshly built one.
    Bytes data() const;
    bool hasData() const { return _data.has_value(); }
    virtual Bytes build() const;
    virtual void receive() {}
    // Hands the frame to the current outlet (the transport); false when there is none or the
    // message is invalid, which is logged and never sent.
    bool send() const;

    // Class name and frame for log lines, with secrets masked.
    std::string describe() const;

protected:
    // Raw payload of the received frame.
    ByteView receivedPayload() const;

private:
    std::optional<Bytes> _data;
};

// A long frame: 0xFA, 16-bit body length L, head checksum, payload (its
// first byte the code), payload checksum.
class MessageV2 : public Message {
public:
    using Message::Message;

    static std::size_t parseBodyLength(ByteView bytes);
    static std::uint8_t parseCode(ByteView bytes);

    Bytes payload() const override;
    std::size_t length() const override;
    Bytes build() const override;
    const char *name() const override { return "MessageV2"; }
};

// Lowercase hexadecimal of a frame for log lines. The payload and checksum
// of a frame that carries a password (login, password change) are replaced
// by '*', so a password never reaches a log.
std::string frameForLog(ByteView frame);
// True for a frame of the login or the password change.
bool carriesPassword(ByteView frame);

// Where outgoing frames go: the process-wide transport registers itself as the current
// outlet (Communicator::setInstance), so a message sends itself without knowing the layers
// that decode frames or run the link.
class FrameOutlet {
public:
    FrameOutlet() = default;
    virtual ~FrameOutlet();
    FrameOutlet(const FrameOutlet &) = delete;
    FrameOutlet &operator=(const FrameOutlet &) = delete;

    virtual bool sendData(const Bytes &bytes) = 0;
    // Hands `bytes` to the current outlet; false when there is none.
    static bool send(const Bytes &bytes);

private:
    friend class Communicator;
    static FrameOutlet *&current();
};

} // namespace quorin

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorin {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t shortStartOut = 0xEE;
inline constexpr std::uint8_t shortStartIn = 0xEF;
inline constexpr std::uint8_t longStart = 0xFA;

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
    // Hands the message to the message center; false when it was not sent.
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

// Outcome of looking at the head of the receive buffer.
struct Decoded {
    std::unique_ptr<Message> message; // set when a frame was decoded
    std::size_t consumed = 0;         // bytes to drop from the head
    bool incomplete = false;          // the frame at the head needs more bytes

    static Decoded waiting() { return {nullptr, 0, true}; }
    static Decoded dropped(std::size_t bytes) { return {nullptr, bytes, false}; }
    static Decoded taken(std::unique_ptr<Message> message, std::size_t bytes)
    {
        return {std::move(message), bytes, false};
    }
};

// Lowercase hexadecimal of a frame for log lines. The payload and checksum
// of a frame that carries a password (login, password change) are replaced
// by '*', so a password never reaches a log.
std::string frameForLog(ByteView frame);
// True for a frame of the login or the password change.
bool carriesPassword(ByteView frame);

// Decoders for the head of the receive buffer. A complete frame that can
// never decode is reported with its own length in `consumed`, so the caller
// drops it instead of waiting on it.
Decoded parseFrom(ByteView bytes);
Decoded parseShortFrame(ByteView bytes);
Decoded parseLongFrame(ByteView bytes);
// Progress of an arriving parameter image (long frame with code 0).
void handleInitProgress(ByteView bytes);

// Bytes become messages and messages become bytes here.
class MessageCenter {
public:
    // Bytes of one notification from the amplifier, in arrival order.
    static void onReceive(ByteView bytes);
    // Builds the frame and hands it to the transport; false when there is
    // no transport or the message is invalid.
    static bool sendMessage(const Message &message);
    // Bytes received and not yet consumed.
    static std::size_t bufferedSize();
    // Forgets anything buffered (tests and tools start from a clean state).
    static void clearBuffer();

private:
    static std::unique_ptr<Message> _parseMessage();
};

// The transport entry point: frames leave through the current transport,
// received bytes go to the message center.
class Communicator {
public:
    Communicator() = default;
    virtual ~Communicator();
    Communicator(const Communicator &) = delete;
    Communicator &operator=(const Communicator &) = delete;

    // The process-wide transport, or nullptr before one exists.
    static Communicator *instance();
    // Forwards to the transport's sendData; false when there is none.
    static bool send(const Bytes &bytes);

    virtual bool sendData(const Bytes &bytes) = 0;
    void receiveData(ByteView bytes);

protected:
    // A transport registers itself as the process-wide one; the destructor
    // unregisters it.
    static void setInstance(Communicator *communicator);
};

} // namespace quorin

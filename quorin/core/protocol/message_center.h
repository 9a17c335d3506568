#pragma once

#include "quorin/core/protocol/frame.h"

#include <cstddef>
#include <memory>

namespace quorin {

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
class Communicator : public FrameOutlet {
public:
    Communicator() = default;
    ~Communicator() override;

    // The process-wide transport, or nullptr before one exists.
    static Communicator *instance();
    // Forwards to the transport's sendData; false when there is none.
    static bool send(const Bytes &bytes);

    void receiveData(ByteView bytes);

protected:
    // A transport registers itself as the process-wide one; the destructor
    // unregisters it.
    static void setInstance(Communicator *communicator);
};

} // namespace quorin

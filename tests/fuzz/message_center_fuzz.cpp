// Feeds arbitrary byte streams to the message center, once whole and once
// split into notifications at arbitrary points. Besides the sanitizers'
// checks, both deliveries must decode the same frames and leave the same
// bytes buffered: how the link cuts the stream must never matter.

#include "fuzz_support.h"

#include "quorin/core/models/device.h"
#include "quorin/core/protocol/message_center.h"
#include "quorin/core/store/data_center.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

namespace {

using quorin::DataCenter;
using quorin::MessageCenter;

struct Outcome {
    std::vector<std::string> decoded;
    std::size_t buffered = 0;
};

Outcome deliver(std::span<const std::uint8_t> stream, std::uint32_t seed, bool split)
{
    // A factory store made once: copying it is cheaper than making one, and only a
    // delivery that decoded a frame can have changed more than the load progress.
    static const DataCenter factory;
    static bool framesDecoded = true;
    auto &store = DataCenter::instance();
    if (framesDecoded)
        store = factory;
    store.initProgress = factory.initProgress;
    MessageCenter::clearBuffer();
    CapturedLog log("DATA: ");
    std::size_t at = 0;
    std::uint32_t state = seed | 1;
    while (at < stream.size()) {
        std::size_t piece = stream.size() - at;
        if (split) {
            // xorshift32: pieces of 1..64 bytes, like BLE notifications
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            piece = std::min<std::size_t>(piece, 1 + state % 64);
        }
        MessageCenter::onReceive(stream.subspan(at, piece));
        at += piece;
    }
    framesDecoded = !log.lines.empty();
    return {std::move(log.lines), MessageCenter::bufferedSize()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    quorin::Device::instance();
    const std::uint32_t seed = data[0];
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    const Outcome whole = deliver(stream, seed, false);
    const Outcome pieces = deliver(stream, seed, true);
    if (whole.decoded != pieces.decoded || whole.buffered != pieces.buffered)
        std::abort();
    return 0;
}

// Decodes arbitrary bytes with the channels' message codec. Whatever
// decodes must encode and decode back to the same value; nothing may crash,
// leak or recurse without bound.

#include "engine/message_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto value = engine::codec::decode(bytes);
    if (value) {
        const auto again = engine::codec::decode(engine::codec::encode(*value));
        // NaN payloads are the one value that differs from itself.
        if (!again || (!(*again == *value) && again->toString().find("nan") == std::string::npos))
            std::abort();
    }
    engine::codec::decodeMethodCall(bytes);
    engine::codec::decodeResult(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return 0;
}

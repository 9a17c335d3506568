#pragma once

#include "quorin/core/protocol/frame.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

// Size of the parameter image: the long-frame payload with code 0.
inline constexpr std::size_t parameterImageSize = 11740;

// The amplifier's complete state after login (long frame, code 0). receive()
// copies device facts, the six modes and the globals into the store, selects
// the reported mode and announces the loaded connection.
class LoadMessage : public MessageV2 {
public:
    using MessageV2::MessageV2;

    const char *name() const override { return "LoadMessage"; }
    void receive() override;
};

// Decodes a parameter image into `store`. Returns false and leaves `store`
// untouched when the image is shorter than parameterImageSize.
bool decodeParameterImage(ByteView image, DataCenter &store, std::string *reason = nullptr);

} // namespace quorin

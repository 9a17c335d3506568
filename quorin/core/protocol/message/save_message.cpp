#include "quorin/core/protocol/message/save_message.h"

#include "quorin/core/store/data_center.h"

namespace quorin {

bool SaveMessage::isValid() const
{
    return isMode(mode);
}

Bytes SaveMessage::payload() const
{
    return Bytes{static_cast<std::uint8_t>(isValid() ? mode : 0)};
}

} // namespace quorin

#include "quorin/core/models/source.h"

#include "quorin/core/protocol/message/source_message.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

void Source::set(std::int64_t code)
{
    DataCenter::instance().source = code;
    notify();
    SourceMessage().send();
}

std::int64_t Source::get() const
{
    return DataCenter::instance().source;
}

} // namespace quorin

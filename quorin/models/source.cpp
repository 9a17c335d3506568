/*
 * Keeps the selected source code in the store; setting it tells the listeners, then sends a
 * SourceMessage.
 */
#include "quorin/models/source.h"

#include "quorin/data_center.h"
#include "quorin/message/source_message.h"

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

#include "quorin/core/protocol/link_events.h"

#include <utility>

namespace quorin::link_events {
namespace {

struct Listeners {
    AnswerListener answered;
    ImageProgressListener imageProgress;
};

Listeners &listeners()
{
    static Listeners installed;
    return installed;
}

} // namespace

void setListeners(AnswerListener answered, ImageProgressListener imageProgress)
{
    listeners() = {std::move(answered), std::move(imageProgress)};
}

void amplifierAnswered()
{
    if (listeners().answered)
        listeners().answered();
}

void imageProgress(std::int64_t total, std::int64_t received)
{
    if (listeners().imageProgress)
        listeners().imageProgress(total, received);
}

} // namespace quorin::link_events

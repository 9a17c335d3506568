#pragma once

#include <cstdint>
#include <functional>

// What frames from the amplifier tell the device state, which sits above the messages and the
// decoders: that the amplifier answered (its identity or a status reply) and how much of a
// parameter image has arrived. The device state installs the listeners when it is made;
// until then the events go nowhere.
namespace quorin::link_events {

using AnswerListener = std::function<void()>;
// `received` of `total` bytes of the parameter image are there.
using ImageProgressListener = std::function<void(std::int64_t total, std::int64_t received)>;

void setListeners(AnswerListener answered, ImageProgressListener imageProgress);

void amplifierAnswered();
void imageProgress(std::int64_t total, std::int64_t received);

} // namespace quorin::link_events

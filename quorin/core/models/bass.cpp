/*
 * Keeps the bass settings as four integers in the working mode: on/off, frequency code, boost and
 * elasticity, in that order. The setters pass through store(), which writes one entry, notifies
 * the listeners and then sends a BassMessage; the getters read the same array.
 */
#include "quorin/core/models/bass.h"

#include "quorin/core/protocol/message/bass_message.h"
#include "quorin/core/store/data_center.h"

namespace quorin {
namespace {

// A missing value is logged and ends the call before anything is written, notified or sent.
// `entry` must be 0..3, since the array access is unchecked.
void store(const char *operation, std::size_t entry, std::optional<std::int64_t> value)
{
    if (!checkNumber(operation, value))
        return;
    DataCenter::instance().activeMode.bass[entry] = *value;
    Bass::notify();
    Bass::send();
}

const std::array<std::int64_t, 4> &bass()
{
    return DataCenter::instance().activeMode.bass;
}

} // namespace

void Bass::turn(bool on)
{
    store("Bass.turn", 0, on ? 1 : 0);
}

void Bass::setCenterFrequency(std::int64_t code)
{
    store("Bass.setCenterFrequency", 1, code);
}

void Bass::setBoost(double percent)
{
    // The fraction is dropped, so 42.9 is stored as 42 and boost() returns 42.0.
    store("Bass.setBoost", 2, whole(percent));
}

void Bass::setElasticity(double percent)
{
    store("Bass.setElasticity", 3, whole(percent));
}

void Bass::send()
{
    BassMessage().send();
}

bool Bass::isOn() const
{
    return bass()[0] == 1;
}

std::int64_t Bass::centerFrequency() const
{
    return bass()[1];
}

double Bass::boost() const
{
    return static_cast<double>(bass()[2]);
}

double Bass::elasticity() const
{
    return static_cast<double>(bass()[3]);
}

} // namespace quorin

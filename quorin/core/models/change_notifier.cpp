/*
 * Shared groundwork for the setters of the models: converting screen values to integers and
 * checking arguments before the store is touched. Each check returns whether the argument is
 * acceptable and logs a refusal itself through refuse(), so a setter only has to return on false.
 */
#include "quorin/core/models/change_notifier.h"

#include "engine/log.h"
#include "quorin/core/store/data_center.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin {

namespace {

// Converting a double outside the 64-bit range to an integer is undefined, so the range is settled
// before the cast.
std::optional<std::int64_t> saturate(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    // Strictly less, unlike the upper test: -2^63 is itself a valid 64-bit integer and can go
    // through the cast, whereas +2^63 is one too many.
    if (value < -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

} // namespace

std::optional<std::int64_t> whole(double value)
{
    return saturate(std::trunc(value));
}

std::optional<std::int64_t> rounded(double value)
{
    return saturate(std::round(value));
}

void refuse(const std::string &operation, const std::string &reason)
{
    engine::log(operation + " refused: " + reason);
}

namespace {

// The caller has already decided `valid`; the index serves only for the log line.
bool checkIndex(const char *operation, const char *what, std::int64_t index, bool valid)
{
    if (!valid)
        refuse(operation, std::string(what) + " " + std::to_string(index) + " out of range");
    return valid;
}

} // namespace

// Stops at the first bad channel, so one call logs at most one refusal. An empty list passes.
bool checkChannels(const char *operation, const Channels &channels)
{
    return std::all_of(channels.begin(), channels.end(),
                       [operation](int channel) { return checkChannel(operation, channel); });
}

bool checkChannel(const char *operation, int channel)
{
    return checkIndex(operation, "channel", channel, isChannel(channel));
}

bool checkBand(const char *operation, int band)
{
    return checkIndex(operation, "band", band, isBand(band));
}

bool checkGate(const char *operation, int gate)
{
    return checkIndex(operation, "gate", gate, isGate(gate));
}

bool checkMode(const char *operation, int mode)
{
    return checkIndex(operation, "mode", mode, isMode(mode));
}

bool checkInput(const char *operation, int mixKind, int input)
{
    // The range of inputs depends on the mix kind, so the kind must be known good before the input
    // is tested against it.
    if (!isMixKind(mixKind))
        return checkIndex(operation, "mix kind", mixKind, false);
    return checkIndex(operation, "input", input, isInput(mixKind, input));
}

bool checkNumber(const char *operation, std::optional<std::int64_t> value)
{
    if (!value)
        refuse(operation, "value is not a finite number");
    return value.has_value();
}

} // namespace quorin

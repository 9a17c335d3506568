#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Writes one diagnostic line. Lines go to standard output unless a sink is
// installed; they are diagnostics for developers, never shown to the user.
void log(std::string_view line);

using LogSink = std::function<void(std::string_view line)>;

// Replaces the destination of log lines (an empty sink restores standard
// output) and returns the previous sink.
LogSink setLogSink(LogSink sink);

// Installs a sink for the lifetime of the object and restores the previous
// one afterwards; used by tests that check what was logged.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink &) = delete;
    ScopedLogSink &operator=(const ScopedLogSink &) = delete;

private:
    LogSink _previous;
};

// Lowercase hexadecimal without separators: {0xEE, 0x07} -> "ee07".
std::string toHex(std::span<const std::uint8_t> bytes);

} // namespace engine

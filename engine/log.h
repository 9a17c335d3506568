#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

// Writes one diagnostic line. Lines go to standard output unless a sink is
// installed; they are diagnostics for developers, never shown to the user.
void log(std::string_view line);

using LogSink = std::function<void(std::string_view line)>;

// Replaces the destination of log lines (an empty sink restores standard
// output) and returns the previous sink. The new sink takes every line.
LogSink setLogSink(LogSink sink);

// Whether a line that begins with `head` goes anywhere: false only while a sink
// installed to keep the lines of another beginning is in place.
bool logWants(std::string_view head);

// Writes `head` followed by what `rest()` makes, making it only when the line
// goes somewhere: for lines written many times a second whose text costs more
// than the rest of their work.
template<typename Rest>
void log(std::string_view head, Rest &&rest)
{
    if (logWants(head)) {
        std::string line(head);
        line += std::forward<Rest>(rest)();
        log(line);
    }
}

// Installs a sink for the lifetime of the object and restores the previous
// one afterwards; used by tests that check what was logged. With `keptHead`,
// the sink receives only the lines that begin with it, and the others are not
// even made where their writers ask logWants first.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink sink, std::string keptHead = {});
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink &) = delete;
    ScopedLogSink &operator=(const ScopedLogSink &) = delete;

private:
    LogSink _previous;
    std::string _previousHead;
};

// Lowercase hexadecimal without separators: {0xEE, 0x07} -> "ee07".
std::string toHex(std::span<const std::uint8_t> bytes);

} // namespace engine

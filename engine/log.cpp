#include "engine/log.h"

#include <cstdio>
#include <utility>

namespace engine {
namespace {

LogSink &currentSink()
{
    static LogSink sink;
    return sink;
}

} // namespace

void log(std::string_view line)
{
    if (const auto &sink = currentSink()) {
        sink(line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

LogSink setLogSink(LogSink sink)
{
    return std::exchange(currentSink(), std::move(sink));
}

ScopedLogSink::ScopedLogSink(LogSink sink)
    : _previous(setLogSink(std::move(sink)))
{}

ScopedLogSink::~ScopedLogSink()
{
    setLogSink(std::move(_previous));
}

std::string toHex(std::span<const std::uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0F]);
    }
    return text;
}

} // namespace engine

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

// The beginning of the lines the current sink keeps; empty for all of them.
std::string &keptHead()
{
    static std::string head;
    return head;
}

// Compared character by character, first characters first: most lines differ there.
bool beginsWith(std::string_view line, std::string_view head)
{
    if (line.size() < head.size())
        return false;
    for (std::size_t i = 0; i < head.size(); ++i) {
        if (line[i] != head[i])
            return false;
    }
    return true;
}

} // namespace

bool logWants(std::string_view head)
{
    const std::string &kept = keptHead();
    // A head shorter than the kept one cannot tell: the line may still begin with it.
    return kept.empty() || beginsWith(head, kept) || beginsWith(kept, head);
}

void log(std::string_view line)
{
    if (!keptHead().empty() && !beginsWith(line, keptHead()))
        return;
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
    keptHead().clear();
    return std::exchange(currentSink(), std::move(sink));
}

ScopedLogSink::ScopedLogSink(LogSink sink, std::string head)
    : _previous(std::exchange(currentSink(), std::move(sink)))
    , _previousHead(std::exchange(keptHead(), std::move(head)))
{}

ScopedLogSink::~ScopedLogSink()
{
    currentSink() = std::move(_previous);
    keptHead() = std::move(_previousHead);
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

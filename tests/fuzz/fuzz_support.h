#pragma once

#include "engine/log.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// Keeps the diagnostic lines of a fuzz run that start with `prefix` in memory (every line for
// an empty prefix). The others are dropped where they are written, most of them before their
// text is made: printing them would slow the fuzzer down a hundredfold, and making lines
// nobody reads costs more than the rest of a run.
class CapturedLog {
public:
    explicit CapturedLog(std::string_view prefix = {})
        : _sink([this](std::string_view line) { lines.emplace_back(line); }, std::string(prefix))
    {}

    std::vector<std::string> lines;

private:
    engine::ScopedLogSink _sink;
};

// Drops every diagnostic line while it lives.
class SilencedLog {
public:
    SilencedLog()
        : _sink([](std::string_view) {})
    {}

private:
    engine::ScopedLogSink _sink;
};

// At least as many lines as the text has, however they end ("\n", "\r\n" or "\r"):
// cheaper to count than to split them.
inline int mostLines(std::string_view text)
{
    return 1 + static_cast<int>(std::count_if(text.begin(), text.end(),
                                              [](char c) { return c == '\n' || c == '\r'; }));
}

// Ends the run as a crash, naming the property that failed, when `holds` is false.
inline void require(bool holds, const char *property)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", property);
        std::abort();
    }
}

// The input's byte at `index`, 0 beyond its end: a short input is a valid one.
inline std::uint8_t byteAt(const std::uint8_t *data, std::size_t size, std::size_t index)
{
    return index < size ? data[index] : 0;
}

#pragma once

#include "engine/log.h"

#include <string>
#include <string_view>
#include <vector>

// Keeps the diagnostic lines of one fuzz run in memory: printing them would
// slow the fuzzer down a hundredfold.
class CapturedLog {
public:
    CapturedLog()
        : _sink([this](std::string_view line) { lines.emplace_back(line); })
    {}

    std::vector<std::string> lines;

private:
    engine::ScopedLogSink _sink;
};

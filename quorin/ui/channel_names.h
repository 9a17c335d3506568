#pragma once

#include "quorin/data_center.h"

#include <QString>

#include <array>

namespace quorin {

// The names of the twelve outputs, which the routing views also give their inputs.
inline const std::array<QString, channelCount> channelNames = [] {
    std::array<QString, channelCount> names;
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto name = outputNames[static_cast<std::size_t>(channel)];
        names[static_cast<std::size_t>(channel)] =
            QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    return names;
}();

} // namespace quorin

#pragma once

#include "quorin/core/store/data_center.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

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

// The names of `channels` joined as "FL/FR", for titles and history steps.
inline QString outputsText(const std::vector<int> &channels)
{
    QStringList names;
    for (const int channel : channels)
        names << channelNames[static_cast<std::size_t>(channel)];
    return names.join('/');
}

} // namespace quorin

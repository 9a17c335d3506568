#pragma once

#include "quorin/core/models/change_notifier.h"

#include <cstdint>

namespace quorin {

// The selected source: 0 "高电平", 1 "合频", 2 "低电平", 3 "光纤", 4 "同轴",
// 5 "WiFi配对", 6 "WiFi网络", 7 "WiFi直连".
class Source : public Notifier<Source> {
public:
    static void set(std::int64_t code);
    std::int64_t get() const;
};

} // namespace quorin

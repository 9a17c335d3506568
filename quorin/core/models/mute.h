#pragma once

#include "quorin/core/models/change_notifier.h"

namespace quorin {

// Output mute flags (global, not per mode).
class Mute : public Notifier<Mute> {
public:
    static void set(const Channels &channels, bool muted);
    bool get(int channel) const;
};

} // namespace quorin

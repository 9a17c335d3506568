#pragma once

#include "quorin/core/models/change_notifier.h"

namespace quorin {

// Output phase flags of the working mode.
class Phase : public Notifier<Phase> {
public:
    static void set(const Channels &channels, bool inverted);
    bool get(int channel) const;
};

} // namespace quorin

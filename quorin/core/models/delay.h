#pragma once

#include "quorin/core/models/change_notifier.h"

namespace quorin {

// Output delays of the working mode. The delay page passes half the delay
// in milliseconds; the store keeps 100 x that value (units of 0.02 ms).
class Delay : public Notifier<Delay> {
public:
    static void set(const Channels &channels, double value);
    double get(int channel) const;
};

} // namespace quorin

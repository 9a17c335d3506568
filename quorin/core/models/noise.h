#pragma once

#include "quorin/core/models/change_notifier.h"

#include <cstdint>

namespace quorin {

// The three noise gates (index 0..2) and their slave mode.
class Noise : public Notifier<Noise> {
public:
    static void setOn(int index, bool on);
    // Threshold in whole dB (-90..-50 on the screens).
    static void setValue(int index, double dB);
    // Whole seconds (1..20 on the screens).
    static void setTime(int index, double seconds);
    static void setSlave(bool on);

    bool isOn(int index) const;
    double value(int index) const;
    double time(int index) const;
    bool slave() const;
};

} // namespace quorin

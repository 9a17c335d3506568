#pragma once

#include "quorin/core/models/change_notifier.h"

#include <cstdint>

namespace quorin {

// Bass management of the working mode.
class Bass : public Notifier<Bass> {
public:
    static void turn(bool on);
    // Code 0..3 for 40, 60, 100 and 120 Hz.
    static void setCenterFrequency(std::int64_t code);
    static void setBoost(double percent);
    static void setElasticity(double percent);
    static void send();

    bool isOn() const;
    std::int64_t centerFrequency() const;
    double boost() const;
    double elasticity() const;
};

} // namespace quorin

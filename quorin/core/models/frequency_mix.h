#pragma once

#include "quorin/core/models/change_notifier.h"

namespace quorin {

// The frequency mix: on/off and the front and rear levels in percent.
class FrequencyMix : public Notifier<FrequencyMix> {
public:
    static void turn(bool on);
    static void setFront(double percent);
    static void setRear(double percent);
    static void send();

    bool isOn() const;
    double front() const;
    double rear() const;
};

} // namespace quorin

#pragma once

#include "quorin/core/models/change_notifier.h"

namespace quorin {

// Output volumes of the working mode and the master volume.
class Volume : public Notifier<Volume> {
public:
    // dB, stored as whole hundredths (-20..+20 dB on the screens).
    static void setOutput(int channel, double dB);
    double output(int channel) const;
    // Whole dB (-30..+5 on the screens).
    static void setMaster(double dB);
    double master() const;
};

} // namespace quorin

#pragma once

#include "quorin/models/change_notifier.h"

namespace quorin {

// The six modes (presets): selecting one and saving the working mode.
class Effect : public Notifier<Effect> {
public:
    // Makes mode `index` the working mode, refreshes every view and tells
    // the amplifier.
    static void set(int index);
    // Stores the working mode in mode `index` and marks it in the mode mask.
    static void saveTo(int index);
    int get() const;
};

} // namespace quorin

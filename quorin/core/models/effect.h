#pragma once

#include "quorin/core/models/change_notifier.h"

#include <functional>
#include <utility>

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

    // How set() refreshes every view once the mode is selected. The device
    // state, which notifies every parameter notifier, installs its refresh
    // when it is made.
    static void setRefresh(std::function<void()> refresh)
    {
        instance()._refresh = std::move(refresh);
    }

private:
    std::function<void()> _refresh;
};

} // namespace quorin

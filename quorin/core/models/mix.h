#pragma once

#include "quorin/core/models/change_notifier.h"
#include "quorin/core/store/data_center.h"

#include <span>

namespace quorin {

// Routing of the inputs of each mix kind (0 high-level, 1 low-level, 2
// digital) onto the twelve outputs, in percent, with one phase per input.
class Mix : public Notifier<Mix> {
public:
    static void setPercentage(int mixKind, int input, int output, std::int64_t percent);
    static void setPhase(int mixKind, int input, bool inverted);

    std::int64_t percentage(int mixKind, int input, int output) const;
    bool phase(int mixKind, int input) const;

    // Kind 0 high-level, 1 low-level, any other digital.
    static std::span<ChannelValues> values(int mixKind);
    static std::span<InputModel> inputs(int mixKind);
};

} // namespace quorin

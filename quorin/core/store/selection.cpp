/*
 * Writes the starting selection back without notifying; the caller does that.
 */
#include "quorin/core/store/selection.h"

namespace quorin {

void Selection::reset()
{
    _equalizerChannel = 0;
    _equalizerLinked = false;
    _mixChannel = 0;
}

} // namespace quorin

/*
 * Selects a mode or saves the working mode, touching the store only once the index has passed its
 * check. Selecting changes the store before it refreshes the views and sends, so both steps come
 * after the new mode is in place.
 */
#include "quorin/core/models/effect.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "quorin/core/protocol/message/effect_message.h"
#include "quorin/core/store/data_center.h"

namespace quorin {

void Effect::set(int index)
{
    if (!checkMode("Effect.set", index))
        return;
    DataCenter::instance().selectMode(index);
    // Empty until setRefresh has been called, and calling an empty std::function would throw.
    if (const auto &refresh = instance()._refresh)
        refresh();
    broadcast_receiver::BroadcastReceiver::instance().publish<int>(
        broadcast_receiver::topicDataUpdated, 0);
    EffectMessage().send();
}

void Effect::saveTo(int index)
{
    if (!checkMode("Effect.saveTo", index))
        return;
    auto &store = DataCenter::instance();
    store.saveModeTo(index);
    // One bit per mode: index 3 adds 8, and a bit already set stays set.
    store.modeMask |= std::int64_t{1} << index;
    notify();
}

int Effect::get() const
{
    return DataCenter::instance().effect;
}

} // namespace quorin

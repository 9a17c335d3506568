/*
 * Lets one output sound alone by rewriting the mute flags through Mute::set and giving the
 * remembered ones back later. `_remembered` holds the user's flags and `_given` what solo last
 * wrote, so a store flag that differs from `_given` was changed by someone else and is taken into
 * both. Listeners on Mute and on Device::workReplaced pick up such changes and the end of the old
 * state. Across a lost link, `_leftSoloed` carries the flags to the next connection.
 */
#include "quorin/core/models/solo.h"

#include "quorin/core/models/device.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"

#include <utility>

namespace quorin {

namespace {

bool muted(std::int64_t flag)
{
    return flag == 1;
}

} // namespace

Solo::Solo()
    : _muteListener(Mute::instance().addListener([this] {
        // Solo's own Mute::set calls arrive here too; without this guard its half-applied flags
        // would be taken for the user's.
        if (_applying)
            return;
        // Comes before end(), which gives back `_remembered` and so needs the latest changes in
        // it.
        _takeUserChanges();
        if (std::exchange(_endWhenMutesSettle, false))
            end();
    }))
    , _replacedListener(Device::workReplaced().addListener([this] { _storeReplaced(); }))
{}

// The listeners hold `this`, so they must be gone before the object is.
Solo::~Solo()
{
    // Both notifiers were made before this one, so they are still there.
    Mute::instance().removeListener(_muteListener);
    Device::workReplaced().removeListener(_replacedListener);
}

void Solo::set(int channel, bool on)
{
    if (!checkChannel("Solo.set", channel))
        return;
    auto &solo = instance();
    if (!on) {
        if (solo._channel == channel)
            end();
        return;
    }
    if (solo._channel == channel)
        return;
    // Only the first solo remembers the flags. On a move from output 2 to 5 the store holds solo's
    // own mutes, which must not replace the user's.
    if (solo._channel < 0) {
        const auto &store = DataCenter::instance();
        solo._remembered = store.mutes;
        solo._given = solo._remembered;
        // Soloing without an amplifier leaves what a lost link left to give back.
        solo._soloedOn.reset();
        if (store.connected) {
            solo._soloedOn = Amplifier::connected();
            solo._leftSoloed.reset();
        }
    }
    ChannelValues wanted;
    wanted.fill(1);
    wanted[static_cast<std::size_t>(channel)] = 0;
    solo._channel = channel;
    solo._apply(wanted);
    notify();
}

void Solo::end()
{
    auto &solo = instance();
    if (solo._channel < 0)
        return;
    // `_channel` stays set during the restore, so a listener that asks userMutes meanwhile gets
    // the remembered flags, not a half-restored mix.
    solo._apply(solo._remembered);
    solo._channel = -1;
    solo._soloedOn.reset();
    solo._endWhenMutesSettle = false;
    notify();
}

void Solo::forget()
{
    auto &solo = instance();
    solo._leftSoloed.reset();
    solo._otherMutesKept = false;
    solo._soloedOn.reset();
    solo._endWhenMutesSettle = false;
    if (solo._channel < 0)
        return;
    solo._channel = -1;
    notify();
}

bool Solo::active()
{
    return instance()._channel >= 0;
}

ChannelValues Solo::userMutes()
{
    const auto &solo = instance();
    const auto &store = DataCenter::instance().mutes;
    if (solo._channel < 0)
        return store;
    // While solo changes the flags, none of the changes is the user's.
    if (solo._applying)
        return solo._remembered;
    // A flag changed by someone else but not yet taken (its listener not yet called) is the
    // user's already.
    ChannelValues flags = solo._remembered;
    // If solo muted output 5 and the store now shows 0 there, the user's flag for it is 0; flags
    // equal to `_given` keep their remembered value.
    for (std::size_t c = 0; c < flags.size(); ++c) {
        if (store[c] != solo._given[c])
            flags[c] = store[c];
    }
    return flags;
}

void Solo::keepUserMute(int channel)
{
    auto &solo = instance();
    if (solo._channel < 0 || !isChannel(channel))
        return;
    const auto c = static_cast<std::size_t>(channel);
    const auto flag = DataCenter::instance().mutes[c];
    // Comparing with `_given` would miss this case: if solo muted an output the user had open and
    // a redo mutes it too, the store shows 1 before and after. Writing both makes the output stay
    // muted when solo ends.
    solo._remembered[c] = solo._given[c] = flag;
    // Solo ends once the restore is complete, so that every output has its flag from the
    // restored state.
    if (channel != solo._channel && !muted(flag))
        solo._endWhenMutesSettle = true;
}

bool Solo::reconnectedWithOtherMutes()
{
    return std::exchange(instance()._otherMutesKept, false);
}

bool Solo::get(int channel) const
{
    return _channel >= 0 && _channel == channel;
}

void Solo::_apply(const ChannelValues &wanted)
{
    const auto &store = DataCenter::instance().mutes;
    Channels toMute, toUnmute;
    for (int channel = 0; channel < channelCount; ++channel) {
        const auto c = static_cast<std::size_t>(channel);
        // Only real changes are collected: moving solo from 2 to 5, with the rest muted, mutes 2
        // and unmutes 5 and leaves the others alone.
        if (muted(store[c]) != muted(wanted[c]))
            (muted(wanted[c]) ? toMute : toUnmute).push_back(channel);
    }
    _applying = true;
    if (!toMute.empty())
        Mute::set(toMute, true);
    if (!toUnmute.empty())
        Mute::set(toUnmute, false);
    _applying = false;
    // Read back from the store instead of copied from `wanted`: a flag that means the same but
    // holds another number is not rewritten, and would otherwise look like a user change.
    _given = store;
}

void Solo::_takeUserChanges()
{
    if (_channel < 0)
        return;
    const auto &store = DataCenter::instance().mutes;
    for (std::size_t c = 0; c < store.size(); ++c) {
        if (store[c] != _given[c])
            _remembered[c] = _given[c] = store[c];
    }
}

void Solo::_storeReplaced()
{
    const auto &store = DataCenter::instance();
    if (_channel < 0) {
        // When connected but not yet loaded, neither branch runs and `_leftSoloed` waits for the
        // parameters.
        if (store.connected && store.inited)
            _restoreAfterLostLink();
        else if (!store.connected)
            _leftSoloed.reset(); // replaced offline: the flags belong to an older state
        return;
    }
    // Flags unlike those solo gave came with the new state, so they stay and the remembered ones
    // are dropped.
    if (store.mutes != _given) {
        forget();
        return;
    }
    // Has to be recorded before end(), which clears `_soloedOn` and overwrites `_given` with the
    // restored flags.
    if (_soloedOn && !store.connected)
        _leftSoloed = LeftSoloed{*_soloedOn, _remembered, _given};
    end();
}

void Solo::_restoreAfterLostLink()
{
    if (!_leftSoloed)
        return;
    // Taken out before the checks, so there is one attempt: connecting a different amplifier drops
    // the record too.
    const LeftSoloed left = *std::exchange(_leftSoloed, std::nullopt);
    if (left.amplifier != Amplifier::connected())
        return;
    if (DataCenter::instance().mutes != left.soloFlags) {
        _otherMutesKept = true;
        return;
    }
    _apply(left.userFlags);
}

Solo::Amplifier Solo::Amplifier::connected()
{
    const auto &store = DataCenter::instance();
    // The cast gives null for another kind of transport or none; the id is then empty and the
    // remaining fields decide the comparison.
    const auto *transport = dynamic_cast<BluetoothLECommunicator *>(Communicator::instance());
    return {transport != nullptr ? transport->deviceId() : std::string(), store.deviceModel,
            store.firmwareVersion, store.activationDate};
}

} // namespace quorin

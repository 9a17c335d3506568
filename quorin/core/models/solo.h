#pragma once

#include "quorin/core/models/change_notifier.h"
#include "quorin/core/store/data_center.h"

#include <optional>
#include <string>

namespace quorin {

// One output sounding alone, to hear or measure one speaker at a time. Soloing an output
// remembers the mute flags of all twelve outputs, mutes every other output and unmutes the
// soloed one; soloing another output while one is soloed keeps the flags remembered when solo
// began; ending solo gives every output its remembered flag back. The muting goes through
// Mute::set, so the amplifier gets the ordinary mute frames, and only for the outputs whose
// flag changes.
//
// Solo is a way of listening, not an edit: the edit history sees the flags as the user set
// them (userMutes), so beginning, moving and ending solo make no step.
//
// A mute the user changes while soloing (a mute button, an undo or redo of a mute change) is
// the user's word on that output: it applies at once and it is the flag the output keeps when
// solo ends. Unmuting a second output with its button adds it to what is heard, solo staying
// on; muting the soloed output silences it until solo ends, when it stays muted. An undo or
// redo that lets another output sound goes back to a state of the user's own mutes: solo ends
// there, every output taking the flag of that state.
//
// When the working parameters are replaced wholesale (Device::workReplaced: a load, a mode
// switch, a file, a factory reset, a lost link), solo ends. The remembered flags go back only
// while the outputs still have the flags solo gave them; a new state that brought mutes of its
// own (a factory reset, a load that lets other outputs sound) keeps them, since the
// remembered flags belong to the old state.
//
// A lost link leaves the amplifier with the solo mutes: the store gets the remembered flags,
// and once the same amplifier is connected again and its parameters have loaded, they are
// sent to it, provided it still holds the solo mutes. When someone changed them meanwhile,
// they stay, and reconnectedWithOtherMutes() tells so once.
class Solo : public Notifier<Solo> {
public:
    ~Solo() override;

    // Solos `channel` (on) or ends solo when `channel` is the soloed output (off).
    static void set(int channel, bool on);
    // Ends solo, whichever output is soloed; nothing happens when none is.
    static void end();
    // Forgets solo without touching any mute (the store was replaced in a way that keeps
    // none of its values).
    static void forget();

    static bool active();
    // The mute flags as the user set them: while an output is soloed, those it gets back when
    // solo ends; otherwise the store's.
    static ChannelValues userMutes();
    // Takes the store's flag of `channel`, written by someone other than solo without a
    // change the flag shows (an undo or redo), as the user's while soloing.
    static void keepUserMute(int channel);
    // Whether the amplifier connected again after a lost link had other mutes than solo left
    // it and kept them; true once for each such reconnection.
    static bool reconnectedWithOtherMutes();

    // Whether `channel` is the soloed output.
    bool get(int channel) const;

private:
    friend class Notifier<Solo>;

    // What tells one amplifier from another across a lost link.
    struct Amplifier {
        std::string deviceId;
        std::string model;
        std::string firmware;
        std::optional<LocalDateTime> activation;

        static Amplifier connected();
        bool operator==(const Amplifier &) const = default;
    };
    // The flags to give back to the amplifier a lost link left soloed.
    struct LeftSoloed {
        Amplifier amplifier;
        ChannelValues userFlags;
        ChannelValues soloFlags;
    };

    Solo();
    // Gives the outputs the flags `wanted` through Mute::set: those to mute first, so that
    // nothing sounds on top of what already does.
    void _apply(const ChannelValues &wanted);
    // Takes every flag the store shows unlike what solo last gave it as the user's.
    void _takeUserChanges();
    void _storeReplaced();
    // After the image of a new link loaded: the user's flags go back to the amplifier a lost
    // link left soloed.
    void _restoreAfterLostLink();

    ListenerId _muteListener = 0;
    ListenerId _replacedListener = 0;
    int _channel = -1;
    ChannelValues _remembered{}; // the flags solo gives back
    ChannelValues _given{};      // the flags solo last gave the outputs
    bool _applying = false;
    bool _endWhenMutesSettle = false;   // an undo or redo let another output sound
    std::optional<Amplifier> _soloedOn; // the amplifier the solo mutes were sent to
    std::optional<LeftSoloed> _leftSoloed;
    bool _otherMutesKept = false;
};

} // namespace quorin

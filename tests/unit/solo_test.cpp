#include "core_test_support.h"

#include "quorin/core/editing/history.h"
#include "quorin/core/editing/kept_work.h"
#include "quorin/core/models/effect.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/models/volume.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace quorin::testing {
namespace {

// The flags of the twelve outputs with those listed muted.
ChannelValues mutedOnly(std::initializer_list<int> channels)
{
    ChannelValues flags{};
    for (const int channel : channels)
        flags[static_cast<std::size_t>(channel)] = 1;
    return flags;
}

// The frame a mute button sends for `channel`: EE 03 02, the output, the flag, their sum.
Bytes muteFrame(int channel, bool muted)
{
    const auto c = static_cast<std::uint8_t>(channel);
    const std::uint8_t flag = muted ? 1 : 0;
    return {0xee, 0x03, 0x02, c, flag, static_cast<std::uint8_t>(c + flag)};
}

// What a change of the flags from `from` to `to` sends when it goes through the mute
// buttons' frames: one for each output whose flag changes and for no other, those that mute
// before those that unmute (nothing sounds on top of what already does).
std::vector<Bytes> framesFor(const ChannelValues &from, const ChannelValues &to)
{
    std::vector<Bytes> frames;
    for (const bool muting : {true, false}) {
        for (int channel = 0; channel < channelCount; ++channel) {
            const auto c = static_cast<std::size_t>(channel);
            if (from[c] != to[c] && (to[c] == 1) == muting)
                frames.push_back(muteFrame(channel, muting));
        }
    }
    return frames;
}

class SoloTest : public CoreTest {
protected:
    SoloTest()
    {
        Solo::forget();
        store.mutes = mutedOnly({3, 7});
        History::clear();
        link->frames.clear();
    }
    ~SoloTest() override { Solo::forget(); }

    // Every output muted but `channel`.
    static ChannelValues soloFlags(int channel)
    {
        ChannelValues flags;
        flags.fill(1);
        flags[static_cast<std::size_t>(channel)] = 0;
        return flags;
    }

    // The frames sent since the last call.
    std::vector<Bytes> takeFrames() { return std::exchange(link->frames, {}); }
};

struct SoloCase {
    const char *name;
    ChannelValues before;
    int channel;
};

class SoloOfEachOutput : public SoloTest, public ::testing::WithParamInterface<SoloCase> {};

// Solo on mutes every other output and unmutes the soloed one; solo off gives back exactly the
// flags there were, outputs muted before included. Both send the mute buttons' frames, only for
// outputs whose flag changes, and neither is a step of the edit history or unsaved work.
TEST_P(SoloOfEachOutput, OnMutesTheOthersAndOffRestoresExactlyThePreviousMutes)
{
    const auto &[name, before, channel] = GetParam();
    store.mutes = before;
    History::clear();
    const KeptWork kept(store);
    int notified = 0;
    const auto listener = Mute::instance().addListener([&] { ++notified; });

    Solo::set(channel, true);
    EXPECT_TRUE(Solo::active());
    EXPECT_TRUE(Solo::instance().get(channel));
    EXPECT_FALSE(Solo::instance().get((channel + 1) % channelCount));
    EXPECT_EQ(store.mutes, soloFlags(channel));
    EXPECT_EQ(takeFrames(), framesFor(before, soloFlags(channel)));
    EXPECT_EQ(notified > 0, before != soloFlags(channel)) << "the mute buttons follow";
    EXPECT_EQ(Solo::userMutes(), before);
    EXPECT_FALSE(History::canUndo());
    EXPECT_FALSE(kept.unsaved(store));

    Solo::set((channel + 5) % channelCount, false); // off on an output not soloed: nothing
    EXPECT_TRUE(Solo::active());
    EXPECT_TRUE(takeFrames().empty());

    Solo::set(channel, false);
    EXPECT_FALSE(Solo::active());
    EXPECT_FALSE(Solo::instance().get(channel));
    EXPECT_EQ(store.mutes, before);
    EXPECT_EQ(takeFrames(), framesFor(soloFlags(channel), before));
    EXPECT_FALSE(History::canUndo());
    EXPECT_FALSE(kept.unsaved(store));
    Mute::instance().removeListener(listener);
}

const SoloCase soloCases[] = {
    {"nothing_muted_solo_FL", mutedOnly({}), 0},
    {"RR_and_SWR_muted_solo_CL", mutedOnly({3, 7}), 4},
    {"the_soloed_output_was_muted", mutedOnly({1, 5, 6}), 5},
    {"all_but_6R_muted_solo_6R_sends_nothing", mutedOnly({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 11},
    {"all_muted_solo_SWL", mutedOnly({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), 6},
};
INSTANTIATE_TEST_SUITE_P(Outputs, SoloOfEachOutput, ::testing::ValuesIn(soloCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Soloing another output while one is soloed mutes the first and unmutes the second (two
// frames); ending solo then gives back the flags from before the first solo.
TEST_F(SoloTest, MovingToAnotherOutputKeepsTheMutesFromBeforeTheFirstSolo)
{
    const ChannelValues before = store.mutes;
    Solo::set(0, true);
    takeFrames();
    Solo::set(7, true); // SWR, muted before solo began
    EXPECT_TRUE(Solo::instance().get(7));
    EXPECT_FALSE(Solo::instance().get(0));
    EXPECT_EQ(store.mutes, soloFlags(7));
    EXPECT_EQ(takeFrames(), (std::vector<Bytes>{muteFrame(0, true), muteFrame(7, false)}));
    Solo::end();
    EXPECT_EQ(store.mutes, before);
    EXPECT_EQ(takeFrames(), framesFor(soloFlags(7), before));
    EXPECT_FALSE(History::canUndo());
}

// A mute the user changes while soloing is their word on that output: it applies at once, solo
// stays on, the output keeps that flag when solo ends (also after changing it twice), and a
// change of the flags the user set is a step of its own (unmuting an output that only solo
// muted changes none of them).
TEST_F(SoloTest, AMuteChangedWhileSoloingAppliesAtOnceAndIsKeptWhenSoloEnds)
{
    Solo::set(0, true);
    Mute::set({3}, false); // RR, muted before solo: heard alongside FL
    Mute::set({6}, false); // SWL, unmuted before solo: unmuted, then muted
    Mute::set({6}, true);
    Mute::set({0}, true); // the soloed output itself
    EXPECT_TRUE(Solo::instance().get(0));
    EXPECT_EQ(store.mutes, mutedOnly({0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(History::instance().undoCount(), 3U);
    EXPECT_EQ(History::undoName(), "FL 静音");
    takeFrames();

    Solo::end();
    const ChannelValues kept = mutedOnly({0, 6, 7});
    EXPECT_EQ(store.mutes, kept);
    EXPECT_EQ(takeFrames(), framesFor(mutedOnly({0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}), kept));
    EXPECT_EQ(History::instance().undoCount(), 3U) << "ending solo is no step";
}

// An undo or redo that lets another output sound goes back to a state of the user's own mutes:
// solo ends there, every output takes that state's flag (the flags from before solo do not
// come back over it), and ending solo makes no step. One that only mutes keeps solo on.
TEST_F(SoloTest, UndoAndRedoWorkOnTheMutesTheUserSet)
{
    Mute::set({3}, false); // RR unmuted
    Mute::set({2}, true);  // RL muted
    Solo::set(0, true);
    takeFrames();

    History::undo(); // RL's mute: RL sounds again
    EXPECT_FALSE(Solo::active());
    EXPECT_EQ(store.mutes, mutedOnly({7}));
    auto frames = takeFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), muteFrame(2, false)) << "the undo's own frame first";
    auto expected = framesFor(soloFlags(0), mutedOnly({7}));
    std::sort(frames.begin(), frames.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(History::instance().undoCount(), 1U) << "ending solo is no step";
    EXPECT_EQ(History::instance().redoCount(), 1U);

    Solo::set(0, true);
    History::undo(); // RR muted again: it is muted under solo already, and solo stays on
    EXPECT_TRUE(Solo::active());
    EXPECT_EQ(store.mutes, soloFlags(0));
    Solo::end();
    EXPECT_EQ(store.mutes, mutedOnly({3, 7}));

    Solo::set(5, true);
    History::redo(); // RR unmuted again: solo ends on the redone state
    EXPECT_FALSE(Solo::active());
    EXPECT_EQ(store.mutes, mutedOnly({7}));
    EXPECT_EQ(History::instance().undoCount(), 1U);
    History::redo();
    EXPECT_EQ(store.mutes, mutedOnly({2, 7}));

    Solo::set(4, true);
    Equalizer::setGain({4}, 3, -6);
    Solo::end();
    takeFrames();
    History::undo(); // the gain changed while soloing
    EXPECT_EQ(store.mutes, mutedOnly({2, 7}));
    for (const auto &frame : takeFrames())
        EXPECT_NE(frame.at(1), 0x03) << "a mute frame";
    EXPECT_EQ(History::undoName(), "RL 静音");
}

struct ReplacementCase {
    const char *name;
    std::function<void(DataCenter &)> replace;
    bool mutesRestored; // otherwise the new state's mutes stay
};

class SoloWhenTheStoreIsReplaced : public SoloTest,
                                   public ::testing::WithParamInterface<ReplacementCase> {};

// A store replaced wholesale ends solo. While the outputs still have the flags solo gave them,
// they get the remembered ones back; a new state with mutes of its own keeps them, and gets no
// frame. Either way the history holds nothing afterwards, and nothing shows up as a step later.
TEST_P(SoloWhenTheStoreIsReplaced, SoloEndsWithoutRestoringOverANewState)
{
    const auto &[name, replace, mutesRestored] = GetParam();
    const ChannelValues before = store.mutes;
    Solo::set(4, true);
    takeFrames();

    replace(store);
    const ChannelValues newMutes = mutesRestored ? before : store.mutes;
    EXPECT_FALSE(Solo::active());
    EXPECT_EQ(store.mutes, newMutes);
    std::vector<Bytes> muteFrames;
    for (const auto &frame : takeFrames()) {
        if (frame.at(1) == 0x03)
            muteFrames.push_back(frame);
    }
    EXPECT_EQ(muteFrames, mutesRestored ? framesFor(soloFlags(4), before) : std::vector<Bytes>{});
    EXPECT_FALSE(History::canUndo());
    Device::refresh();
    Mute::notify();
    EXPECT_FALSE(History::canUndo());
}

const ReplacementCase replacementCases[] = {
    {"mode_switch", [](DataCenter &) { Effect::set(2); }, true},
    {"link_lost", [](DataCenter &) { Device::disconnect(); }, true},
    {"image_with_the_solo_mutes", [](DataCenter &) { Device::refresh(); }, true},
    {"factory_reset",
     [](DataCenter &store) {
         store.reset();
         Device::refresh();
     },
     false},
    {"image_with_other_mutes",
     [](DataCenter &store) {
         store.mutes = mutedOnly({1, 4, 9});
         Device::refresh();
     },
     false},
};
INSTANTIATE_TEST_SUITE_P(Replacements, SoloWhenTheStoreIsReplaced,
                         ::testing::ValuesIn(replacementCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct ReconnectionCase {
    const char *name;
    std::function<void(DataCenter &)> offline; // while the link is down
    std::function<void(DataCenter &)> image;   // on the image of the new link
    bool userMutesSent;
    bool otherMutesTold;
};

class SoloAfterALostLink : public SoloTest,
                           public ::testing::WithParamInterface<ReconnectionCase> {};

// A lost link leaves the amplifier soloed. Once the same amplifier is back with its parameters
// loaded and still soloed, it gets the user's own mutes; one whose mutes someone changed keeps
// them and that is told once; another amplifier, or a store replaced offline meanwhile, gets
// nothing. None of it is a step of the edit history.
TEST_P(SoloAfterALostLink, TheSameAmplifierGetsTheUserMutesBack)
{
    const auto &[name, offline, image, userMutesSent, otherMutesTold] = GetParam();
    store.connected = store.inited = true;
    store.deviceModel = "DSP-12";
    const ChannelValues before = store.mutes;
    Solo::set(4, true);
    Device::disconnect();
    EXPECT_FALSE(Solo::active());
    EXPECT_EQ(store.mutes, before);
    offline(store);
    takeFrames();

    store.mutes = soloFlags(4); // what the amplifier still holds
    image(store);
    const ChannelValues loaded = store.mutes;
    Device::connect();
    Device::init();
    EXPECT_FALSE(Solo::active());
    EXPECT_EQ(store.mutes, userMutesSent ? before : loaded);
    EXPECT_EQ(takeFrames(), userMutesSent ? framesFor(loaded, before) : std::vector<Bytes>{});
    EXPECT_EQ(Solo::reconnectedWithOtherMutes(), otherMutesTold);
    EXPECT_FALSE(Solo::reconnectedWithOtherMutes()) << "told once";
    EXPECT_FALSE(History::canUndo());

    Device::requestImage();
    Device::init(); // reading it again later sends no mute
    for (const auto &frame : takeFrames())
        EXPECT_NE(frame.at(1), 0x03) << "a mute frame";
}

const auto nothing = [](DataCenter &) {};
const ReconnectionCase reconnectionCases[] = {
    {"same_amplifier_still_soloed", nothing, nothing, true, false},
    {"same_amplifier_mutes_changed", nothing,
     [](DataCenter &store) {
         store.mutes = mutedOnly({1, 4});
     },
     false, true},
    {"another_amplifier", nothing, [](DataCenter &store) { store.deviceModel = "DSP-8"; }, false,
     false},
    {"soloed_offline_meanwhile",
     [](DataCenter &) {
         Solo::set(1, true);
         Solo::end();
     },
     nothing, true, false},
    {"file_loaded_offline", [](DataCenter &) { Device::refresh(); }, nothing, false, false},
};
INSTANTIATE_TEST_SUITE_P(Reconnections, SoloAfterALostLink, ::testing::ValuesIn(reconnectionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SoloTest, AnOutputThatDoesNotExistIsRefused)
{
    Solo::set(channelCount, true);
    Solo::set(-1, true);
    EXPECT_FALSE(Solo::active());
    EXPECT_EQ(store.mutes, mutedOnly({3, 7}));
    EXPECT_TRUE(link->frames.empty());
    EXPECT_TRUE(logged("Solo.set refused: channel 12 out of range"));
}

} // namespace
} // namespace quorin::testing

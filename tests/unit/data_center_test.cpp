/*
 * Checks the store's factory values and the rules for saving, selecting and resetting modes. Edits
 * go to activeMode; saveModeTo() copies it into a slot of `modes`, and selectMode() copies a slot
 * back and notes its number in `effect`. hasUnsavedChanges() relates activeMode to the slot that
 * `effect` names. The tests start from the fresh store that the CoreTest constructor assigns.
 */
#include "core_test_support.h"

namespace quorin::testing {
namespace {

using DataCenterTest = CoreTest;

TEST_F(DataCenterTest, DefaultModeHasTheFactoryBands)
{
    const ModeModel mode;
    for (const auto &bands : mode.equalizers) {
        for (int b = 0; b < bandCount; ++b) {
            EXPECT_EQ(bands[b].frequency, DEFAULT_EQ_FREQUENCIES[b]);
            EXPECT_EQ(bands[b].gain, 0);
            EXPECT_EQ(bands[b].active, 0);
        }
        // Frequency, gain and active flag are checked for every band above; the qValues are
        // sampled at a few indices.
        EXPECT_EQ(bands[29].qValue, 100);
        EXPECT_EQ(bands[30].qValue, 100);
        EXPECT_EQ(bands[15].qValue, 90);
        EXPECT_EQ(bands[17].qValue, 90);
        EXPECT_EQ(bands[21].qValue, 90);
        EXPECT_EQ(bands[0].qValue, 70);
        EXPECT_EQ(bands[35].qValue, 70);
    }
    EXPECT_EQ(mode.crossOvers[0], (CrossOverModel{20, 0, 20000, 0}));
    EXPECT_EQ(DEFAULT_EQ_FREQUENCIES.front(), 20);
    EXPECT_EQ(DEFAULT_EQ_FREQUENCIES[15], 565);
    EXPECT_EQ(DEFAULT_EQ_FREQUENCIES.back(), 20000);
}

TEST_F(DataCenterTest, DefaultRouting)
{
    // Returns the outputs fed at level 100 and fails the test on any level other than 0 or 100.
    // The list {0, 4, 6} therefore also proves that the remaining outputs of that input are at 0.
    const auto routed = [](const auto &table, std::size_t input) {
        std::vector<int> outputs;
        for (int c = 0; c < channelCount; ++c) {
            if (table[input][c] == 100)
                outputs.push_back(c);
            else
                EXPECT_EQ(table[input][c], 0);
        }
        return outputs;
    };
    EXPECT_EQ(routed(store.highMixValues, 0), (std::vector<int>{0, 4, 6}));
    EXPECT_EQ(routed(store.highMixValues, 3), (std::vector<int>{3, 11}));
    EXPECT_EQ(routed(store.highMixValues, 5), (std::vector<int>{9}));
    EXPECT_TRUE(routed(store.highMixValues, 9).empty());
    EXPECT_EQ(routed(store.lowMixValues, 1), (std::vector<int>{1, 5, 7, 9}));
    EXPECT_EQ(routed(store.digitMixValues, 0), (std::vector<int>{0, 2, 4, 6, 8, 10}));
    EXPECT_EQ(routed(store.digitMixValues, 1), (std::vector<int>{1, 3, 5, 7, 9, 11}));
}

TEST_F(DataCenterTest, SavedModeIsADeepCopyThatSelectRestoresExactly)
{
    store.activeMode.volumes[1] = -450;
    store.activeMode.equalizers[3][7] = {1, 325, 1234, 42};
    store.activeMode.crossOvers[5] = {100, -18, 5000, -6};
    ASSERT_TRUE(store.saveModeTo(2));
    // A copy by value, taken before the edits below, so it can tell whether slot 2 changes along
    // with activeMode.
    const ModeModel saved = store.activeMode;

    store.activeMode.volumes[1] = 0;
    // A field deep inside the nested arrays: it would show up in slot 2 if the two shared any
    // storage.
    store.activeMode.equalizers[3][7].active = 0;
    EXPECT_EQ(store.modes[2], saved);

    ASSERT_TRUE(store.selectMode(2));
    EXPECT_EQ(store.effect, 2);
    EXPECT_EQ(store.activeMode, saved);
    // The other direction: after selecting, an edit of the active mode must not write through to
    // the slot it came from.
    store.activeMode.bass[0] = 1;
    EXPECT_EQ(store.modes[2], saved);
}

TEST_F(DataCenterTest, ResetRestoresFactoryValuesAndKeepsDeviceFacts)
{
    // Moves the fields away from their factory values first, since a reset of an untouched store
    // would prove nothing. The fill also sets modeMask, so the mask expected below has to be
    // assigned after it.
    fillDistinct(store, 3);
    store.eqValidNumbers = {36, 36, 36, 36, 24, 24};
    store.eqTotal = 31;
    store.modeMask = 0b101;
    store.deviceModel = "AMP";
    store.connected = true;
    // Selecting after the fill makes `effect` nonzero and loads filled values into activeMode,
    // which gives reset() something to undo in both.
    store.selectMode(4);

    store.reset();

    // A newly built store is the yardstick for what reset() restores; the facts it keeps are
    // compared with the literals set above.
    const DataCenter factory;
    EXPECT_EQ(store.effect, 0);
    EXPECT_EQ(store.activeMode, ModeModel());
    EXPECT_EQ(store.modes, factory.modes);
    EXPECT_EQ(store.highMixValues, factory.highMixValues);
    EXPECT_EQ(store.lowMixInputs, factory.lowMixInputs);
    EXPECT_EQ(store.noises, factory.noises);
    EXPECT_EQ(store.frequencyMixs, (std::array<std::int64_t, 3>{0, 50, 50}));
    EXPECT_EQ(store.source, 0);
    EXPECT_FALSE(store.noiseSlave);
    EXPECT_EQ(store.eqValidNumbers, (std::array<std::int64_t, 6>{36, 36, 36, 36, 24, 24}));
    EXPECT_EQ(store.eqTotal, 31);
    EXPECT_EQ(store.modeMask, 0b101);
    EXPECT_EQ(store.deviceModel, "AMP");
    EXPECT_TRUE(store.connected);
}

TEST_F(DataCenterTest, UnsavedChangesFollowTheStoredCopyOfTheSelectedMode)
{
    // Written straight into the slot before it is selected, so selectMode() has a value other than
    // the default to copy and the two sides start equal.
    store.modes[1].delays[4] = 7;
    store.selectMode(1);
    EXPECT_FALSE(store.hasUnsavedChanges());

    store.activeMode.equalizers[2][30].gain = -125;
    EXPECT_TRUE(store.hasUnsavedChanges());
    // Written to another mode, the selected one still lacks the change.
    store.saveModeTo(3);
    EXPECT_TRUE(store.hasUnsavedChanges());
    store.saveModeTo(1);
    EXPECT_FALSE(store.hasUnsavedChanges());

    // Changed back by hand, nothing is left to write.
    store.activeMode.bass[2] = 40;
    EXPECT_TRUE(store.hasUnsavedChanges());
    // Putting the old value back is enough to clear the state, without a save: what counts is
    // whether the values differ, not whether an edit took place.
    store.activeMode.bass[2] = store.modes[1].bass[2];
    EXPECT_FALSE(store.hasUnsavedChanges());
}

TEST_F(DataCenterTest, OutOfRangeModesAreRefused)
{
    // Makes the active mode differ from the slots, so a refused call that still copied something
    // would show in the comparisons below.
    store.activeMode.volumes[0] = 100;
    const DataCenter before = store;
    EXPECT_FALSE(store.selectMode(6));
    EXPECT_FALSE(store.selectMode(-1));
    EXPECT_FALSE(store.saveModeTo(6));
    EXPECT_EQ(store.activeMode, before.activeMode);
    EXPECT_EQ(store.modes, before.modes);
    EXPECT_EQ(store.effect, before.effect);
}

} // namespace
} // namespace quorin::testing

#include "core_test_support.h"

#include "quorin/core/editing/history.h"
#include "quorin/core/files/config.h"
#include "quorin/core/models/bass.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/effect.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/frequency_mix.h"
#include "quorin/core/models/mix.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/models/noise.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/models/source.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/store/translation.h"

#include <functional>
#include <map>

namespace quorin::testing {
namespace {

// What a frame is about, without its values: its code, and where the code is shared, the
// payload's leading bytes that say which output (a mute, a crossover) or which routing cell,
// packed into one number (a byte-vector key makes g++ 12 at -O3 warn inside std::map).
std::uint32_t frameKey(const Bytes &frame)
{
    constexpr std::uint8_t muteCode = 3, mixCode = 13, crossOverCode = 81;
    const std::uint8_t code = frame.at(1);
    const int addressBytes = code == mixCode                             ? 3
                             : code == muteCode || code == crossOverCode ? 1
                                                                         : 0;
    std::uint32_t key = code;
    for (int i = 0; i < addressBytes; ++i)
        key = (key << 8) | frame.at(static_cast<std::size_t>(3 + i));
    return key;
}

// The last frame about each thing: what the amplifier is left with.
std::map<std::uint32_t, Bytes> lastFrames(const std::vector<Bytes> &frames)
{
    std::map<std::uint32_t, Bytes> last;
    for (const auto &frame : frames)
        last[frameKey(frame)] = frame;
    return last;
}

class HistoryTest : public CoreTest {
protected:
    HistoryTest()
    {
        fillDistinct(store, 7);
        History::clear();
    }

    // The store as a preset file, with the working mode written to its mode.
    Bytes presetBytes() const
    {
        DataCenter saved = store;
        saved.saveModeTo(saved.effect);
        return Config::encode(saved);
    }
};

struct ChangeCase {
    const char *name;
    std::function<void()> change;
    const char *words;
};

class HistoryOfEachChange : public HistoryTest, public ::testing::WithParamInterface<ChangeCase> {};

// Undo brings back the very file the store would have been saved as before the change and
// tells the amplifier about exactly what the change told it about; redo brings back the
// file after the change and leaves the amplifier where the change left it.
TEST_P(HistoryOfEachChange, UndoAndRedoRestoreTheFileAndSendWhatTheChangeSent)
{
    const Bytes before = presetBytes();
    const auto beforeState = TuningState::of(store);
    link->frames.clear();
    GetParam().change();
    const Bytes after = presetBytes();
    const auto afterState = TuningState::of(store);
    const auto userFrames = link->frames;
    ASSERT_NE(beforeState, afterState) << "the case changes nothing";
    ASSERT_TRUE(History::canUndo());
    EXPECT_EQ(History::undoName(), GetParam().words);

    link->frames.clear();
    History::undo();
    EXPECT_EQ(presetBytes(), before);
    EXPECT_EQ(TuningState::of(store), beforeState);
    const auto undone = lastFrames(link->frames);
    EXPECT_EQ(undone.size(), link->frames.size()) << "one frame about each thing";
    const auto sent = lastFrames(userFrames);
    ASSERT_EQ(undone.size(), sent.size());
    for (auto u = undone.begin(), s = sent.begin(); u != undone.end(); ++u, ++s)
        EXPECT_EQ(u->first, s->first);
    EXPECT_FALSE(History::canUndo());
    EXPECT_EQ(History::redoName(), GetParam().words);

    link->frames.clear();
    History::redo();
    EXPECT_EQ(presetBytes(), after);
    EXPECT_EQ(TuningState::of(store), afterState);
    EXPECT_EQ(lastFrames(link->frames), sent);
    EXPECT_EQ(link->frames.size(), sent.size());
    EXPECT_TRUE(History::canUndo());
    EXPECT_FALSE(History::canRedo());
}

const ChangeCase changeCases[] = {
    {"band_gain", [] { Equalizer::setGain({0}, 7, -4.5); }, "FL 频段8 增益"},
    {"band_frequency", [] { Equalizer::setFrequency({3}, 10, 1234); }, "RR 频段11 频率"},
    {"band_q", [] { Equalizer::setQValue({5}, 0, 2.5); }, "CR 频段1 Q"},
    {"linked_band_gain",
     [] {
         // The page sets both outputs, then brings the partner's other bands in line.
         History::Step step;
         Selection::instance().setEqualizerChannel(0);
         Selection::instance().setEqualizerLinked(true);
         Equalizer::setGain({0, 1}, 7, 3.25);
         Equalizer::linkedSend();
     },
     "FL/FR 频段8 增益"},
    {"linked_band_gain_edited_on_FR",
     [] {
         // The output edited is named first.
         History::Step step({.name = {}, .editedOutput = 1, .arguments = {}});
         Selection::instance().setEqualizerChannel(1);
         Selection::instance().setEqualizerLinked(true);
         Equalizer::setGain({1, 0}, 7, 3.25);
         Equalizer::linkedSend();
     },
     "FR/FL 频段8 增益"},
    {"named_step",
     [] {
         History::Step step({.name = "导入EQ FL", .editedOutput = -1, .arguments = {}});
         Equalizer::setGain({0}, 3, 2);
         Volume::setOutput(0, -2);
     },
     "导入EQ FL"},
    {"curve_drag",
     [] {
         // Moves change the store without sending; the release sends.
         History::Step step;
         for (int move = 1; move <= 40; ++move) {
             Equalizer::setGain({2}, 20, move * 0.25, false);
             Equalizer::setFrequency({2}, 20, 1000 + move, false);
         }
         Equalizer::setGain({2}, 20, 10, true);
         Equalizer::setFrequency({2}, 20, 1040, true);
     },
     "RL 频段21"},
    {"output_volume", [] { Volume::setOutput(4, -3.25); }, "CL 音量"},
    {"mute", [] { Mute::set({2}, DataCenter::instance().mutes[2] == 0); }, "RL 静音"},
    {"linked_delay",
     [] {
         Delay::set({0, 1}, 1.2);
     },
     "FL/FR 延时"},
    {"phase", [] { Phase::set({9}, DataCenter::instance().activeMode.phases[9] == 0); }, "5R 相位"},
    {"high_pass", [] { CrossOver::setHighFrequency({6}, 81); }, "SWL 高通滤波器"},
    {"low_pass_slope_pair",
     [] {
         CrossOver::setLowSlope({7, 6}, -24);
     },
     "SWL/SWR 低通滤波器"},
    {"routing_cell", [] { Mix::setPercentage(0, 2, 6, 41); }, "高电平路由 RL→SWL"},
    {"routing_phase", [] { Mix::setPhase(1, 1, !Mix::instance().phase(1, 1)); },
     "低电平路由 FR 相位"},
    {"master_volume", [] { Volume::setMaster(-17); }, "总音量"},
    {"source", [] { Source::set((DataCenter::instance().source + 1) % 8); }, "输入源"},
    {"noise_gate", [] { Noise::setValue(1, -71); }, "噪声门"},
    {"noise_slave", [] { Noise::setSlave(!DataCenter::instance().noiseSlave); }, "从模式"},
    {"frequency_mix", [] { FrequencyMix::setFront(71); }, "混频"},
    {"bass_switch", [] { Bass::turn(!Bass::instance().isOn()); }, "低音管理 开关"},
    {"bass_centre", [] { Bass::setCenterFrequency((Bass::instance().centerFrequency() + 1) % 4); },
     "低音管理 中心频点"},
    {"bass_boost", [] { Bass::setBoost(37); }, "低音增强幅度"},
    {"bass_elasticity", [] { Bass::setElasticity(41); }, "低音弹性幅度"},
    {"two_kinds",
     [] {
         History::Step step;
         Volume::setOutput(1, -1);
         Delay::set({1}, 0.5);
     },
     "FR 音量 等"},
};
INSTANTIATE_TEST_SUITE_P(Changes, HistoryOfEachChange, ::testing::ValuesIn(changeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A step opened inside another adds to the outer label only what it left out.
TEST_F(HistoryTest, TheOutermostLabelNamesTheStep)
{
    {
        History::Step outer({.name = "联动 FL → FR", .editedOutput = -1, .arguments = {}});
        History::Step inner({.name = "导入EQ FL", .editedOutput = 1, .arguments = {}});
        Equalizer::setGain({1}, 7, 1);
    }
    EXPECT_EQ(History::undoName(), "联动 FL → FR");
    {
        History::Step outer({.name = {}, .editedOutput = 1, .arguments = {}});
        History::Step inner({.name = "导入EQ FR", .editedOutput = 0, .arguments = {}});
        Equalizer::setGain({1}, 7, 2);
    }
    EXPECT_EQ(History::undoName(), "导入EQ FR");
    {
        History::Step outer({.name = {}, .editedOutput = 3, .arguments = {}});
        History::Step inner;
        Delay::set({2, 3}, 1);
    }
    EXPECT_EQ(History::undoName(), "RR/RL 延时");
    Delay::set({2, 3}, 2); // an unlabelled step after a labelled one
    EXPECT_EQ(History::undoName(), "RL/RR 延时");
}

// Step names are made in the language spoken when they are asked for, so the undo button follows
// a change of language, also for steps made before it; the arguments of a view's name go in
// wherever the translation puts them.
TEST_F(HistoryTest, NamesFollowTheLanguageSpokenWhenAsked)
{
    {
        History::Step step({.name = "导入EQ %1", .editedOutput = -1, .arguments = {"FL/FR"}});
        Equalizer::setGain({0, 1}, 7, 1);
    }
    Equalizer::setGain({2}, 7, 2);
    Delay::set({2}, 1);
    Delay::set({3}, 1);
    History::undo();
    EXPECT_EQ(History::undoName(), "RL 延时");
    EXPECT_EQ(History::redoName(), "RR 延时");

    static const std::map<std::string, std::string> english{{"导入EQ %1", "%1 EQ imported"},
                                                            {"频段%1", "Band %1"},
                                                            {"增益", "gain"},
                                                            {"延时", "delay"},
                                                            {"%1 等", "%1 etc."}};
    setTranslator([](const char *context, const char *source) {
        const auto found = english.find(source);
        return std::string(context) == "History" && found != english.end() ? found->second
                                                                           : std::string(source);
    });
    EXPECT_EQ(History::undoName(), "RL delay");
    EXPECT_EQ(History::redoName(), "RR delay");
    History::undo();
    EXPECT_EQ(History::undoName(), "RL Band 8 gain");
    History::undo();
    EXPECT_EQ(History::undoName(), "FL/FR EQ imported");
    EXPECT_EQ(History::redoName(), "RL Band 8 gain");

    setTranslator(nullptr);
    EXPECT_EQ(History::undoName(), "导入EQ FL/FR");
    EXPECT_EQ(History::redoName(), "RL 频段8 增益");
}

TEST_F(HistoryTest, StepsThatChangeNothingAreNotRecorded)
{
    Volume::setOutput(3, store.activeMode.volumes[3] / 100.0);
    Equalizer::notify(); // a view asking for a redraw
    const double delay = store.activeMode.delays[2] / 100.0;
    {
        History::Step step;
        Delay::set({2}, delay + 1.0);
        Delay::set({2}, delay);
    }
    EXPECT_FALSE(History::canUndo());
}

TEST_F(HistoryTest, UndoThenANewChangeDropsWhatCouldBeRedone)
{
    const auto original = TuningState::of(store);
    Volume::setOutput(0, -1);
    Volume::setOutput(0, -2);
    Volume::setOutput(0, -3);
    History::undo();
    History::undo();
    EXPECT_EQ(store.activeMode.volumes[0], -100);
    EXPECT_EQ(History::instance().redoCount(), 2U);
    Delay::set({5}, 2);
    EXPECT_FALSE(History::canRedo());
    History::undo();
    History::undo();
    EXPECT_FALSE(History::canUndo());
    EXPECT_EQ(TuningState::of(store), original);
}

TEST_F(HistoryTest, KeepsTheNewestStepsUpToItsCapacity)
{
    for (std::size_t step = 1; step <= History::capacity + 20; ++step)
        Delay::set({4}, static_cast<double>(step % 900) * 0.02);
    EXPECT_EQ(History::instance().undoCount(), History::capacity);
    while (History::canUndo())
        History::undo();
    // The 20 oldest steps are gone: undo stops at the state after the 20th change.
    EXPECT_EQ(store.activeMode.delays[4], 40);
    // Adjacent steps share their states, so the history holds one state per step, not two.
    EXPECT_LT(History::instance().memoryBytes(),
              (History::capacity + 10) * sizeof(TuningState) + History::capacity * 256);
}

TEST_F(HistoryTest, OpenStepBlocksUndoAndUnsavedStateFollowsHistory)
{
    store.saveModeTo(store.effect);
    ASSERT_FALSE(store.hasUnsavedChanges());
    Equalizer::setGain({0}, 3, 2.5);
    EXPECT_TRUE(store.hasUnsavedChanges());
    {
        History::Step drag;
        Equalizer::setGain({0}, 4, 1.0, false);
        History::undo(); // in the middle of a drag: nothing
        EXPECT_EQ(store.activeMode.equalizers[0][4].gain, 100);
    }
    History::undo();
    EXPECT_TRUE(store.hasUnsavedChanges());
    History::undo();
    EXPECT_FALSE(store.hasUnsavedChanges());
    History::redo();
    EXPECT_TRUE(store.hasUnsavedChanges());
}

TEST_F(HistoryTest, ReplacingTheParametersWholesaleClearsIt)
{
    const std::pair<const char *, std::function<void()>> replacements[] = {
        {"mode switch", [] { Effect::set(2); }},
        {"load, file or factory reset", [] { Device::refresh(); }},
        {"disconnect", [] { Device::disconnect(); }},
    };
    double volume = -1;
    for (const auto &[name, replace] : replacements) {
        SCOPED_TRACE(name);
        Volume::setOutput(0, --volume);
        Volume::setOutput(0, --volume);
        History::undo();
        ASSERT_TRUE(History::canUndo() && History::canRedo());
        replace();
        EXPECT_FALSE(History::canUndo());
        EXPECT_FALSE(History::canRedo());
    }
}

} // namespace
} // namespace quorin::testing

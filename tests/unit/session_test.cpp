// The session's models beside the parameters: each output's measured positions, the groups
// of outputs summed, and the panels' settings; each change notified once.

#include "quorin/core/session/measurements.h"
#include "quorin/core/session/panel_settings.h"
#include "quorin/core/session/sum_groups.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quorin {
namespace {

// Counts the notifications of one notifier while it lives.
class Count {
public:
    // The listener captures this object's address, so the counter has to stay where it was built
    // for as long as it is registered. `times` is declared before `_id` and is therefore already
    // zero when the listener is added.
    explicit Count(ChangeNotifier &notifier)
        : _notifier(notifier)
        , _id(notifier.addListener([this] { ++times; }))
    {}
    // Unregistering here keeps a later notification from writing into a counter that is gone.
    ~Count() { _notifier.removeListener(_id); }
    // A copy would hold the same listener id and remove it a second time, while the listener went
    // on counting into the original.
    Count(const Count &) = delete;
    Count &operator=(const Count &) = delete;

    int times = 0;

private:
    ChangeNotifier &_notifier;
    ChangeNotifier::ListenerId _id;
};

// The level is the same at both points, so it serves as a tag: a test reads the first point's
// level to tell which measurement it has.
tuning::Measurement flatAt(double level)
{
    return {.points = {{.frequency = 100, .level = level, .phase = 0},
                       {.frequency = 1000, .level = level, .phase = 0}}};
}

class TuningSessionTest : public ::testing::Test {
protected:
    // The three models are shared instances that outlive a test, so without these resets the
    // groups, positions or settings left by one test would change the counts and defaults expected
    // in the next.
    void SetUp() override
    {
        Measurements::instance().reset();
        SumGroups::instance().reset();
        PanelSettings::instance().reset();
    }
};

// One change and the state expected after it. Steps build on each other: each starts from what the
// previous one left, so reordering them or dropping one changes the later expectations.
struct MeasurementStep {
    const char *what;
    std::function<void(OutputMeasurements &)> change;
    std::vector<std::string> fileNames; // of the output afterwards
    int notifications;
};

TEST_F(TuningSessionTest, AnOutputsPositionsChangeOneAtATimeAndNotifyOncePerChange)
{
    // Removing index 2 while two positions exist is one past the end and must stay silent, as must
    // clearing an empty output.
    const std::vector<MeasurementStep> steps{
        {"add", [](auto &o) { o.addPosition(flatAt(80), "seat.txt"); }, {"seat.txt"}, 1},
        {"add another",
         [](auto &o) { o.addPosition(flatAt(81), "left.txt"); },
         {"seat.txt", "left.txt"},
         1},
        {"remove beyond the last",
         [](auto &o) { o.removePosition(2); },
         {"seat.txt", "left.txt"},
         0},
        {"remove the first", [](auto &o) { o.removePosition(0); }, {"left.txt"}, 1},
        {"replace",
         [](auto &o) {
             // One position gives way to two in a single call, which must still count as one
             // notification.
             o.replace({flatAt(1), flatAt(2)}, {"a.txt", "b.txt"});
         },
         {"a.txt", "b.txt"},
         1},
        {"clear", [](auto &o) { o.clear(); }, {}, 1},
        {"clear again", [](auto &o) { o.clear(); }, {}, 0},
    };
    auto &measurements = Measurements::instance();
    auto &output = measurements.output(3);
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        // Both counters are new for each step, so they see that step's change alone. The change is
        // made on the output, and the collection holding it must pass it on exactly once.
        Count ofOutput(output);
        Count ofAll(measurements);
        step.change(output);
        EXPECT_EQ(ofOutput.times, step.notifications);
        EXPECT_EQ(ofAll.times, step.notifications);
        EXPECT_EQ(output.fileNames(), step.fileNames);
        EXPECT_EQ(output.size(), step.fileNames.size());
        EXPECT_EQ(measurements.has(3), !step.fileNames.empty());
        EXPECT_FALSE(measurements.has(2)); // the other outputs are untouched
    }
}

// Output 0 holds levels 80 and 70 under two names; removing index 0 must leave 70 together with
// "far.txt". A model that dropped only the position or only the name would pair them wrongly.
TEST_F(TuningSessionTest, PositionsStayWithTheirFileNamesAndWithTheirOutput)
{
    auto &measurements = Measurements::instance();
    measurements.output(0).replace({flatAt(80), flatAt(70)}, {"near.txt", "far.txt"});
    measurements.output(1).addPosition(flatAt(60), "right.txt");
    measurements.output(0).removePosition(0);
    ASSERT_EQ(measurements.positionsOf(0).size(), 1U);
    EXPECT_EQ(measurements.positionsOf(0).front().points.front().level, 70);
    EXPECT_EQ(measurements.output(0).fileNames(), std::vector<std::string>{"far.txt"});
    EXPECT_EQ(measurements.positionsOf(1).front().points.front().level, 60);
    // What is no output has no positions.
    EXPECT_TRUE(measurements.positionsOf(-1).empty());
    // Valid outputs run from 0 to `channelCount` - 1, so this is the first index past the end.
    EXPECT_TRUE(measurements.positionsOf(channelCount).empty());
}

TEST_F(TuningSessionTest, TheSmoothingNotifiesOnlyWhenItChanges)
{
    auto &measurements = Measurements::instance();
    EXPECT_EQ(measurements.smoothing(), tuning::Smoothing::sixthOctave);
    Count ofAll(measurements);
    // Sets the value already in force after the reset, hence no notification.
    measurements.setSmoothing(tuning::Smoothing::sixthOctave);
    EXPECT_EQ(ofAll.times, 0);
    measurements.setSmoothing(tuning::Smoothing::none);
    EXPECT_EQ(ofAll.times, 1);
    EXPECT_EQ(measurements.smoothing(), tuning::Smoothing::none);
}

struct GroupStep {
    const char *what;
    std::function<void(SumGroups &)> change;
    std::vector<std::vector<int>> groups;
    std::vector<int> shown;
    int notifications;
};

TEST_F(TuningSessionTest, AnOutputPlaysInOneGroupAndSelectingItBringsItsGroupBack)
{
    // `setMember` acts on the group shown. With {0, 2} and {4} present and {4} shown, adding 2
    // takes it out of the first group and gives {0} and {2, 4}.
    const std::vector<GroupStep> steps{
        {"a member without a group forms one",
         [](auto &g) { g.setMember(0, true); },
         {{0}},
         {0},
         1},
        {"members in output order",
         [](auto &g) {
             // Output 4 joins before 2, yet {0, 2, 4} is expected, so members are not kept in
             // joining order. Two calls make two notifications.
             g.setMember(4, true);
             g.setMember(2, true);
         },
         {{0, 2, 4}},
         {0, 2, 4},
         2},
        {"joining again changes nothing",
         [](auto &g) { g.setMember(2, true); },
         {{0, 2, 4}},
         {0, 2, 4},
         0},
        {"a new group takes its output out of the other",
         [](auto &g) { g.newGroup(4); },
         {{0, 2}, {4}},
         {4},
         1},
        {"joining moves an output between groups",
         [](auto &g) { g.setMember(2, true); },
         {{0}, {2, 4}},
         {2, 4},
         1},
        {"leaving", [](auto &g) { g.setMember(4, false); }, {{0}, {2}}, {2}, 1},
        {"leaving what it is not in", [](auto &g) { g.setMember(7, false); }, {{0}, {2}}, {2}, 0},
        {"no output", [](auto &g) { g.setMember(channelCount, true); }, {{0}, {2}}, {2}, 0},
        {"an output of another group shows it",
         [](auto &g) { EXPECT_TRUE(g.showGroupOf(0)); },
         {{0}, {2}},
         {0},
         1},
        {"an output of no group keeps the one shown",
         [](auto &g) { EXPECT_FALSE(g.showGroupOf(9)); },
         {{0}, {2}},
         {0},
         0},
        {"reset", [](auto &g) { g.reset(); }, {}, {}, 1},
    };
    auto &groups = SumGroups::instance();
    for (const auto &step : steps) {
        // The expectations inside some of the steps' lambdas also run under this trace, so their
        // failures name the step too.
        SCOPED_TRACE(step.what);
        Count count(groups);
        step.change(groups);
        EXPECT_EQ(count.times, step.notifications);
        EXPECT_EQ(groups.groups(), step.groups);
        EXPECT_EQ(groups.shown(), step.shown);
    }
}

TEST_F(TuningSessionTest, PanelSettingsStartAtTheFitsDefaultsAndNotifyEachChange)
{
    auto &settings = PanelSettings::instance();
    // Expected values come from default-constructed objects instead of literals, so the test
    // follows a change of those defaults.
    const autoeq::Limits limits;
    EXPECT_EQ(settings.autoEq().limits.lowHz, limits.lowHz);
    EXPECT_EQ(settings.autoEq().limits.maxQ, limits.maxQ);
    EXPECT_EQ(settings.autoEq().house.bassShelfDb, tuning::HouseCurve{}.bassShelfDb);
    EXPECT_FALSE(settings.autoEq().targetFile);
    EXPECT_EQ(settings.sum(), SumSettings{});

    Count count(settings);
    // This is a copy; editing its fields touches nothing in the model until `setAutoEq` hands it
    // back, so two edited fields cost one notification.
    auto autoEq = settings.autoEq();
    autoEq.targetFile = tuning::TargetCurve{flatAt(0).points};
    autoEq.targetFileName = "harman.txt";
    settings.setAutoEq(autoEq);
    settings.setSum({.allOutputs = true, .lowHz = 500, .highHz = std::nullopt});
    EXPECT_EQ(count.times, 2);
    EXPECT_EQ(settings.autoEq().targetFileName, "harman.txt");
    EXPECT_EQ(settings.sum().lowHz, 500);
    settings.reset();
    // The reset undoes both the fit and the sum settings but adds only one notification, from 2 to
    // 3.
    EXPECT_EQ(count.times, 3);
    EXPECT_FALSE(settings.autoEq().targetFile);
    EXPECT_FALSE(settings.sum().allOutputs);
}

} // namespace
} // namespace quorin

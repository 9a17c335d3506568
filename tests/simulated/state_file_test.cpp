// The amplifier's flash memory: a preset file that holds the stored modes
// and the globals across runs.

#include "amplifier_test_support.h"

#include "engine/log.h"
#include "quorin/core/files/config.h"
#include "quorin/core/protocol/message/save_message.h"
#include "quorin/core/protocol/message/source_message.h"
#include "quorin/core/protocol/message/volume_message.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "quorin/core/store/parameter_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

namespace simulated::testing {
namespace {

namespace fs = std::filesystem;

// The tests run a simulated amplifier with a state file, end it, and check what a second amplifier
// started on the same file knows. StateFileTest gives each test its own temporary folder, the file
// path in it, the app's store and a capture of the log lines. Messages take their values from that
// store, so a test changes the store first and then sends the message. Other tests write the file
// themselves, either as the app would or damaged in one way, and start the amplifier afterwards.
// Comparisons go through firstDifference, where an empty text means equal.
quorin::Bytes readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    // istreambuf_iterator reads raw characters, whereas istream_iterator would skip bytes that
    // look like white space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &path, const quorin::Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// The running test's name as one path component: a parameterised test's
// name holds a "/", which would make two folders of which only the inner one
// is removed.
std::string flatTestName()
{
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

// The process id and the test name in the folder's name keep tests that run in parallel apart.
// path is built from folder, so folder must stay declared first.
class StateFileTest : public ::testing::Test {
protected:
    StateFileTest()
        : folder(fs::temp_directory_path() /
                 ("norvane-sim-" + std::to_string(::getpid()) + "-" + flatTestName()))
        , path(folder / "amplifier.tuner")
        , store(freshAppStore())
    {
        // A folder left by an earlier run with the same process id would otherwise supply an old
        // state file.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~StateFileTest() override { fs::remove_all(folder); }

    std::string stateOption() const { return "state=" + path.string(); }

    const fs::path folder;
    const fs::path path;
    // A reference to the app's store, not a copy: the messages a test sends read their values from
    // it.
    quorin::DataCenter &store;
    std::vector<std::string> logLines;
    // Declared after logLines, so it is removed before the list its lambda appends to. It is in
    // place before the test body starts an amplifier, so loading errors are captured as well.
    engine::ScopedLogSink sink{[this](std::string_view line) { logLines.emplace_back(line); }};
};

TEST_F(StateFileTest, ImportedStateSurvivesARestartAndReadsBackInTheApp)
{
    {
        AmplifierHarness harness(stateOption());
        harness.login();
        fillDistinct(store, 23);
        // The whole state is pushed in slices, and the loop has to send them all for the
        // comparison below to hold.
        for (int slice = 0; slice < quorin::importSliceCount; ++slice)
            harness.send(quorin::ImportMessage(slice));
    }
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 14360u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    // The amplifier keeps levels in quarter dB, so the app's finer values are rounded the same way
    // before they are compared.
    const quorin::DataCenter expected = atQuarterDb(store);
    quorin::DataCenter fromFile;
    const auto result = quorin::Config::decode(readFile(path), fromFile);
    ASSERT_TRUE(result) << result.reason;
    quorin::DataCenter expectedFile = expected;
    // The active mode in the file is the first stored mode, not whatever the app was editing.
    expectedFile.activeMode = expected.modes[0];
    EXPECT_EQ(firstDifference(expectedFile, fromFile), "");

    AmplifierHarness restarted(stateOption());
    EXPECT_EQ(firstDifference(expectedFile, appView(restarted.amplifier)), "");
}

// A slice the amplifier could not keep is not acknowledged, so the push
// fails instead of succeeding; nothing half-written is left beside the file.
TEST_F(StateFileTest, SliceThatCannotBeWrittenIsNotAcknowledged)
{
    // A folder in place of the state file: the final rename cannot replace it.
    fs::create_directories(path);
    AmplifierHarness harness(stateOption());
    harness.login();
    // Discards the replies to the login, so that an empty list below can only mean that the slice
    // got no answer.
    harness.takeReplies();
    harness.send(quorin::ImportMessage(0));
    EXPECT_TRUE(harness.takeReplies().empty());
    bool reported = false;
    for (const auto &line : logLines)
        reported = reported || line.find("could not be written") != std::string::npos;
    EXPECT_TRUE(reported);
    // The one entry is the folder standing at the state file's path.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "no temporary file is left behind";
}

TEST_F(StateFileTest, SaveAndGlobalMessagesAreWrittenThrough)
{
    {
        AmplifierHarness harness(stateOption());
        harness.login();
        // The app counts in hundredths of a dB and the amplifier in quarters: -575 / 25 = -23, the
        // value expected after the restart.
        store.activeMode.volumes[7] = -575;
        harness.send(quorin::VolumeMessage(7));
        // The volume message changes the active mode; this stores that mode in slot 4. The source
        // sent next is a global and is kept without a save.
        harness.send(quorin::SaveMessage(4));
        store.source = 5;
        harness.send(quorin::SourceMessage());
    }
    AmplifierHarness restarted(stateOption());
    EXPECT_EQ(restarted.amplifier.storedModes()[4].volumes[7], -23);
    // Bit 0 is the mode present from the start and bit 4 the slot just saved.
    EXPECT_EQ(restarted.amplifier.modeMask(), 0b10001);
    EXPECT_EQ(restarted.amplifier.globals().source, 5);
}

TEST_F(StateFileTest, StateFileBehindALinkStaysLinkedAndPrivate)
{
    const fs::path flash = folder / "flash" / "amp.tuner";
    fs::create_directory(folder / "flash");
    writeFile(flash, quorin::Config::encode(quorin::DataCenter()));
    fs::permissions(flash, fs::perms::owner_read | fs::perms::owner_write);
    // The target is relative, so it is resolved from the folder that holds the link, not from the
    // working directory.
    fs::create_symlink("flash/amp.tuner", path);
    {
        AmplifierHarness harness(stateOption());
        harness.login();
        store.source = 6;
        harness.send(quorin::SourceMessage());
    }
    // Renaming a new file over the link itself would replace it with a plain file and leave the
    // target stale, so the write has to go to the link's target. The owner-only permissions must
    // survive that too.
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::status(flash).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    // Opens the target directly, which proves that the new source was written there.
    AmplifierHarness restarted("state=" + flash.string());
    EXPECT_EQ(restarted.amplifier.globals().source, 6);
}

TEST_F(StateFileTest, PresetFileWrittenByTheAppIsLoaded)
{
    fillDistinct(store, 31);
    // Whole quarter dB survive the file unchanged.
    store = atQuarterDb(store);
    writeFile(path, quorin::Config::encode(store));

    AmplifierHarness harness(stateOption());
    quorin::DataCenter expected = store;
    // The amplifier starts with effect 0 and with the first stored mode active, whatever the app
    // had when it wrote the file.
    expected.effect = 0;
    expected.activeMode = store.modes[0];
    EXPECT_EQ(firstDifference(expected, appView(harness.amplifier)), "");
}

TEST_F(StateFileTest, FactoryStateIsWithinTheRangesTheAppChecks)
{
    AmplifierHarness harness(stateOption());
    const auto pulled = quorin::firstOutOfRange(appView(harness.amplifier));
    // The streamed text is evaluated only when the check fails, so pulled is dereferenced only
    // when it holds a value.
    EXPECT_FALSE(pulled) << pulled->describe();

    harness.login();
    harness.send(quorin::SaveMessage(0)); // writes the state file
    quorin::DataCenter fromFile;
    const auto result = quorin::Config::decode(readFile(path), fromFile);
    EXPECT_TRUE(result) << result.reason;
}

// One way to spoil the state file; make receives the path and creates whatever should stand there.
struct BadState {
    const char *name;
    std::function<void(const fs::path &)> make;
};

void PrintTo(const BadState &value, std::ostream *out)
{
    *out << value.name;
}

class BadStateFileTest : public StateFileTest, public ::testing::WithParamInterface<BadState> {};

TEST_P(BadStateFileTest, IsLoggedAndFactoryDefaultsStay)
{
    // Must come before the harness, which reads the state file while it is being constructed.
    GetParam().make(path);
    AmplifierHarness harness(stateOption());
    quorin::DataCenter factory;
    // Factory state differs from a default DataCenter in having the first mode marked as stored.
    factory.modeMask = 1;
    EXPECT_EQ(firstDifference(factory, appView(harness.amplifier)), "");
    bool mentioned = false;
    for (const auto &line : logLines)
        mentioned = mentioned || line.find("state file") != std::string::npos;
    EXPECT_TRUE(mentioned);
}

// A file that decodes correctly, so a case that changes one byte is refused for that byte alone.
// It uses a local store and leaves the app's untouched.
quorin::Bytes validFile()
{
    quorin::DataCenter store;
    fillDistinct(store, 3);
    return quorin::Config::encode(store);
}

// The cases range from no content to a single value out of range. The names become part of the
// test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Refused, BadStateFileTest,
    ::testing::Values(BadState{"Empty", [](const fs::path &path) { writeFile(path, {}); }},
                      BadState{"Truncated",
                               [](const fs::path &path) {
                                   quorin::Bytes bytes = validFile();
                                   bytes.pop_back();
                                   writeFile(path, bytes);
                               }},
                      BadState{"WrongMagic",
                               [](const fs::path &path) {
                                   quorin::Bytes bytes = validFile();
                                   bytes[0] = 'X';
                                   writeFile(path, bytes);
                               }},
                      BadState{"Version4",
                               [](const fs::path &path) {
                                   quorin::Bytes bytes = validFile();
                                   bytes[5] = 4;
                                   writeFile(path, bytes);
                               }},
                      BadState{"ModeNumber6",
                               [](const fs::path &path) {
                                   quorin::Bytes bytes = validFile();
                                   bytes[12 + 2357] = 6;
                                   writeFile(path, bytes);
                               }},
                      BadState{"SlopeMinus7",
                               [](const fs::path &path) {
                                   quorin::Bytes bytes = validFile();
                                   // 0xF9 is -7 when read as a signed byte.
                                   bytes[12 + 121 + 2] = 0xF9;
                                   writeFile(path, bytes);
                               }},
                      BadState{"MixPercent127",
                               [](const fs::path &path) {
                                   quorin::Bytes bytes = validFile();
                                   bytes[14160] = 0x7F;
                                   writeFile(path, bytes);
                               }},
                      BadState{"Directory",
                               [](const fs::path &path) { fs::create_directory(path); }}),
    [](const auto &info) { return info.param.name; });

} // namespace
} // namespace simulated::testing

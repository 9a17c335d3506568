/*
 * Saves, loads and compares preset files in a temporary folder that belongs to one test.
 * ConfigTest creates and removes that folder and offers raw byte access, so that tests can check
 * exact offsets or damage a file between Config::encode and Config::load. BadFiles runs one test
 * body over a table of damaged files and expects the exact reason and an untouched store. The
 * remaining tests cover what lies around the format: links, permissions, pipes, folders, and the
 * band allowances that count only while the store is connected.
 */
#include "core_test_support.h"

#include "quorin/core/files/config.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace quorin::testing {
namespace {

namespace fs = std::filesystem;

// The folder name combines process id and test name, so tests running in parallel processes do not
// share files.
class ConfigTest : public CoreTest {
protected:
    ConfigTest()
    {
        // A parameterised test's name holds a "/", which would make two
        // folders of which only the inner one is removed.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder = fs::temp_directory_path() /
                 ("norvane-config-" + std::to_string(::getpid()) + "-" + name);
        // Clears what an earlier run with the same process id may have left, since the tests
        // compare the complete folder listing.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~ConfigTest() override
    {
        // A test may leave the folder without write permission, for example by skipping halfway.
        // Without this its entries could not be deleted.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }

    // A file that cannot be opened reads as empty, so a comparison with expected bytes fails
    // rather than throws.
    static Bytes read(const fs::path &path)
    {
        std::ifstream file(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Replaces existing content. The stream closes on return, so the bytes are on file before a
    // following load.
    static void write(const fs::path &path, const Bytes &bytes)
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no defined order; sorting makes the listing comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST_F(ConfigTest, DefaultStoreSavesTheDocumentedHeadAndLoadsBackUnchanged)
{
    const fs::path path = folder / "a.tuner";
    ASSERT_TRUE(Config::save(path));
    const Bytes bytes = read(path);
    ASSERT_EQ(bytes.size(), presetFileSize);
    // The thirteen bytes are "TUNER", version 5, six band allowances of 36 (0x24) and the number 0
    // of the first mode block.
    EXPECT_EQ(engine::toHex(ByteView(bytes).first(13)), "54554e455205242424242424"
                                                        "00");
    // Mode blocks start at 12 and take 2357 bytes each, so the second one starts at 12 + 2357 =
    // 2369.
    EXPECT_EQ(bytes[2369], 1) << "second block carries mode number 1";
    EXPECT_EQ(bytes[14160], 0x64) << "high input 0 -> output 0 at 100 %, phase 0";

    const DataCenter before = store;
    ASSERT_TRUE(Config::load(path));
    EXPECT_EQ(store.modes, before.modes);
    EXPECT_EQ(store.activeMode, before.activeMode);
    EXPECT_EQ(store.highMixValues, before.highMixValues);
    EXPECT_EQ(entries(), std::vector<std::string>{"a.tuner"}) << "no temporary file is left";
}

TEST_F(ConfigTest, DistinctValuesSurviveSaveAndLoadByteForByte)
{
    fillDistinct(store, 1);
    store.eqValidNumbers = {36, 30, 24, 20, 12, 10};
    // The parameter image would cut this to -313 / 25 = -12 steps and give back -300; the file has
    // to return -313 itself.
    store.modes[1].volumes[0] = -313; // full precision, unlike the image
    store.modes[5].equalizers[11][35].gain = -1999;
    // Above 32767, so reading the two bytes as a signed number would give -5536.
    store.modes[0].delays[3] = 60000;
    store.selectMode(2);
    const DataCenter saved = store;
    const fs::path first = folder / "first.tuner";
    ASSERT_TRUE(Config::save(first));

    // A fresh store makes sure that the values compared below come from the file. Mode 2 is
    // selected again because loading keeps the selection and does not take it from the file.
    store = DataCenter();
    store.selectMode(2);
    const auto result = Config::load(first);
    ASSERT_TRUE(result) << result.reason;

    expectSameParameters(store, saved);
    EXPECT_EQ(store.activeMode, saved.modes[2]);
    EXPECT_EQ(store.eqValidNumbers, saved.eqValidNumbers) << "offline, the file's allowances";

    // Saving the loaded store again must give the same bytes, which also covers file content that
    // the field comparison above might pass over.
    const fs::path second = folder / "second.tuner";
    ASSERT_TRUE(Config::save(second));
    EXPECT_EQ(read(second), read(first));

    // Linked to an amplifier, the store keeps the amplifier's allowances.
    store = DataCenter();
    store.connected = true;
    ASSERT_TRUE(Config::load(first));
    EXPECT_EQ(store.eqValidNumbers, DataCenter().eqValidNumbers);
}

// The file supplies the values of all modes, but which mode is active stays the user's choice:
// mode 2 remains selected and its working copy is refreshed.
TEST_F(ConfigTest, LoadKeepsTheActiveModeWithTheFilesValues)
{
    DataCenter other;
    fillDistinct(other, 9);
    write(folder / "other.tuner", Config::encode(other));
    store.selectMode(2);

    ASSERT_TRUE(Config::load(folder / "other.tuner"));
    EXPECT_EQ(store.effect, 2);
    EXPECT_EQ(store.activeMode, other.modes[2]);
}

TEST_F(ConfigTest, MatrixBytesCarryPercentAndThePhaseOfTheRow)
{
    Bytes bytes = Config::encode(store);
    // Rows have 12 outputs, so this is offset 14160 + 36 + 11 = 14207, the last cell of input 3.
    // 0xE4 is 0x80 | 100: phase 1 and 100 %.
    bytes[14160 + 12 * 3 + 11] = 0xE4; // high input 3, output 11
    // The high-level matrix takes 120 bytes, ten inputs of 12 outputs, so the low-level one
    // follows at 14280.
    bytes[14280] = 0x05;               // low input 0, output 0
    write(folder / "m.tuner", bytes);

    ASSERT_TRUE(Config::load(folder / "m.tuner"));
    EXPECT_EQ(store.highMixValues[3][11], 100);
    EXPECT_EQ(store.highMixInputs[3].phase, 1);
    EXPECT_EQ(store.lowMixValues[0][0], 5);
}

// One way to damage a valid file. The name becomes part of the test name, so it may hold only
// letters, digits and underscores; spoil may also change the size; the reason is compared in full.
struct BadFileCase {
    const char *name;
    std::function<void(Bytes &)> spoil;
    const char *reason;
};

class BadFiles : public ConfigTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFiles, AreRefusedWithAReasonAndChangeNothing)
{
    // Filled with values unlike the default store, so that even a partly applied load would show
    // in the comparisons at the end.
    DataCenter other;
    fillDistinct(other, 4);
    Bytes bytes = Config::encode(other);
    GetParam().spoil(bytes);
    write(folder / "bad.tuner", bytes);
    const DataCenter before = store;

    const FileResult result = Config::load(folder / "bad.tuner");

    EXPECT_FALSE(result);
    EXPECT_EQ(result.reason, GetParam().reason);
    // A value out of range is also handed over as such.
    const bool outOfRange = std::string_view(GetParam().reason).starts_with("value out of range");
    // Stops here on a mismatch, because the next block reads the optional.
    ASSERT_EQ(result.outOfRange.has_value(), outOfRange);
    if (outOfRange) {
        EXPECT_EQ("value out of range: " + result.outOfRange->describe(), result.reason);
    }
    EXPECT_EQ(store.modes, before.modes);
    EXPECT_EQ(store.activeMode, before.activeMode);
    EXPECT_EQ(store.highMixValues, before.highMixValues);
    EXPECT_EQ(store.modeMask, before.modeMask);
}

// Each case damages one spot of an otherwise valid file. Blocks are counted from 1 in the messages
// but modes from 0, so the number byte at 12 + 2357 * 3 belongs to "mode block 4". Signedness
// shows in the reported values: 0xFF as a phase is 255, while 0xF9 as a slope is -7. Mask 0x40
// sets the first bit beyond the six modes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(BadFileCase{"version_4", [](Bytes &b) { b[5] = 4; },
                                  "unsupported preset file version 4 (expected 5)"},
                      BadFileCase{"wrong_magic", [](Bytes &b) { b[0] = 'X'; },
                                  "not a preset file (the \"TUNER\" header is missing)"},
                      BadFileCase{"empty", [](Bytes &b) { b.clear(); },
                                  "not a preset file (the \"TUNER\" header is missing)"},
                      BadFileCase{"truncated", [](Bytes &b) { b.resize(14359); },
                                  "the file is truncated (14359 of 14360 bytes)"},
                      BadFileCase{"mode_number_6", [](Bytes &b) { b[12 + 2357 * 3] = 6; },
                                  "mode block 4 names mode 6 (expected 0 to 5)"},
                      BadFileCase{"mode_named_twice", [](Bytes &b) { b[12 + 2357 * 3] = 1; },
                                  "mode block 4 names mode 1 again (each mode once)"},
                      BadFileCase{"phase_0xff", [](Bytes &b) { b[12 + 2357 * 2 + 49] = 0xFF; },
                                  "value out of range: mode 2, output FL phase 255 (allowed 0..1)"},
                      BadFileCase{"slope_minus_7", [](Bytes &b) { b[12 + 121 + 6 * 6 + 2] = 0xF9; },
                                  "value out of range: mode 0, output SWL high-pass slope -7 "
                                  "(allowed 0, -6, -12, -18, -24)"},
                      BadFileCase{"bass_flag_2", [](Bytes &b) { b[12 + 2357 * 5 + 2353] = 2; },
                                  "value out of range: mode 5 bass on 2 (allowed 0..1)"},
                      BadFileCase{"source_9", [](Bytes &b) { b[14154] = 9; },
                                  "value out of range: source 9 (allowed 0..7)"},
                      BadFileCase{"gain_minus_40_dB",
                                  [](Bytes &b) {
                                      // mode 1, output FR, band 7: -4000 = 0xF060
                                      b[12 + 2357 + 193 + 180 + 7 * 2] = 0xF0;
                                      // Mode 1 starts at 2369; 193 leads to the gains of the first
                                      // output, 180 skips that output's band data, and each gain
                                      // takes two bytes, high byte first. Band 7 therefore
                                      // occupies 2756 and 2757.
                                      b[12 + 2357 + 193 + 180 + 7 * 2 + 1] = 0x60;
                                  },
                                  "value out of range: mode 1, output FR, band 7 gain -4000 "
                                  "(allowed -3212..3187)"},
                      BadFileCase{"mix_percent_101", [](Bytes &b) { b[14160 + 12] = 0x80 | 101; },
                                  "value out of range: input 1, output FL high-level mix 101 "
                                  "(allowed 0..100)"},
                      BadFileCase{"mode_mask_0x40", [](Bytes &b) { b[14359] = 0x40; },
                                  "value out of range: mode mask 64 (allowed 0..63)"}),
    [](const auto &info) { return std::string(info.param.name); });

// A path that exists but is no regular file gets its own reason, apart from one that cannot be
// opened.
TEST_F(ConfigTest, MissingFileAndFolderAreRefusedWithAReason)
{
    const auto missing = Config::load(folder / "none.tuner");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.reason.find("cannot be opened"), std::string::npos) << missing.reason;
    const auto directory = Config::load(folder);
    EXPECT_FALSE(directory);
    EXPECT_EQ(directory.reason, "is a folder, not a file");

    // A pipe would block the program on open; it is refused instead.
    const fs::path pipe = folder / "pipe.tuner";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto fifo = Config::load(pipe);
    EXPECT_FALSE(fifo);
    EXPECT_EQ(fifo.reason, "is not a regular file");
    // Needed for the next check to mean anything: while not connected, isMatch accepts a file
    // without comparing allowances.
    store.connected = true;
    EXPECT_FALSE(Config::isMatch(pipe));
}

TEST_F(ConfigTest, TrailingBytesAreIgnored)
{
    Bytes bytes = Config::encode(store);
    // Only a file that is too short is refused; 100 extra bytes after the last field do no harm.
    bytes.resize(presetFileSize + 100, 0x77);
    write(folder / "long.tuner", bytes);
    EXPECT_TRUE(Config::load(folder / "long.tuner"));
}

TEST_F(ConfigTest, SaveThatCannotWriteReportsWhyAndKeepsTheOldFile)
{
    const fs::path path = folder / "keep.tuner";
    write(path, Bytes{1, 2, 3});
    // The preset itself stays writable, only its folder refuses new entries. The failure therefore
    // comes from creating a file there, before the old preset is touched.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    // A superuser is not held back by the permission bits, so the save would succeed. Skipping
    // returns at once and leaves it to the fixture to restore the folder.
    if (::access(folder.c_str(), W_OK) == 0)
        GTEST_SKIP() << "running with permission to write anywhere";

    const FileResult result = Config::save(path);

    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_FALSE(result);
    EXPECT_NE(result.reason.find("cannot create the file"), std::string::npos) << result.reason;
    EXPECT_EQ(read(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.tuner"});
}

TEST_F(ConfigTest, SaveThroughALinkReplacesTheLinkedPresetAndKeepsItPrivate)
{
    fs::create_directory(folder / "kept");
    write(folder / "kept" / "car.tuner", Bytes{1, 2, 3});
    fs::permissions(folder / "kept" / "car.tuner", fs::perms::owner_read | fs::perms::owner_write);
    // The link's target is relative and resolves from the folder that holds the link.
    fs::create_symlink("kept/car.tuner", folder / "car.tuner");

    ASSERT_TRUE(Config::save(folder / "car.tuner"));

    // Three things must hold together: the link is still a link, the new content is in the file it
    // points to, and that file is still readable by its owner only.
    EXPECT_TRUE(fs::is_symlink(folder / "car.tuner"));
    EXPECT_EQ(read(folder / "kept" / "car.tuner"), Config::encode(store));
    EXPECT_EQ(fs::status(folder / "kept" / "car.tuner").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
}

// Neither destination can take a preset, and the folder listing shows that the failed attempts
// leave nothing behind.
TEST_F(ConfigTest, SaveIntoAMissingFolderOrOverAFolderFails)
{
    EXPECT_FALSE(Config::save(folder / "absent" / "a.tuner"));
    fs::create_directory(folder / "taken.tuner");
    const auto result = Config::save(folder / "taken.tuner");
    EXPECT_FALSE(result);
    EXPECT_NE(result.reason.find("is not a regular file"), std::string::npos) << result.reason;
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.tuner"}) << "no temporary file is left";
}

TEST_F(ConfigTest, IsMatchComparesBandAllowancesOnlyWhileConnected)
{
    write(folder / "six36.tuner", Config::encode(store));
    Bytes old = Config::encode(store);
    old[5] = 4;
    write(folder / "v4.tuner", old);

    // The file carries 36 for all six allowances, so the last two differ from this amplifier's 24.
    store.eqValidNumbers = {36, 36, 36, 36, 24, 24};
    EXPECT_TRUE(Config::isMatch(folder / "six36.tuner")) << "offline any file may be loaded";

    store.connected = true;
    EXPECT_FALSE(Config::isMatch(folder / "six36.tuner"));
    EXPECT_FALSE(Config::isMatch(folder / "v4.tuner"));
    EXPECT_FALSE(Config::isMatch(folder / "none.tuner"));
    EXPECT_TRUE(logged("isMatch: false"));

    // With equal allowances the same file matches, which shows that the refusal above came from
    // the numbers alone.
    store.eqValidNumbers.fill(36);
    EXPECT_TRUE(Config::isMatch(folder / "six36.tuner"));
}

} // namespace
} // namespace quorin::testing

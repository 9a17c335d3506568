// norvane-cli as a script would run it, against the simulated amplifier.

#include "tests/unit/core_test_support.h"

#include "quorin/core/files/config.h"
#include "tools/norvane-cli/command_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace quorin::testing {
namespace {

namespace fs = std::filesystem;

// What one run of the tool left behind. The exit code stays -1 when the shell did not end
// normally, a value no test expects, so such a run fails its check.
struct CliRun {
    int exitCode = -1;
    std::string errors;
    std::string output;
};

// Runs norvane-cli with `arguments` (already quoted for the shell).
CliRun runCli(const std::string &arguments, const fs::path &folder)
{
    // Both streams go to files in the test's own folder, and each run overwrites those of the run
    // before. A test that lists the folder has to skip these two names.
    const fs::path errors = folder / "stderr.txt";
    const fs::path output = folder / "stdout.txt";
    const std::string command = std::string("'") + NORVANE_CLI + "' " + arguments + " 2>'" +
                                errors.string() + "' >'" + output.string() + "'";
    const int status = std::system(command.c_str());
    CliRun run;
    // system() returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
    // and WEXITSTATUS turns it back into 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(errors);
    run.errors.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    std::ifstream printed(output);
    run.output.assign(std::istreambuf_iterator<char>(printed), std::istreambuf_iterator<char>());
    return run;
}

// Reads raw bytes, so comparisons cover the header and every value alike. A file that cannot be
// opened reads as empty; two missing files would therefore compare equal.
Bytes readAll(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Gives each test an empty folder for its presets, measurements and captured output, and removes
// it afterwards.
class CliTest : public CoreTest {
protected:
    CliTest()
    {
        // The process id keeps test processes that run side by side apart. Tests within one
        // process use the same folder in turn, so it is emptied before use; removing a folder that
        // does not exist is no error.
        folder = fs::temp_directory_path() / ("norvane-cli-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // Runs after a failed ASSERT as well, because that only returns from the test body.
    ~CliTest() override { fs::remove_all(folder); }

    // The single quotes keep spaces and odd bytes from the shell, which holds as long as neither
    // the folder nor the name contains a single quote.
    std::string at(const std::string &name) const { return "'" + (folder / name).string() + "'"; }

    fs::path folder;
};

TEST_F(CliTest, PushThenPullGivesBackTheSameFile)
{
    fillDistinct(store, 23);
    ASSERT_TRUE(Config::save(folder / "x.tuner"));
    // Push and pull are separate processes, so this state file is what carries the image from one
    // to the other.
    const std::string simulate = "--simulate=state=" + (folder / "amp.tuner").string();

    const CliRun push = runCli(simulate + " device push " + at("x.tuner"), folder);
    ASSERT_EQ(push.exitCode, 0) << push.errors;
    const CliRun pull = runCli(simulate + " device pull " + at("y.tuner"), folder);
    ASSERT_EQ(pull.exitCode, 0) << pull.errors;

    // Byte equality in both files shows that nothing was changed, rounded or reordered on the way
    // to the amplifier or back.
    EXPECT_EQ(readAll(folder / "y.tuner"), readAll(folder / "x.tuner"));
    EXPECT_EQ(readAll(folder / "amp.tuner"), readAll(folder / "x.tuner"))
        << "the amplifier keeps what it received in its state file";
}

TEST_F(CliTest, FileNamesThatAreNotUtf8KeepTheirBytes)
{
    // The byte 0xFF cannot occur in UTF-8. A tool that turned its arguments into Unicode text and
    // back would replace it and write a file under another name.
    const std::string name = "new\xff.tuner";
    const CliRun made = runCli("preset new " + at(name), folder);
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "stderr.txt" && entry.path().filename() != "stdout.txt")
            names.push_back(entry.path().filename().string());
    }
    // The listing has to hold exactly this one name. Checking only that the expected file exists
    // would miss a second one made under a converted name.
    EXPECT_EQ(names, std::vector<std::string>{name});

    EXPECT_EQ(runCli("preset dump " + at(name), folder).exitCode, 0);
    ASSERT_EQ(runCli("preset new " + at("plain.tuner"), folder).exitCode, 0);
    const CliRun diff = runCli("preset diff " + at(name) + " " + at("plain.tuner"), folder);
    EXPECT_EQ(diff.exitCode, 0) << diff.errors;

    // Here the odd byte sits inside an option's value rather than in a FILE argument, so the path
    // after "state=" must keep its bytes as well.
    const std::string state = (folder / "amp\xfe.tuner").string();
    const CliRun push = runCli("'--simulate=state=" + state + "' device push " + at(name), folder);
    EXPECT_EQ(push.exitCode, 0) << push.errors;
    EXPECT_EQ(readAll(state), readAll(folder / name)) << "the state file is written under its name";
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
// The arguments stand before the command and are global options.
struct LostReplyCase {
    const char *name;
    const char *arguments;
};

class CliLostReplies : public CliTest, public ::testing::WithParamInterface<LostReplyCase> {};

// A reply corrupted on the way fails its checksum and is dropped; the
// session must not wait for it.
TEST_P(CliLostReplies, StillEndInAPulledFile)
{
    // The 8 seconds bound the whole wait: a session that waited for the dropped reply would run
    // into them and end with another code.
    const CliRun pull = runCli(
        std::string(GetParam().arguments) + " --timeout 8 device pull " + at("out.tuner"), folder);
    EXPECT_EQ(pull.exitCode, 0) << pull.errors;
    // A missing file reads as 0 bytes, so the size check also proves that a whole preset was
    // written.
    EXPECT_EQ(readAll(folder / "out.tuner").size(), presetFileSize);
}

// Which reply a number hits depends on the login: corrupt=2 is the identity when no password is
// set and the password request when one is, and corrupt=3 is then the confirmation.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliLostReplies,
    ::testing::Values(
        // The image that follows proves the login.
        LostReplyCase{"identity", "--simulate=corrupt=2"},
        LostReplyCase{"login_confirmation",
                      "--simulate=password=123456,corrupt=3 --password 123456"},
        // Nothing follows: the init command goes out once more.
        LostReplyCase{"password_request",
                      "--simulate=password=123456,corrupt=2 --password 123456"}),
    [](const auto &info) { return std::string(info.param.name); });

// FOLDER in the arguments stands for the test's folder, which does not exist yet when the table of
// cases is built.
struct SlowCase {
    const char *name;
    const char *arguments;
};

class CliSlowButMoving : public CliTest, public ::testing::WithParamInterface<SlowCase> {};

// The time-out counts from the last progress: every piece written or
// received is progress, and waiting for the adapter's answer is not the
// link's fault.
TEST_P(CliSlowButMoving, IsNoTimeOut)
{
    // Made for every case, although only the import reads it, so that one test body serves all of
    // them.
    ASSERT_EQ(runCli("preset new " + at("x.tuner"), folder).exitCode, 0);
    std::string arguments = GetParam().arguments;
    // Replaces the first FOLDER only; each case here holds just one. The 6 is the length of that
    // word.
    const auto slot = arguments.find("FOLDER");
    if (slot != std::string::npos)
        arguments.replace(slot, 6, folder.string());
    const CliRun run = runCli(arguments, folder);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
}

// Each case takes longer in total than its time-out. The adapter answers after 1.5 s against a
// limit of 1 s. For the image, 0.6 s for a tenth and 1 s for a slice both exceed 0.5 s, so a clock
// restarted only at those steps would still run out; it has to restart with each piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliSlowButMoving,
    ::testing::Values(
        SlowCase{"adapter_check",
                 "--simulate=check-delay=1500 --timeout 1 device pull FOLDER/y.tuner"},
        // 10 % of the image takes 0.6 s, a slice about 1 s.
        SlowCase{"image", "--simulate=interval=10 --timeout 0.5 device pull FOLDER/y.tuner"},
        SlowCase{"import", "--simulate --timeout 0.5 device push FOLDER/x.tuner"}),
    [](const auto &info) { return std::string(info.param.name); });

// The message is a part of what must appear on standard error, not the whole of it, which lets a
// case leave out the folder's path.
struct FailureCase {
    const char *name;
    const char *arguments;
    int exitCode;
    const char *message;
};

class CliFailures : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliFailures, EndWithOneLineAndTheirExitCode)
{
    // These files are written for every case and each case picks the one it needs. They go through
    // encode() directly so that the values out of range reach the disk; phase 0xFF is the 255 in
    // the expected message.
    DataCenter inverted;
    inverted.modes[0].phases[0] = 0xFF;
    // The encoded bytes are a temporary that lives until the end of this statement, long enough
    // for write(). The unnamed stream closes there too, so the file is complete before the tool
    // reads it.
    std::ofstream(folder / "range.tuner", std::ios::binary)
        .write(reinterpret_cast<const char *>(Config::encode(inverted).data()),
               static_cast<std::streamsize>(presetFileSize));
    DataCenter delayed;
    // 65535 is the largest value two bytes hold. The limit of 1000 stands for 20 ms, so one step
    // is 0.02 ms.
    delayed.modes[0].delays[0] = 65535;
    std::ofstream(folder / "delay.tuner", std::ios::binary)
        .write(reinterpret_cast<const char *>(Config::encode(delayed).data()),
               static_cast<std::streamsize>(presetFileSize));
    ASSERT_TRUE(Config::save(folder / "plain.tuner"));
    // The length is given because a string built from the literal alone would stop at the first
    // zero byte and hold just "RIFF".
    std::ofstream(folder / "noise.bin", std::ios::binary) << std::string("RIFF\0\0\0\0WAVE", 12);
    std::string arguments = GetParam().arguments;
    // Replaces every FOLDER, as some cases name two files. The search resumes at the start of the
    // inserted path, so that path must not contain the word itself, or the loop would not end.
    for (auto slot = arguments.find("FOLDER"); slot != std::string::npos;
         slot = arguments.find("FOLDER", slot))
        arguments.replace(slot, 6, folder.string());
    const CliRun run = runCli(arguments, folder);
    EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.errors;
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    // Cases that name out.tuner as their output must fail before creating it or remove it again;
    // for the others this holds anyway.
    EXPECT_FALSE(fs::exists(folder / "out.tuner")) << "no file is left behind";
}

// In these cases 2 goes with refused arguments and files, 3 with a device, password or Bluetooth
// that fails. The case no_adapter runs without --simulate and so needs a machine where Bluetooth
// is not available. preset_bad_mode names a file that does not exist, yet expects the complaint
// about the mode: options are checked before the file is opened.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliFailures,
    ::testing::Values(
        FailureCase{"no_command", "", 2, "a command is missing"},
        FailureCase{"unknown_command", "device fly", 2, "device: unknown command 'fly'"},
        FailureCase{"bad_password", "--simulate --password 12ab56 device pull FOLDER/out.tuner", 2,
                    "--password must be six digits"},
        FailureCase{"bad_simulate", "--simulate=bands=40 device scan", 2, "--simulate: "},
        FailureCase{"missing_file", "--simulate device push FOLDER/none.tuner", 2,
                    "none.tuner: cannot be opened"},
        // Checked before Bluetooth is looked for: no adapter would end with 3.
        FailureCase{"push_value_out_of_range", "device push FOLDER/range.tuner", 2,
                    "range.tuner: value out of range: mode 0, output FL phase 255 (allowed 0..1)"},
        // A delay that fits its bytes but not the amplifier's 20 ms, refused as early.
        FailureCase{
            "push_value_the_amplifier_cannot_use", "device push FOLDER/delay.tuner", 2,
            "delay.tuner: value out of range: mode 0, output FL delay 65535 (allowed 0..1000)"},
        FailureCase{"wrong_password",
                    "--simulate=password=123456 --password 000000 device pull FOLDER/out.tuner", 3,
                    "密码错误"},
        FailureCase{"other_amplifier",
                    "--simulate --device NOPE --timeout 1 device pull FOLDER/out.tuner", 3,
                    "device NOPE was not found within 1 s"},
        FailureCase{"no_adapter", "device scan", 3, "Bluetooth is not available"},
        // Less than a millisecond would be no wait at all.
        FailureCase{"timeout_below_a_millisecond", "--simulate --timeout 0.0004 device scan", 2,
                    "--timeout must be a number of seconds from 0.001 to 3600"},
        FailureCase{"preset_bad_mode", "preset curve FOLDER/none.tuner --mode x --output 0", 2,
                    "--mode must be a mode from 0 to 5"},
        FailureCase{"preset_new_nowhere", "preset new FOLDER/absent/out.tuner", 2,
                    "absent/out.tuner: cannot create the file"},
        FailureCase{"unknown_preset_command", "preset fly FOLDER/out.tuner", 2,
                    "preset: unknown command 'fly'"},
        // Each command takes only its own options (and the global ones), wherever they stand.
        FailureCase{"stray_option_before_the_file", "preset new --bands 3 FOLDER/out.tuner", 2,
                    "preset new does not take --bands"},
        FailureCase{"stray_option_of_another_command", "preset dump FOLDER/plain.tuner --bands 3",
                    2, "preset dump does not take --bands"},
        FailureCase{"stray_flag", "preset curve FOLDER/plain.tuner --mode 0 --output 0 --dry-run",
                    2, "preset curve does not take --dry-run"},
        FailureCase{"stray_short_form", "preset slices FOLDER/plain.tuner -q 1-2", 2,
                    "preset slices does not take --q"},
        FailureCase{"stray_option_on_a_device_command",
                    "--simulate device pull FOLDER/out.tuner --mode 0", 2,
                    "device pull does not take --mode"},
        FailureCase{"option_given_twice",
                    "preset peq-export FOLDER/plain.tuner --output 0 --mode 0 --mode 1", 2,
                    "--mode is given twice"},
        FailureCase{"too_many_files",
                    "preset peq-export FOLDER/plain.tuner --mode 0 --output 0 "
                    "FOLDER/a.txt FOLDER/out.tuner",
                    2, "preset peq-export needs exactly one FILE"},
        // A measurement is read by the format its name or content gives.
        FailureCase{"measurement_of_no_known_format",
                    "preset response FOLDER/plain.tuner --mode 0 --outputs 0 "
                    "--measurement 0=FOLDER/noise.bin",
                    2, "noise.bin: not a file of a known format (text (txt, csv, frd))"}),
    [](const auto &info) { return std::string(info.param.name); });

// A refused equalizer file leaves the preset file as it was; an accepted one changes only
// the output it names, and exporting it gives back its filters.
TEST_F(CliTest, EqualizerTextIntoAPresetAndBack)
{
    ASSERT_EQ(runCli("preset new " + at("amp.tuner"), folder).exitCode, 0);
    const Bytes fresh = readAll(folder / "amp.tuner");
    std::ofstream(folder / "shelf.txt") << "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1\n"
                                           "Filter 2: ON LSC Fc 80 Hz Gain 4 dB Q 0.7\n";
    const CliRun refused = runCli(
        "preset peq-import " + at("amp.tuner") + " --mode 1 --output 3 " + at("shelf.txt"), folder);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errors.find("shelf.txt: line 2: the amplifier has no LSC filter"),
              std::string::npos)
        << refused.errors;
    EXPECT_EQ(readAll(folder / "amp.tuner"), fresh);

    std::ofstream(folder / "room.txt") << "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1\n";
    ASSERT_EQ(
        runCli("preset peq-import " + at("amp.tuner") + " --mode 1 --output 3 " + at("room.txt"),
               folder)
            .exitCode,
        0);
    DataCenter saved;
    ASSERT_TRUE(Config::decode(readAll(folder / "amp.tuner"), saved));
    // The expectation starts from the fresh preset and changes one band, so comparing all modes
    // also shows that the other outputs and modes were left alone.
    DataCenter expected;
    Config::decode(fresh, expected);
    // Gain is stored in hundredths of a dB and Q in tenths: -3 dB becomes -300 and Q 1 becomes 10.
    // The 100 Hz filter lands in band 7, counted from 0, and not in the first band of the list.
    expected.modes[1].equalizers[3][7] = {1, -300, 100, 10};
    EXPECT_EQ(saved.modes, expected.modes);

    ASSERT_EQ(
        runCli("preset peq-export " + at("amp.tuner") + " --mode 1 --output 3 " + at("back.txt"),
               folder)
            .exitCode,
        0);
    const Bytes back = readAll(folder / "back.txt");
    const std::string text(back.begin(), back.end());
    // The export numbers bands from 1, so band 7 comes back as Filter 8 although the imported text
    // called it Filter 1. The decimals follow the stored steps of 0.01 dB and 0.1 in Q.
    EXPECT_NE(text.find("Filter 8: ON PK Fc 100 Hz Gain -3.00 dB Q 1.0\n"), std::string::npos)
        << text;
}

// A preset pulled from an amplifier with its own band allowances and 31 bands stays that
// amplifier's preset through an equalizer import: the header and everything the import does
// not change keep their bytes, the import stays within the output's allowance and the bands
// the model has, and the result can be pushed back.
TEST_F(CliTest, EqualizerImportKeepsAPulledPresetTheAmplifiersOwn)
{
    // The leading 10 is the allowance that limits output 0 in the checks below. All device
    // commands of this test use the same string, so the push at the end meets the same amplifier.
    const std::string simulate =
        "--simulate=allowances=10:10:20:20:31:31,bands=31,state=" + (folder / "amp.tuner").string();
    ASSERT_EQ(runCli(simulate + " device pull " + at("p.tuner"), folder).exitCode, 0);
    const Bytes pulled = readAll(folder / "p.tuner");

    std::ofstream(folder / "one.txt") << "Filter 1: ON PK Fc 25 Hz Gain -3 dB Q 1\n"
                                         "Filter 2: ON PK Fc 1000 Hz Gain 2 dB Q 2\n";
    const CliRun imported = runCli(
        "preset peq-import " + at("p.tuner") + " --mode 0 --output 0 " + at("one.txt"), folder);
    ASSERT_EQ(imported.exitCode, 0) << imported.errors;
    const Bytes changed = readAll(folder / "p.tuner");
    DataCenter before;
    DataCenter after;
    ASSERT_TRUE(Config::decode(pulled, before));
    ASSERT_TRUE(Config::decode(changed, after));
    // A reference into `after`, not a copy: these checks must be done before the list is
    // overwritten further down.
    const BandList &bands = after.modes[0].equalizers[0];
    int active = 0;
    for (int band = 0; band < bandCount; ++band) {
        active += bands[static_cast<std::size_t>(band)].active ? 1 : 0;
        // Bands that a 31-band model does not have must keep every field from the pull, even if an
        // import would have use for them.
        if (!isBandEnabled(31, band)) {
            EXPECT_EQ(bands[static_cast<std::size_t>(band)],
                      before.modes[0].equalizers[0][static_cast<std::size_t>(band)])
                << "band " << band << " is one the model lacks";
        }
    }
    EXPECT_LE(active, 10);
    // With the old bands put back, encoding must give the pulled bytes again. This one comparison
    // covers the header, the allowances and every other output and mode.
    after.modes[0].equalizers[0] = before.modes[0].equalizers[0];
    EXPECT_EQ(Config::encode(after), pulled) << "only output 0's bands of mode 0 may change";

    const CliRun pushed = runCli(simulate + " device push " + at("p.tuner"), folder);
    EXPECT_EQ(pushed.exitCode, 0) << pushed.errors;

    // Eleven filters from 100 to 1100 Hz, one more than the allowance of 10.
    std::ofstream eleven(folder / "eleven.txt");
    for (int filter = 0; filter < 11; ++filter)
        eleven << "Filter: ON PK Fc " << 100 * (filter + 1) << " Hz Gain -1 dB Q 1\n";
    // This stream has a name and would stay open to the end of the test; without close() the tool
    // could find a file whose last lines are still in the buffer.
    eleven.close();
    const CliRun refused = runCli(
        "preset peq-import " + at("p.tuner") + " --mode 0 --output 0 " + at("eleven.txt"), folder);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errors.find("10 usable bands"), std::string::npos) << refused.errors;
    // Compared with the state after the first import, not with the pull, since that import has
    // already changed the file.
    EXPECT_EQ(readAll(folder / "p.tuner"), changed);
}

// The options of auto-eq as a shell passes them: negative numbers after an option, a
// repeated --measurement, option values in the forms the help text gives.
TEST_F(CliTest, AutomaticEqualizerFromTwoMeasurements)
{
    ASSERT_EQ(runCli("preset new " + at("amp.tuner"), folder).exitCode, 0);
    // Two measurements of a flat 75 dB with a 6 dB peak, at 90 Hz in one and at 150 Hz in the
    // other, which gives the fit something to cut.
    for (const auto &[name, mode] : {std::pair{"a.txt", 90.0}, std::pair{"b.txt", 150.0}}) {
        std::ofstream file(folder / name);
        file << "Freq(Hz) SPL(dB)\n";
        for (int row = 0; row <= 200; ++row) {
            // Spaces 201 rows evenly on a logarithmic scale: row 0 is 20 Hz, row 100 about 632 Hz
            // and row 200 is 20000 Hz.
            const double frequency = 20 * std::pow(1000.0, row / 200.0);
            // The distance from the peak in units of 0.2 octave. At 90 Hz it is 0 and the level 81
            // dB; at about 103.4 Hz it is 1 and the level 75 + 6 * 0.607 = 78.6 dB.
            const double distance = std::log2(frequency / mode) / 0.2;
            file << frequency << ' ' << 75 + 6 * std::exp(-0.5 * distance * distance) << '\n';
        }
    }
    const Bytes fresh = readAll(folder / "amp.tuner");
    const std::string fit = "preset auto-eq " + at("amp.tuner") +
                            " --mode 0 --output 1 --measurement " + at("a.txt") +
                            " --measurement " + at("b.txt") +
                            " --bass-shelf 4@80 --tilt -0.5@2000 --range 40-8000 --max-boost 2"
                            " --max-total-boost 2.5 --q 0.7-8 --bands 6 --smoothing 1/3";
    // The shared options already hold a shelf and a tilt, so adding a target file makes the
    // forbidden combination.
    const CliRun refused = runCli(fit + " --target " + at("a.txt"), folder);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.errors.find("--target cannot be combined with --bass-shelf or --tilt"),
              std::string::npos)
        << refused.errors;
    EXPECT_EQ(readAll(folder / "amp.tuner"), fresh);

    // The dry run has to come before the real one. Afterwards the preset would hold the fitted
    // bands, and a new fit could report other figures.
    const CliRun dry = runCli(fit + " --dry-run", folder);
    ASSERT_EQ(dry.exitCode, 0) << dry.errors;
    // rfind with position 0 finds the text only at the very start, so the report must begin with
    // it.
    EXPECT_EQ(dry.output.rfind("rms before ", 0), 0U) << dry.output;
    EXPECT_NE(dry.output.find(" over 40-8000 Hz\nband "), std::string::npos) << dry.output;
    EXPECT_EQ(readAll(folder / "amp.tuner"), fresh);

    const CliRun written = runCli(fit, folder);
    ASSERT_EQ(written.exitCode, 0) << written.errors;
    // Equal reports show that the dry run makes the same fit and leaves out just the writing.
    EXPECT_EQ(written.output, dry.output);
    DataCenter saved;
    ASSERT_TRUE(Config::decode(readAll(folder / "amp.tuner"), saved));
    int active = 0;
    for (const auto &band : saved.modes[0].equalizers[1]) {
        active += band.active ? 1 : 0;
        // The limit of --max-boost 2 in hundredths of a dB.
        EXPECT_LE(band.gain, 200);
        // --q 0.7-8 is 7 to 80 in tenths. A band with gain 0 changes nothing in the sound and is
        // exempt from the range.
        EXPECT_TRUE(band.gain == 0 || (band.qValue >= 7 && band.qValue <= 80)) << band.qValue;
    }
    EXPECT_GE(active, 1);
    EXPECT_LE(active, 6);
}

// A match range the fit cannot honour is refused; a fit no closer to the target than the
// bands now (a flat measurement against a flat target) changes nothing and says so. FILE
// keeps its bytes either way.
TEST_F(CliTest, AutomaticEqualizerLeavesTheFileWhenItCannotDoBetter)
{
    ASSERT_EQ(runCli("preset new " + at("amp.tuner"), folder).exitCode, 0);
    std::ofstream flat(folder / "flat.txt");
    // Doubles from 10 Hz up to 20480 Hz, twelve rows at the same level.
    for (double frequency = 10; frequency < 24000; frequency *= 2)
        flat << frequency << " 75\n";
    flat.close();
    // The target lies at 0 dB and the measurement at 75 dB. That this counts as a perfect match
    // shows that the fit compares shapes and not absolute levels.
    std::ofstream(folder / "target.txt") << "* flat\n20 0\n20000 0\n";
    const Bytes fresh = readAll(folder / "amp.tuner");
    const std::string fit = "preset auto-eq " + at("amp.tuner") +
                            " --mode 0 --output 1 --measurement " + at("flat.txt") + " --target " +
                            at("target.txt");
    struct Case {
        const char *options;
        int exitCode;
        const char *said; // on standard error for a refusal, else on standard output
    };
    // Between 20.2 and 20.8 there is no whole number, and 1000-1010 Hz is wide enough for whole
    // frequencies but too narrow for three points of the fit. The empty options leave the default
    // range, where the fit runs, finds nothing better and still ends with 0.
    for (const Case &c : {Case{" --range 20.2-20.8", 2, "holds no whole Hz"},
                          Case{" --range 1000-1010", 2, "points of the fit, fewer than the 3"},
                          Case{"", 0, "\nno change: no fit comes closer to the target"}}) {
        SCOPED_TRACE(c.options);
        const CliRun run = runCli(fit + c.options, folder);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        const std::string &said = c.exitCode == 0 ? run.output : run.errors;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // No band may be listed in any of the three cases, since none of them changes one.
        EXPECT_EQ(run.output.find("band "), std::string::npos) << run.output;
        EXPECT_EQ(readAll(folder / "amp.tuner"), fresh);
    }
}

// preset align as a shell passes it: repeated C=FILE measurements, a range; an option given
// twice is refused with the file unchanged, a dry run writes nothing, the real run writes the
// delay and polarity the tweeter's measurement (0.4 ms late, inverted) asks for.
TEST_F(CliTest, AlignmentOfATwoWay)
{
    // This local store hides the one other tests fill, and it is passed to save() explicitly.
    DataCenter store;
    store.modeMask = 1;
    // Output 0 ends and output 6 begins at 2000 Hz. The range 1000-4000 Hz used below reaches one
    // octave to either side of that crossover.
    store.modes[0].crossOvers[0] = {20, 0, 2000, -24};
    store.modes[0].crossOvers[6] = {2000, -24, 20000, 0};
    ASSERT_TRUE(Config::save(folder / "amp.tuner", store));
    for (const auto &[name, late, flip] :
         {std::tuple{"woofer.txt", 0.0, 0.0}, std::tuple{"tweeter.txt", 0.4e-3, 180.0}}) {
        std::ofstream file(folder / name);
        // A delay turns the phase by -360 degrees times frequency times seconds, inversion adds
        // 180, and remainder() wraps the sum to within 180 either way. The tweeter at 1000 Hz
        // gives -144 + 180 = 36 degrees; the woofer stays at 0.
        for (double f = 10; f < 24000; f *= 1.01)
            file << f << ' ' << 86 << ' ' << std::remainder(-360 * f * late + flip, 360) << '\n';
    }
    const Bytes fresh = readAll(folder / "amp.tuner");
    const std::string align = "preset align " + at("amp.tuner") + " --mode 0 --outputs 0,6" +
                              " --measurement 0=" + at("woofer.txt") +
                              " --measurement 6=" + at("tweeter.txt") + " --range 1000-4000";
    // The shared command already has a range, so this appends the second one. Neither may silently
    // win.
    const CliRun twice = runCli(align + " --range 500-5000", folder);
    EXPECT_EQ(twice.exitCode, 2);
    EXPECT_NE(twice.errors.find("--range is given twice"), std::string::npos) << twice.errors;

    const CliRun dry = runCli(align + " --dry-run", folder);
    ASSERT_EQ(dry.exitCode, 0) << dry.errors;
    EXPECT_EQ(readAll(folder / "amp.tuner"), fresh);
    const CliRun written = runCli(align, folder);
    ASSERT_EQ(written.exitCode, 0) << written.errors;
    EXPECT_EQ(written.output, dry.output);
    // The tweeter is the late one and a delay cannot be negative, so its own stays at 0 and only
    // its polarity changes; the woofer has to wait instead.
    EXPECT_NE(written.output.find("output 6: delay 0.00 ms -> 0.00 ms, polarity normal -> "
                                  "inverted\n"),
              std::string::npos)
        << written.output;
    DataCenter saved;
    ASSERT_TRUE(Config::decode(readAll(folder / "amp.tuner"), saved));
    // 0.4 ms in steps of 0.02 ms is 20.
    EXPECT_EQ(saved.modes[0].delays[0], 20);
    EXPECT_EQ(saved.modes[0].phases[6], 1);

    // A tweeter measured only up to 1973 Hz does not cover 1000-4000 Hz: refused, as the help
    // says, naming what it covers, and the file keeps its bytes.
    {
        std::ofstream file(folder / "short.txt");
        // The rows begin below the range and stop near 1962 Hz, so the file covers part of
        // 1000-4000 Hz. An alignment on that part alone must not be made quietly.
        for (double f = 203; f < 1973; f *= 1.01)
            file << f << ' ' << 86 << ' ' << 0 << '\n';
    }
    // Read again because the real run above has changed the file; the bytes in `fresh` would no
    // longer match.
    const Bytes before = readAll(folder / "amp.tuner");
    const CliRun uncovered =
        runCli("preset align " + at("amp.tuner") + " --mode 0 --outputs 0,6 --measurement 0=" +
                   at("woofer.txt") + " --measurement 6=" + at("short.txt") + " --range 1000-4000",
               folder);
    EXPECT_EQ(uncovered.exitCode, 2);
    EXPECT_NE(uncovered.errors.find("do not cover 1000-4000 Hz (only 1004-1960 Hz)"),
              std::string::npos)
        << uncovered.errors;
    EXPECT_EQ(readAll(folder / "amp.tuner"), before);
}

// The help on every level, and the man page, come from the table: each names every command and
// option of it.
TEST_F(CliTest, HelpAndManPageNameEveryCommandAndOption)
{
    const CliRun top = runCli("--help", folder);
    ASSERT_EQ(top.exitCode, 0);
    // The page is built in this process from a template that holds nothing but the placeholder for
    // the commands, while the help texts come from the tool itself.
    const std::string manPage = norvane_cli::manPage("<<COMMANDS>>\n");
    for (const auto &command : norvane_cli::commands()) {
        const std::string words = command.words();
        // The line break and indent in front and the space behind make this match a row of the
        // command list, not a mention inside a sentence or the start of a longer name.
        EXPECT_NE(top.output.find("\n  " + words + " "), std::string::npos) << words;
        std::string roffName; // dashes as roff writes them
        // A bare dash in roff may be set as a hyphen, so peq-import has to appear as peq\-import.
        for (const char c : command.name)
            roffName += c == '-' ? std::string("\\-") : std::string(1, c);
        // The font change right behind the name marks its end, so a longer name that starts the
        // same way does not pass for it.
        EXPECT_NE(manPage.find(command.group + " " + roffName + "\\fR"), std::string::npos)
            << words;
        const CliRun group = runCli(command.group + " --help", folder);
        EXPECT_NE(group.output.find("\n  " + words + " "), std::string::npos) << words;
        const CliRun own = runCli(words + " --help", folder);
        EXPECT_EQ(own.exitCode, 0) << words;
        EXPECT_EQ(own.output.rfind("Usage: norvane-cli [global options] " + words + " ", 0), 0u)
            << own.output;
        for (const auto &option : command.options) {
            EXPECT_NE(own.output.find("\n  --" + option.name + " "), std::string::npos)
                << words << " --" << option.name;
            // Looser than the check before: in the group's help an option may stand anywhere in a
            // line.
            EXPECT_NE(group.output.find("--" + option.name + " "), std::string::npos)
                << words << " --" << option.name;
        }
    }
}

// The command is found among the words before its options are known, so an option's name must
// take a value in every command that has it, or in none.
TEST(CliTable, OptionsOfOneNameTakeAValueAlike)
{
    std::map<std::string, bool> takesValue;
    for (const auto &option : norvane_cli::globalOptions())
        takesValue[option.name] = !option.valueName.empty();
    for (const auto &command : norvane_cli::commands()) {
        for (const auto &option : command.options) {
            // emplace() adds the entry only when the name is new and otherwise returns the
            // existing one. So the first holder of a name sets the rule, a new name is compared
            // with itself, and a later option that differs fails.
            const auto [known, added] = takesValue.emplace(option.name, !option.valueName.empty());
            EXPECT_EQ(known->second, !option.valueName.empty())
                << command.words() << " --" << option.name;
        }
    }
}

TEST_F(CliTest, HelpOnEveryLevel)
{
    // Written out by hand instead of taken from the table: a command that is renamed or dropped
    // there fails here, while the loop over the table would simply no longer visit it.
    for (const char *arguments :
         {"--help", "device --help", "device scan --help", "device pull --help",
          "device push --help", "preset --help", "preset new --help", "preset dump --help",
          "preset diff --help", "preset curve --help", "preset slices --help",
          "preset peq-import --help", "preset peq-export --help", "preset auto-eq --help",
          "preset response --help", "preset align --help"}) {
        EXPECT_EQ(runCli(arguments, folder).exitCode, 0) << arguments;
    }
}

} // namespace
} // namespace quorin::testing

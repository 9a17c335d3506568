/*
 * Runs the preset commands in-process on files in a temporary folder and judges them by exit code,
 * by the text caught in two string streams and by the bytes left on disk. A base fixture owns the
 * folder and the streams; the auto-eq and align fixtures add a stored preset, its original bytes
 * and valid options, which the tests then vary. Refusals and option variants are tables of cases
 * whose lambdas receive the folder or the options when the test runs. The streams accumulate, so a
 * test that runs a command again after it printed has to empty them first. Equalizer curves and
 * import frames are compared with what the core library yields from its shared store and
 * selection.
 */
#include "core_test_support.h"

#include "engine/log.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/files/config.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "tools/norvane-cli/preset_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace quorin::testing {
namespace {

namespace fs = std::filesystem;
using namespace norvane_cli;

// Splits at newlines. A final newline adds no empty entry and empty text gives an empty vector, so
// the size equals the number of printed lines.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Gives a test an empty folder of its own and two streams to pass to a command. The folder is
// named after the process id, so test processes running side by side do not share files.
class PresetCommandTest : public CoreTest {
protected:
    PresetCommandTest()
    {
        folder = fs::temp_directory_path() / ("norvane-preset-" + std::to_string(::getpid()));
        // A process that was killed leaves its folder behind and its id can come round again, so
        // old content goes before the folder is created.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~PresetCommandTest() override { fs::remove_all(folder); }

    // Stores `source` in the preset format and returns its path. The stream is destroyed on
    // return, so the data is flushed before the caller hands the path to a command.
    fs::path write(const std::string &name, const DataCenter &source)
    {
        const auto bytes = Config::encode(source);
        // Binary mode keeps bytes that happen to equal a newline from being translated on
        // platforms that do so.
        std::ofstream file(folder / name, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return folder / name;
    }

    // A refusal: exit 2, one line on standard error that holds `message`, nothing printed.
    void expectRefusal(int code, const std::string &message) const
    {
        // Both streams must still be empty when the command starts, because the checks look at
        // everything they have collected. `message` may be a fragment, which lets a case leave out
        // the temporary path in front of it.
        EXPECT_EQ(code, 2);
        EXPECT_NE(err.str().find(message), std::string::npos) << err.str();
        EXPECT_EQ(lines(err.str()).size(), 1U) << err.str();
        EXPECT_TRUE(out.str().empty()) << out.str();
    }

    fs::path folder;
    // Passed to the commands as standard output.
    std::ostringstream out;
    // Passed to the commands as standard error, and streamed into failed assertions to show why a
    // command refused.
    std::ostringstream err;
};

TEST_F(PresetCommandTest, NewWritesTheFactoryDefaultsWithModeOneStored)
{
    ASSERT_EQ(presetNew(folder / "new.tuner", err), 0) << err.str();
    DataCenter expected;
    // Bit n of the mask stands for modes[n], so 1 marks the first mode alone as stored.
    expected.modeMask = 1;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Config::readFile(folder / "new.tuner", bytes));
    EXPECT_EQ(bytes, Config::encode(expected));
    DataCenter loaded;
    EXPECT_TRUE(Config::decode(bytes, loaded)) << "the amplifier takes every value of it";

    // A missing parent directory is an error with exit 2; the command must not create the
    // directory on the way.
    EXPECT_EQ(presetNew(folder / "absent" / "new.tuner", err), 2);
    EXPECT_FALSE(fs::exists(folder / "absent"));
}

TEST_F(PresetCommandTest, DumpHasTheDocumentedShape)
{
    DataCenter source;
    fillDistinct(source, 6);
    // Set after fillDistinct so that the second phase is known to be 1 when the text is searched
    // for "phases":[0,1, below.
    source.highMixInputs[1].phase = 1;
    ASSERT_EQ(presetDump(write("a.tuner", source), out, err), 0) << err.str();
    const std::string json = out.str();

    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test that does not scan the whole text.
    EXPECT_EQ(json.rfind("{\"version\":5,\"eqValidNumbers\":[36,36,36,36,36,36],\"modeMask\":", 0),
              0U);
    // Keys in this order, each once at the top level.
    std::size_t at = 0;
    // The search for a key starts where the previous one was found, so a key that comes too early
    // is not found and the test stops there.
    for (const char *key :
         {"\"modeMask\":", "\"source\":", "\"masterVolume\":", "\"combiners\":[", "\"stereoMono\":",
          "\"highMix\":{\"values\":[[", "\"lowMix\":{\"values\":[[", "\"digitMix\":{\"values\":[[",
          "\"noises\":[{\"isOn\":", "\"noiseSlave\":", "\"modes\":[{\"volumes\":["}) {
        const auto found = json.find(key, at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    EXPECT_NE(json.find("\"phases\":[0,1,"), std::string::npos)
        << "phases of the high-level inputs";
    // The flag is printed as a JSON boolean, whereas `active` of a band below is printed as a
    // number.
    EXPECT_NE(json.find("\"noiseSlave\":" + std::string(source.noiseSlave ? "true" : "false")),
              std::string::npos);
    EXPECT_NE(json.find("{\"active\":" + std::to_string(source.modes[0].equalizers[0][0].active) +
                        ",\"gain\":" + std::to_string(source.modes[0].equalizers[0][0].gain) +
                        ",\"frequency\":"),
              std::string::npos);
    EXPECT_NE(json.find("\"crossOvers\":[{\"highFrequency\":"), std::string::npos);
    EXPECT_NE(json.find("\"bass\":["), std::string::npos);
    // The output is compact JSON: no space anywhere and a newline at the end.
    EXPECT_EQ(json.find(' '), std::string::npos);
    EXPECT_EQ(json.back(), '\n');
}

// Exit code 0 means equal and 1 means different, which leaves 2 for refusals, so a script can tell
// the three apart.
TEST_F(PresetCommandTest, DiffListsEveryDifferingFieldAndItsExitCodeTellsWhetherAny)
{
    DataCenter source;
    const auto a = write("a.tuner", source);
    // Comparing a file with itself prints nothing, so `out` needs no clearing before the second
    // comparison.
    EXPECT_EQ(presetDiff(a, a, out, err), 0);
    EXPECT_TRUE(out.str().empty());

    source.modes[2].equalizers[3][7].gain = 350;
    source.noiseSlave = true;
    source.lowMixInputs[3].phase = 1; // the whole row of bytes carries it
    const auto b = write("b.tuner", source);
    EXPECT_EQ(presetDiff(a, b, out, err), 1);
    // The lines follow the order of the dump's keys (lowMix, noiseSlave, modes), not the order of
    // the assignments above. Values are the raw stored ones, so a gain of 3.5 dB appears as 350.
    EXPECT_EQ(lines(out.str()),
              (std::vector<std::string>{"lowMix.phases[3] 0 1", "noiseSlave false true",
                                        "modes[2].equalizers[3][7].gain 0 350"}));
}

TEST_F(PresetCommandTest, CurveIsTheEqualizerResponseOfTheStoredModeAndOutput)
{
    DataCenter source;
    // The members are active, gain in hundredths of a dB, frequency in Hz and Q in tenths: a cut
    // of 12 dB at 250 Hz with a Q of 3.
    source.modes[4].equalizers[9][10] = {1, -1200, 250, 30};
    // A high-pass at 80 Hz with 12 dB per octave; the slope of 0 leaves the upper side without a
    // roll-off. With it the curve has to include the crossover as well as the bands.
    source.modes[4].crossOvers[9] = {80, -12, 20000, 0};
    ASSERT_EQ(presetCurve(write("c.tuner", source), 4, 9, out, err), 0) << err.str();

    // EqualizerResponse is given no mode or output, so the selected mode, the selected channel and
    // the store must all be in place before initFilters. The command has already run by now, so
    // its output cannot stem from the state set here.
    DataCenter expectedStore = source;
    expectedStore.selectMode(4);
    Selection::instance().setEqualizerChannel(9);
    store = expectedStore;
    EqualizerResponse expected;
    expected.initFilters();

    const auto rows = lines(out.str());
    ASSERT_EQ(rows.size(), 1024U);
    // A stride of 97 samples 11 of the 1024 rows, 0 to 970, which spreads the checks over the
    // whole curve.
    for (std::size_t i = 0; i < rows.size(); i += 97) {
        const auto comma = rows[i].find(',');
        // The frequency tolerance is relative because the values span 20 to 20000; the gain below
        // has an absolute one because it can be close to zero.
        EXPECT_NEAR(std::stod(rows[i].substr(0, comma)), expected.freqGainPairs[i].first,
                    1e-9 * expected.freqGainPairs[i].first);
        EXPECT_NEAR(std::stod(rows[i].substr(comma + 1)), expected.freqGainPairs[i].second, 1e-8)
            << rows[i];
    }
    // The comma is part of the comparison, so 200 or 20.5 would not pass for 20.
    EXPECT_EQ(rows.front().substr(0, 3), "20,");
    EXPECT_EQ(rows.back().substr(0, 6), "20000,");
}

TEST_F(PresetCommandTest, SlicesAreTheImportFramesOfTheFile)
{
    DataCenter source;
    fillDistinct(source, 8);
    ASSERT_EQ(presetSlices(write("s.tuner", source), out, err), 0) << err.str();
    const auto rows = lines(out.str());
    ASSERT_EQ(rows.size(), 8U);
    // Encoding and decoding first gives the store the values a reader of the file gets.
    // ImportMessage takes only the slice index, so the content of the expected frames comes from
    // the store.
    DataCenter loaded;
    ASSERT_TRUE(Config::decode(Config::encode(source), loaded));
    store = loaded;
    for (int slice = 0; slice < 8; ++slice)
        EXPECT_EQ(rows[slice], engine::toHex(ImportMessage(slice).data())) << slice;
    // A byte takes two hex digits, so the first frame of 1919 bytes is a row of 3838 characters
    // and the last, with 216 bytes, one of 432.
    EXPECT_EQ(rows[0].size(), 1919U * 2);
    EXPECT_EQ(rows[7].size(), 216U * 2);
}

// One refused command. The case table is built before any fixture exists, so `run` receives the
// folder and the streams as arguments instead of capturing them.
struct ErrorCase {
    // Becomes the suffix of the test name, for which GoogleTest accepts only letters, digits and
    // underscores; it must be unique within the table.
    const char *name;
    std::function<int(const fs::path &folder, std::ostream &out, std::ostream &err)> run;
    const char *message;
};

class PresetErrors : public PresetCommandTest, public ::testing::WithParamInterface<ErrorCase> {};

// Writes one good file and three bad ones for every case; the case picks the one it needs by name.
TEST_P(PresetErrors, EndWithOneLineAndExitTwo)
{
    write("good.tuner", DataCenter());
    auto bytes = Config::encode(DataCenter());
    // Cuts a complete encoding of 14360 bytes to 9000, the two numbers the refusal must report.
    bytes.resize(9000);
    // The unnamed stream is destroyed at the end of the statement, so the file is complete before
    // a command opens it. The same holds for the text file below.
    std::ofstream(folder / "short.tuner", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), 9000);
    std::ofstream(folder / "text.tuner") << "not a preset";
    DataCenter inverted;
    // Encoding passes the value on as it is, so the refusal comes from reading the file. The
    // message shows it as 255 and names the output at index 4 as CL.
    inverted.modes[3].phases[4] = 0xFF;
    write("range.tuner", inverted);

    expectRefusal(GetParam().run(folder, out, err), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetErrors,
    ::testing::Values(ErrorCase{"missing",
                                [](const fs::path &f, auto &out, auto &err) {
                                    return presetDump(f / "none.tuner", out, err);
                                },
                                "none.tuner: cannot be opened"},
                      ErrorCase{"truncated",
                                [](const fs::path &f, auto &out, auto &err) {
                                    return presetSlices(f / "short.tuner", out, err);
                                },
                                "short.tuner: the file is truncated (9000 of 14360 bytes)"},
                      ErrorCase{"malformed",
                                [](const fs::path &f, auto &out, auto &err) {
                                    // The good file comes first, so the refusal has to come from
                                    // the second one, and `out` must be empty even though the
                                    // first could be read.
                                    return presetDiff(f / "good.tuner", f / "text.tuner", out, err);
                                },
                                "text.tuner: not a preset file"},
                      ErrorCase{"value_out_of_range",
                                [](const fs::path &f, auto &out, auto &err) {
                                    return presetDump(f / "range.tuner", out, err);
                                },
                                "range.tuner: value out of range: mode 3, output CL phase 255 "
                                "(allowed 0..1)"},
                      ErrorCase{"value_out_of_range_in_b",
                                [](const fs::path &f, auto &out, auto &err) {
                                    return presetDiff(f / "good.tuner", f / "range.tuner", out,
                                                      err);
                                },
                                "range.tuner: value out of range"},
                      ErrorCase{"mode_out_of_range",
                                [](const fs::path &f, auto &out, auto &err) {
                                    // Modes count from 0, so 6 is the first value past the end.
                                    return presetCurve(f / "good.tuner", 6, 0, out, err);
                                },
                                "--mode must be a mode from 0 to 5"},
                      ErrorCase{"mode_missing",
                                [](const fs::path &f, auto &out, auto &err) {
                                    // An absent option arrives as nullopt and gets the same
                                    // message as a mode that is out of range.
                                    return presetCurve(f / "good.tuner", std::nullopt, 0, out, err);
                                },
                                "--mode must be a mode from 0 to 5"},
                      ErrorCase{"peq_export_onto_the_preset",
                                [](const fs::path &f, auto &out, auto &err) {
                                    // Source and destination are the same path; going ahead would
                                    // replace the preset with its own export.
                                    return presetPeqExport(f / "good.tuner", 0, 0, f / "good.tuner",
                                                           out, err);
                                },
                                "good.tuner: is the preset being exported; name another file"},
                      ErrorCase{"output_out_of_range",
                                [](const fs::path &f, auto &out, auto &err) {
                                    // Twelve outputs counted from 0 make 12 the first invalid one.
                                    return presetCurve(f / "good.tuner", 0, 12, out, err);
                                },
                                "--output must be an output from 0 to 11"}),
    [](const auto &info) { return std::string(info.param.name); });

// A car-like response as a room-measurement program exports it, 20 Hz - 20 kHz: cabin gain, a
// room mode, a broad dip and a tweeter peak of `tweeterDb`.
std::string carMeasurement(double tweeterDb)
{
    // Two header lines are followed by 301 rows, 303 lines in all. The malformed-measurement case
    // relies on that count.
    std::ostringstream text;
    text << "* Measurement data\nFreq(Hz) SPL(dB) Phase(degrees)\n";
    for (int row = 0; row <= 300; ++row) {
        // Logarithmic spacing over three decades: row 0 gives 20 Hz, row 150 about 632 Hz and row
        // 300 gives 20000 Hz, roughly 30 rows per octave.
        const double frequency = 20 * std::pow(1000.0, row / 300.0);
        // A bell on the octave scale: the full `db` at `centre`, and about 61 percent of it
        // `octaves` away. bump(120, 6, 0.15) adds 6 dB at 120 Hz and about 3.6 dB 0.15 octave to
        // either side.
        const auto bump = [frequency](double centre, double db, double octaves) {
            const double distance = std::log2(frequency / centre) / octaves;
            return db * std::exp(-0.5 * distance * distance);
        };
        // The second term is the cabin gain: about 7.2 dB at 20 Hz, 4 dB at 60 Hz and 1.6 dB at
        // 120 Hz, fading towards zero above.
        const double level = 80 + 8 / (1 + std::pow(frequency / 60, 2)) + bump(120, 6, 0.15) +
                             bump(700, -4, 0.4) + bump(3500, tweeterDb, 0.3);
        text << frequency << '\t' << level << "\t0\n";
    }
    return text.str();
}

// "band N: F Hz, G dB, Q Q" lines as the bands they name (N from 1).
std::map<int, EqualizerModel> printedBands(const std::vector<std::string> &rows)
{
    std::map<int, EqualizerModel> bands;
    // Row 0 is the line with the rms values, so the bands start at row 1.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        int number = 0;
        long long frequency = 0;
        double gain = 0;
        double q = 0;
        // sscanf returns the number of converted fields, so 4 means the whole line had the
        // expected form up to the Q.
        EXPECT_EQ(std::sscanf(rows[i].c_str(), "band %d: %lld Hz, %lf dB, Q %lf", &number,
                              &frequency, &gain, &q),
                  4)
            << rows[i];
        // Goes back from printed to stored units: "band 4: 500 Hz, -6.00 dB, Q 2.0" becomes key 3
        // with {1, -600, 500, 20}. Rounding is needed because a decimal times 100 can land just
        // below the whole number. `active` is 1 because only bands in use are listed.
        bands[number - 1] = {1, std::llround(gain * 100), frequency, std::llround(q * 10)};
    }
    return bands;
}

// A preset with modes 0 and 2 stored and two measurements that differ only in the height of the
// tweeter peak, 5 and 8 dB. The options are valid as they stand, so a test changes just what it is
// about.
class PresetAutoEqTest : public PresetCommandTest {
protected:
    PresetAutoEqTest()
    {
        // Something on the fitted output and the neighbouring ones, which must stay.
        source.modeMask = 0b101;
        // The bands of this output are what the fit replaces; the three settings after it belong
        // to another output, to the crossover and to another mode.
        source.modes[2].equalizers[5][3] = {1, -600, 500, 20};
        source.modes[2].equalizers[4][3] = {1, 250, 900, 30};
        source.modes[2].crossOvers[5] = {40, -12, 20000, 0};
        source.modes[0].equalizers[5][3] = {1, -900, 300, 50};
        preset = write("amp.tuner", source);
        // Taken before any command runs; later reads of the file are compared with it.
        Config::readFile(preset, original);
        text("a.txt", carMeasurement(5));
        text("b.txt", carMeasurement(8));
        options.measurements = {folder / "a.txt", folder / "b.txt"};
    }

    void text(const std::string &name, const std::string &content)
    {
        std::ofstream(folder / name) << content;
    }

    // Reads the file again on every call, so comparing the result with `original` shows whether a
    // command wrote to it.
    Bytes bytes() const
    {
        Bytes read;
        Config::readFile(preset, read);
        return read;
    }

    // Runs auto-eq on mode 2, output 5; the lines it printed.
    std::vector<std::string> run(const AutoEqOptions &with)
    {
        // Emptying both streams lets one test call this several times and get only the lines of
        // the latest run.
        out.str("");
        err.str("");
        EXPECT_EQ(presetAutoEq(preset, 2, 5, with, out, err), 0) << err.str();
        EXPECT_TRUE(err.str().empty()) << err.str();
        return lines(out.str());
    }

    DataCenter source;
    fs::path preset;
    Bytes original;
    AutoEqOptions options;
};

// The dry run prints what the real run then writes, and only the fitted output's bands of
// the mode change; the bands are on the amplifier's grid and within the default limits.
TEST_F(PresetAutoEqTest, WritesTheFitOfOneOutputOnTheAmplifiersGrid)
{
    options.dryRun = true;
    const auto dry = run(options);
    EXPECT_EQ(bytes(), original) << "a dry run writes nothing";
    ASSERT_GE(dry.size(), 2U);
    double before = 0;
    double after = 0;
    // One byte more than the 31 characters sscanf may store, for the terminating zero.
    char range[32] = {};
    ASSERT_EQ(std::sscanf(dry[0].c_str(), "rms before %lf dB, after %lf dB over %31s", &before,
                          &after, range),
              3)
        << dry[0];
    // The conversion stops at the space before "Hz", so only the numbers remain.
    EXPECT_EQ(std::string(range), "30-10000");
    // The fit must at least halve the rms deviation.
    EXPECT_LT(after, before / 2);

    options.dryRun = false;
    // This run writes the file; its lines must equal those of the dry run before the saved bands
    // are looked at.
    EXPECT_EQ(run(options), dry) << "the same inputs give the same fit";
    DataCenter saved;
    ASSERT_TRUE(Config::decode(bytes(), saved));
    const BandList bands = saved.modes[2].equalizers[5];
    DataCenter rest = saved;
    // With the old bands put back, the saved file must encode to the original bytes, which covers
    // all other fields without naming them.
    rest.modes[2].equalizers[5] = source.modes[2].equalizers[5];
    EXPECT_EQ(Config::encode(rest), original) << "only output 5's bands of mode 2 change";

    const auto printed = printedBands(dry);
    for (int band = 0; band < bandCount; ++band) {
        const auto &model = bands[static_cast<std::size_t>(band)];
        // Gains are stored in hundredths of a dB, so the grid is 0.25 dB, and the limits below are
        // +3 dB and -30 dB.
        EXPECT_EQ(model.gain % 25, 0) << band;
        EXPECT_LE(model.gain, 300) << band;
        EXPECT_GE(model.gain, -3000) << band;
        // A band without gain must be switched off, and one with gain switched on.
        EXPECT_EQ(model.active, model.gain != 0 ? 1 : 0) << band;
        if (model.gain != 0) {
            // Q is stored in tenths, so 5 to 100 means 0.5 to 10. The frequency limits below are
            // those of the matched range.
            EXPECT_GE(model.qValue, 5) << band;
            EXPECT_LE(model.qValue, 100) << band;
            EXPECT_GE(model.frequency, 30) << band;
            EXPECT_LE(model.frequency, 10000) << band;
            EXPECT_EQ(printed.count(band), 1U) << "band " << band << " is listed";
            // EXPECT_EQ does not end the test and `at` throws for a missing key, so the lookup
            // needs its own guard.
            if (printed.count(band) != 0) {
                EXPECT_EQ(printed.at(band), model) << band;
            }
        }
    }
    // The loop shows that each band in use is listed; equal counts show that nothing else is.
    EXPECT_EQ(printed.size(),
              static_cast<std::size_t>(std::count_if(bands.begin(), bands.end(),
                                                     [](const auto &b) { return b.gain != 0; })));
}

// One change to the options together with a check of its effect on the printed fit.
struct AutoEqVariant {
    const char *name;
    std::function<void(AutoEqOptions &, const fs::path &folder)> change;
    // Checks the printed lines; `plain` are those of the default options.
    std::function<void(const std::vector<std::string> &lines,
                       const std::vector<std::string> &plain)>
        check;
};

// Builds on the auto-eq fixture, so a variant starts from the same preset and measurements as the
// plain fit.
class PresetAutoEqVariants : public PresetAutoEqTest,
                             public ::testing::WithParamInterface<AutoEqVariant> {};

// Each option reaches the fit.
TEST_P(PresetAutoEqVariants, ChangeTheFitAsTheyShould)
{
    // Two rows are enough for a target curve: 0 dB from end to end of the audio range.
    text("flat.txt", "Frequency dB\n20 0\n20000 0\n");
    // Both fits are dry runs, so the second starts from the same file as the first and the file
    // must be unchanged at the end.
    options.dryRun = true;
    const auto plain = run(options);
    auto changed = options;
    GetParam().change(changed, folder);
    const auto fitted = run(changed);
    // Some of the checks read fitted[0], so an empty result has to stop the test here.
    ASSERT_FALSE(fitted.empty());
    GetParam().check(fitted, plain);
    EXPECT_EQ(bytes(), original);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetAutoEqVariants,
    ::testing::Values(
        // The house curve's defaults are those written out.
        AutoEqVariant{"house_curve_defaults",
                      [](auto &o, auto &) {
                          // The shelf is written as dB@Hz and the tilt as dB per octave@Hz.
                          // Spelling out the defaults must give the same lines as leaving both
                          // options out.
                          o.bassShelf = "+6@100";
                          o.tilt = "-1@1000";
                      },
                      [](const auto &fitted, const auto &plain) { EXPECT_EQ(fitted, plain); }},
        AutoEqVariant{"other_house_curve", [](auto &o, auto &) { o.tilt = "-2,5"; },
                      [](const auto &fitted, const auto &plain) { EXPECT_NE(fitted, plain); }},
        AutoEqVariant{"target_file", [](auto &o, auto &f) { o.target = f / "flat.txt"; },
                      [](const auto &fitted, const auto &plain) { EXPECT_NE(fitted, plain); }},
        AutoEqVariant{"cuts_only", [](auto &o, auto &) { o.maxBoost = "0"; },
                      [](const auto &fitted, const auto &) {
                          // The comparison is strict because a band with zero gain is not listed
                          // at all.
                          for (const auto &[band, model] : printedBands(fitted))
                              EXPECT_LT(model.gain, 0) << band;
                      }},
        AutoEqVariant{"few_bands_in_a_q_range",
                      [](auto &o, auto &) {
                          o.bands = "3";
                          // A Q of 2 to 3 is stored as 20 to 30, which is what the check compares
                          // with.
                          o.q = "2-3";
                      },
                      [](const auto &fitted, const auto &) {
                          const auto bands = printedBands(fitted);
                          EXPECT_LE(bands.size(), 3U);
                          for (const auto &[band, model] : bands) {
                              EXPECT_GE(model.qValue, 20) << band;
                              EXPECT_LE(model.qValue, 30) << band;
                          }
                      }},
        AutoEqVariant{"match_range", [](auto &o, auto &) { o.range = "100-5000"; },
                      [](const auto &fitted, const auto &) {
                          EXPECT_NE(fitted[0].find(" over 100-5000 Hz"), std::string::npos)
                              << fitted[0];
                      }},
        // One measurement, unsmoothed: another average.
        AutoEqVariant{"one_measurement_unsmoothed",
                      [](auto &o, auto &) {
                          // Leaves a.txt alone, with its 5 dB tweeter peak, instead of the average
                          // with b.txt.
                          o.measurements.pop_back();
                          o.smoothing = "none";
                      },
                      [](const auto &fitted, const auto &plain) { EXPECT_NE(fitted, plain); }},
        // The output's cut at 500 Hz is where a fit from flat has no reason to put one.
        AutoEqVariant{"from_current", [](auto &o, auto &) { o.from = "current"; },
                      [](const auto &fitted, const auto &plain) { EXPECT_NE(fitted, plain); }}),
    [](const auto &info) { return std::string(info.param.name); });

// One change that makes valid options unacceptable, and the text the refusal must contain.
struct AutoEqRefusal {
    const char *name;
    std::function<void(AutoEqOptions &, const fs::path &folder)> change;
    const char *message;
    // The mode the fixture prepares. Only a case about the mode itself has to give another value,
    // as the last member of its row.
    long mode = 2;
};

class PresetAutoEqRefusals : public PresetAutoEqTest,
                             public ::testing::WithParamInterface<AutoEqRefusal> {};

// Prepares the unusable input files, applies the one change and expects a refusal that leaves the
// preset byte for byte as it was.
TEST_P(PresetAutoEqRefusals, EndWithOneLineAndLeaveTheFile)
{
    text("one.txt", "20 0\n");
    text("bad.txt", carMeasurement(5) + "1000 loud\n");
    // Twenty rows from 100 Hz (100 * 50^0) to 5000 Hz (100 * 50^1), which is well-formed but does
    // not reach either end of the default range of 30 to 10000 Hz.
    std::ostringstream narrow;
    for (int row = 0; row < 20; ++row)
        narrow << 100 * std::pow(50.0, row / 19.0) << " 80\n";
    text("narrow.txt", narrow.str());
    GetParam().change(options, folder);
    expectRefusal(presetAutoEq(preset, GetParam().mode, 5, options, out, err), GetParam().message);
    EXPECT_EQ(bytes(), original);
}

// Where several rows share a message, the first gives it at length and later ones only its opening
// words. The row with "nan" matters because NaN compares false with both limits, so a test for
// "below 0 or above 10" would not catch it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetAutoEqRefusals,
    ::testing::Values(
        AutoEqRefusal{"no_measurement", [](auto &o, auto &) { o.measurements.clear(); },
                      "--measurement is missing"},
        AutoEqRefusal{"target_and_house_curve",
                      [](auto &o, auto &f) {
                          o.target = f / "a.txt";
                          o.tilt = "-1";
                      },
                      "--target cannot be combined with --bass-shelf or --tilt"},
        AutoEqRefusal{"bass_shelf_corner", [](auto &o, auto &) { o.bassShelf = "6@10"; },
                      "--bass-shelf: the corner frequencies must lie within 20 Hz - 20 kHz"},
        AutoEqRefusal{"bass_shelf_text", [](auto &o, auto &) { o.bassShelf = "6@"; },
                      "--bass-shelf must be DB or DB@HZ"},
        AutoEqRefusal{"tilt_too_steep", [](auto &o, auto &) { o.tilt = "-8"; },
                      "--tilt: the tilt must lie within -6 dB - +6 dB per octave"},
        AutoEqRefusal{"range_reversed", [](auto &o, auto &) { o.range = "10000-30"; },
                      "--range must be LO-HI in Hz with 20 <= LO < HI <= 20000"},
        AutoEqRefusal{"range_below_audio", [](auto &o, auto &) { o.range = "10-1000"; },
                      "--range must be LO-HI"},
        AutoEqRefusal{"range_one_number", [](auto &o, auto &) { o.range = "30"; },
                      "--range must be LO-HI"},
        AutoEqRefusal{"max_boost_negative", [](auto &o, auto &) { o.maxBoost = "-1"; },
                      "--max-boost must be a number of dB from 0 to 10"},
        AutoEqRefusal{"max_boost_not_finite", [](auto &o, auto &) { o.maxBoost = "nan"; },
                      "--max-boost must be a number of dB from 0 to 10"},
        AutoEqRefusal{"max_total_boost_too_high", [](auto &o, auto &) { o.maxTotalBoost = "12"; },
                      "--max-total-boost must be a number of dB from 0 to 10"},
        AutoEqRefusal{"q_reversed", [](auto &o, auto &) { o.q = "5-1"; },
                      "--q must be LO-HI with 0.1 <= LO <= HI <= 10"},
        AutoEqRefusal{"q_below_the_amplifier", [](auto &o, auto &) { o.q = "0.05-2"; },
                      "--q must be LO-HI"},
        AutoEqRefusal{"bands_fraction", [](auto &o, auto &) { o.bands = "2.5"; },
                      "--bands must be a whole number from 1 to 36"},
        AutoEqRefusal{"bands_none", [](auto &o, auto &) { o.bands = "0"; },
                      "--bands must be a whole number from 1 to 36"},
        AutoEqRefusal{"from_unknown", [](auto &o, auto &) { o.from = "middle"; },
                      "--from must be current or flat"},
        AutoEqRefusal{"smoothing_unknown", [](auto &o, auto &) { o.smoothing = "1/24"; },
                      "--smoothing must be none, 1/12, 1/6 or 1/3"},
        AutoEqRefusal{"measurement_missing",
                      [](auto &o, auto &f) { o.measurements.push_back(f / "none.txt"); },
                      "none.txt: "},
        AutoEqRefusal{"measurement_malformed",
                      [](auto &o, auto &f) { o.measurements.push_back(f / "bad.txt"); },
                      "bad.txt: line 304: "},
        AutoEqRefusal{"target_one_row", [](auto &o, auto &f) { o.target = f / "one.txt"; },
                      "one.txt: 1 row of frequency and level; at least 2 are needed"},
        // The fit's own refusal.
        AutoEqRefusal{"measurement_short_of_the_range",
                      [](auto &o, auto &f) { o.measurements = {f / "narrow.txt"}; },
                      "auto-eq: the measurement covers 100 - "},
        AutoEqRefusal{"mode_out_of_range", [](auto &, auto &) {},
                      "--mode must be a mode from 0 to 5", 6}),
    [](const auto &info) { return std::string(info.param.name); });

// Arguments for one refused response command.
struct ResponseRefusal {
    const char *name;
    // nullopt stands for an option that was not given.
    std::optional<std::string> outputs;
    // Entries have the form OUTPUT=FILE, with a placeholder for the file because the folder is not
    // known when the table is built.
    std::vector<std::string> measurements;
    const char *message;
};

// Reuses the auto-eq fixture for its preset and for a.txt; its options play no part here.
class PresetResponseRefusals : public PresetAutoEqTest,
                               public ::testing::WithParamInterface<ResponseRefusal> {};

TEST_P(PresetResponseRefusals, EndWithOneLine)
{
    // "@" stands for a readable measurement file.
    std::vector<std::string> measurements;
    // Taken by value, since the placeholder is replaced in the copy and the parameter itself is
    // const.
    for (auto measurement : GetParam().measurements) {
        // Entries without a placeholder, such as "5=", stay as they are; replacing at npos would
        // throw. "5=@.missing" turns into the path of a.txt with .missing appended, a file that
        // does not exist.
        if (const auto at = measurement.find('@'); at != std::string::npos)
            measurement.replace(at, 1, (folder / "a.txt").string());
        measurements.push_back(measurement);
    }
    expectRefusal(presetResponse(preset, 2, GetParam().outputs, measurements, out, err),
                  GetParam().message);
}

// The value 1e20 fits no 64-bit integer, so its row shows that a huge number is refused and not
// wrapped round to a valid output.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetResponseRefusals,
    ::testing::Values(
        ResponseRefusal{"no_outputs", std::nullopt, {}, "--outputs must list"},
        ResponseRefusal{"output_twice", "5,5", {}, "--outputs must list"},
        ResponseRefusal{"output_beyond_twelve", "5,12", {}, "--outputs must list"},
        ResponseRefusal{"output_far_beyond", "5,1e20", {}, "--outputs must list"},
        ResponseRefusal{"not_a_list", "5;6", {}, "--outputs must list"},
        ResponseRefusal{"measurement_of_an_unlisted_output", "5", {"6=@"}, "--measurement must be"},
        ResponseRefusal{"measurement_twice", "5", {"5=@", "5=@"}, "--measurement must be"},
        ResponseRefusal{"measurement_without_a_file", "5", {"5="}, "--measurement must be"},
        ResponseRefusal{"measurement_without_an_output", "5", {"=@"}, "--measurement must be"},
        ResponseRefusal{
            "measurement_of_a_fractional_output", "5", {"5.5=@"}, "--measurement must be"},
        ResponseRefusal{"measurement_unreadable", "5", {"5=@.missing"}, ".missing"}),
    [](const auto &info) { return std::string(info.param.name); });

// A two-way on outputs 0 and 6 of stored mode 3, crossed at 2 kHz with 24 dB/oct, the woofer
// at 0.20 ms and the tweeter at 0.10 ms; their speakers measured with a phase column, the
// tweeter 0.4 ms later than the woofer and with its wires swapped. Other outputs and modes
// hold delays and polarities of their own, which must stay.
class PresetAlignTest : public PresetCommandTest {
protected:
    PresetAlignTest()
    {
        // Bits 0 and 3: modes 0 and 3 are stored, and the tests align mode 3.
        source.modeMask = 0b1001;
        auto &mode = source.modes[3];
        // The woofer has no slope at its lower end and a low-pass at 2000 Hz; the tweeter below
        // mirrors it with a high-pass at the same frequency.
        mode.crossOvers[0] = {20, 0, 2000, -24};
        mode.crossOvers[6] = {2000, -24, 20000, 0};
        // Delays count steps of 0.02 ms, so 10 is 0.20 ms and the tweeter's 5 is 0.10 ms.
        mode.delays[0] = 10;
        mode.delays[6] = 5;
        // From here on the values are ones alignment must leave alone: another output's delay and
        // polarity, the tweeter's volume and a delay in another mode.
        mode.delays[2] = 77;
        mode.phases[2] = 1;
        mode.volumes[6] = -300;
        source.modes[0].delays[0] = 400;
        preset = write("two-way.tuner", source);
        Config::readFile(preset, original);
        speaker("woofer.txt", 0, false, true);
        speaker("tweeter.txt", 0.4e-3, true, true);
        // The same tweeter without its phase column, so neither its lateness nor its inversion can
        // be read from the file.
        speaker("tweeter-level.txt", 0.4e-3, true, false);
        options.outputs = "0,6";
        // A measurement is tied to its output by the number before the equals sign. Tests replace
        // entry 1, the tweeter's.
        options.measurements = {"0=" + (folder / "woofer.txt").string(),
                                "6=" + (folder / "tweeter.txt").string()};
    }

    // A flat speaker `late` seconds late, inverted or not, as a measurement program writes
    // it: 10 Hz - 24 kHz, the phase in degrees wrapped to +-180 (or no phase column).
    void speaker(const std::string &name, double late, bool inverted, bool withPhase)
    {
        std::ofstream file(folder / name);
        file << (withPhase ? "Freq(Hz) SPL(dB) Phase(degrees)\n" : "Freq(Hz) SPL(dB)\n");
        // Steps of one percent, about 70 rows per octave, which keeps the phase from turning far
        // between neighbouring rows.
        for (double f = 10; f < 24000; f *= 1.01) {
            file << f << ' ' << 86;
            // A delay turns the phase by -360 degrees times frequency times seconds, and an
            // inversion adds 180. For 0.4 ms at 1000 Hz that is -144 + 180 = 36 degrees.
            // std::remainder takes off the nearest whole number of turns, which keeps the result
            // within -180 to 180.
            if (withPhase)
                file << ' ' << std::remainder(-360 * f * late + (inverted ? 180 : 0), 360);
            file << '\n';
        }
    }

    // Reads the preset from disk again on every call, for comparison with `original` or with an
    // expected encoding.
    Bytes bytes() const
    {
        Bytes read;
        Config::readFile(preset, read);
        return read;
    }

    DataCenter source;
    fs::path preset;
    Bytes original;
    AlignOptions options;
};

// The dry run prints what the real run then writes; the woofer waits the tweeter's 0.4 ms
// (20 steps of 0.02 ms), the tweeter keeps its delay and is turned back, and nothing else of
// the file changes. Aligned once, a second run finds nothing to move.
TEST_F(PresetAlignTest, WritesTheDelaysAndPolaritiesThatMakeTheSumFullest)
{
    options.dryRun = true;
    ASSERT_EQ(presetAlign(preset, 3, options, out, err), 0) << err.str();
    EXPECT_EQ(bytes(), original) << "a dry run writes nothing";
    EXPECT_TRUE(err.str().empty()) << err.str();
    const auto dry = lines(out.str());
    // One line for the range, one for the loss and one for each of the two outputs.
    ASSERT_EQ(dry.size(), 4U) << out.str();
    // Without a range option the span is one octave to either side of the 2000 Hz crossover.
    EXPECT_EQ(dry[0], "range 1000-4000 Hz");
    double before = 0;
    double after = 0;
    ASSERT_EQ(std::sscanf(dry[1].c_str(), "sum loss before %lf dB, after %lf dB", &before, &after),
              2)
        << dry[1];
    EXPECT_GT(before, 1);
    EXPECT_LT(after, 0.5);
    // The tweeter's sound arrives at 0.10 + 0.40 = 0.50 ms, so the woofer's delay rises from 0.20
    // to 0.50 ms to meet it.
    EXPECT_EQ(dry[2], "output 0: delay 0.20 ms -> 0.50 ms, polarity normal -> normal");
    EXPECT_EQ(dry[3], "output 6: delay 0.10 ms -> 0.10 ms, polarity normal -> inverted");

    options.dryRun = false;
    // Only `out` is emptied, because `err` was shown to be empty after the first run.
    out.str("");
    ASSERT_EQ(presetAlign(preset, 3, options, out, err), 0) << err.str();
    EXPECT_EQ(lines(out.str()), dry) << "the same inputs give the same alignment";
    // The expected file is the source with two fields changed: 25 steps are 0.50 ms, and phase 1
    // is the inverted polarity. Comparing whole encodings shows that nothing else moved.
    DataCenter expected = source;
    expected.modes[3].delays[0] = 25;
    expected.modes[3].phases[6] = 1;
    EXPECT_EQ(bytes(), Config::encode(expected));

    out.str("");
    ASSERT_EQ(presetAlign(preset, 3, options, out, err), 0) << err.str();
    const auto again = lines(out.str());
    ASSERT_EQ(again.size(), 4U) << out.str();
    double beforeAgain = 0;
    double afterAgain = 0;
    ASSERT_EQ(std::sscanf(again[1].c_str(), "sum loss before %lf dB, after %lf dB", &beforeAgain,
                          &afterAgain),
              2)
        << again[1];
    // Exact comparison works because these numbers were parsed from text printed with the same
    // rounding. The loss before the second run is the loss after the first, since the file now
    // holds that alignment.
    EXPECT_EQ(beforeAgain, after);
    EXPECT_EQ(afterAgain, after);
    EXPECT_EQ(again[2], "output 0: delay 0.50 ms -> 0.50 ms, polarity normal -> normal");
    EXPECT_EQ(again[3], "output 6: delay 0.10 ms -> 0.10 ms, polarity inverted -> inverted");
    EXPECT_EQ(bytes(), Config::encode(expected));
}

// A range of its own, and a tweeter measured without phase: its minimum phase holds no
// delay and no inversion (which is said), so the tweeter only joins the woofer's 0.20 ms.
TEST_F(PresetAlignTest, TakesARangeAndSaysWhereThePhaseIsEstimated)
{
    options.dryRun = true;
    options.range = "1500-3000";
    // Only the tweeter's measurement is swapped; the woofer keeps its measured phase.
    options.measurements[1] = "6=" + (folder / "tweeter-level.txt").string();
    ASSERT_EQ(presetAlign(preset, 3, options, out, err), 0) << err.str();
    // The notice goes to standard error although the command succeeds, so text there alone does
    // not mean failure.
    EXPECT_EQ(lines(err.str()),
              std::vector<std::string>{"norvane-cli: " + (folder / "tweeter-level.txt").string() +
                                       ": no phase column; its phase is estimated from its "
                                       "magnitude"});
    const auto printed = lines(out.str());
    ASSERT_EQ(printed.size(), 4U) << out.str();
    EXPECT_EQ(printed[0], "range 1500-3000 Hz");
    // Compares the line from ", after" to its end, which leaves the loss before alignment open.
    // Two flat speakers with equal delays add up without loss, hence 0.00.
    EXPECT_EQ(printed[1].substr(printed[1].find(", after")), ", after 0.00 dB");
    EXPECT_EQ(printed[3], "output 6: delay 0.10 ms -> 0.20 ms, polarity normal -> normal");
    EXPECT_EQ(bytes(), original);
}

// One change that makes a valid alignment unacceptable, and the text the refusal must contain.
struct AlignRefusal {
    const char *name;
    std::function<void(AlignOptions &)> change;
    const char *message;
    // This member and the next default to what the fixture prepared. Initialisation goes by
    // position, so a row that names another file has to state the mode as well.
    long mode = 3;
    const char *file = "two-way.tuner";
};

class PresetAlignRefusals : public PresetAlignTest,
                            public ::testing::WithParamInterface<AlignRefusal> {};

TEST_P(PresetAlignRefusals, EndWithOneLineAndLeaveTheFile)
{
    std::ofstream(folder / "bad.txt") << "Freq(Hz) SPL(dB)\n100 80\n200 loud\n";
    // Twenty rows from 100 Hz to 500 Hz (100 * 5^1), all below the 1000 to 4000 Hz that the
    // crossover calls for.
    std::ofstream narrow(folder / "narrow.txt");
    for (int row = 0; row < 20; ++row)
        narrow << 100 * std::pow(5.0, row / 19.0) << " 80 0\n";
    // A named stream would stay open until the end of the test, and its buffered rows might not be
    // in the file yet when the command reads it.
    narrow.close();
    GetParam().change(options);
    // "@" stands for the test's folder.
    for (auto &measurement : options.measurements) {
        // The placeholders are replaced after the case's change, because it is the change that
        // brings them in. Here they stand for the folder with its slash, so "6=@none.txt" names a
        // file inside it.
        if (const auto at = measurement.find('@'); at != std::string::npos)
            measurement.replace(at, 1, folder.string() + "/");
    }
    expectRefusal(presetAlign(folder / GetParam().file, GetParam().mode, options, out, err),
                  GetParam().message);
    // Checks the fixture's preset even when the command was given another file name.
    EXPECT_EQ(bytes(), original);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PresetAlignRefusals,
    ::testing::Values(
        AlignRefusal{"one_output",
                     [](auto &o) {
                         o.outputs = "0";
                         // The tweeter's measurement goes too; otherwise it would belong to an
                         // unlisted output, which is an error of its own.
                         o.measurements.pop_back();
                     },
                     "--outputs must list at least two outputs to align"},
        AlignRefusal{"no_outputs", [](auto &o) { o.outputs.reset(); }, "--outputs must list"},
        AlignRefusal{"output_twice", [](auto &o) { o.outputs = "0,6,0"; },
                     "--outputs must list outputs from 0 to 11, each once"},
        AlignRefusal{"output_beyond_twelve", [](auto &o) { o.outputs = "0,12"; },
                     "--outputs must list"},
        AlignRefusal{"measurement_of_an_unlisted_output",
                     [](auto &o) { o.measurements.push_back("5=@woofer.txt"); },
                     "--measurement must be C=FILE for an output of --outputs, one each"},
        AlignRefusal{"measurement_twice",
                     [](auto &o) { o.measurements.push_back("6=@woofer.txt"); },
                     "--measurement must be"},
        AlignRefusal{"measurement_missing", [](auto &o) { o.measurements[1] = "6=@none.txt"; },
                     "none.txt: "},
        AlignRefusal{"measurement_malformed", [](auto &o) { o.measurements[1] = "6=@bad.txt"; },
                     "bad.txt: line 3: "},
        AlignRefusal{"range_reversed", [](auto &o) { o.range = "4000-1000"; },
                     "--range must be LO-HI in Hz with 20 <= LO < HI <= 20000"},
        AlignRefusal{"range_below_audio", [](auto &o) { o.range = "10-1000"; },
                     "--range must be LO-HI"},
        AlignRefusal{"range_not_a_span", [](auto &o) { o.range = "2000"; },
                     "--range must be LO-HI"},
        AlignRefusal{"range_beyond_the_measurements",
                     [](auto &o) { o.measurements[1] = "6=@narrow.txt"; },
                     "align: the measurements do not cover 1000-4000 Hz"},
        AlignRefusal{"mode_out_of_range", [](auto &) {}, "--mode must be a mode from 0 to 5", 6},
        AlignRefusal{"file_missing", [](auto &) {}, "none.tuner: cannot be opened", 3,
                     "none.tuner"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quorin::testing

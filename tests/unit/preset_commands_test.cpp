#include "core_test_support.h"

#include "engine/log.h"
#include "quorin/config.h"
#include "quorin/equalizer_response.h"
#include "quorin/message2/import_message.h"
#include "tools/norvane-cli/preset_commands.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace quorin::testing {
namespace {

namespace fs = std::filesystem;
using namespace norvane_cli;

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

class PresetCommandTest : public CoreTest {
protected:
    PresetCommandTest()
    {
        folder = fs::temp_directory_path() / ("norvane-preset-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~PresetCommandTest() override { fs::remove_all(folder); }

    fs::path write(const std::string &name, const DataCenter &source)
    {
        const auto bytes = Config::encode(source);
        std::ofstream file(folder / name, std::ios::binary);
        file.write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return folder / name;
    }

    fs::path folder;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(PresetCommandTest, NewWritesTheFactoryDefaultsWithModeOneStored)
{
    ASSERT_EQ(presetNew(folder / "new.tuner", err), 0) << err.str();
    DataCenter expected;
    expected.modeMask = 1;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(Config::readFile(folder / "new.tuner", bytes));
    EXPECT_EQ(bytes, Config::encode(expected));
    DataCenter loaded;
    EXPECT_TRUE(Config::decode(bytes, loaded)) << "the amplifier takes every value of it";

    EXPECT_EQ(presetNew(folder / "absent" / "new.tuner", err), 2);
    EXPECT_FALSE(fs::exists(folder / "absent"));
}

TEST_F(PresetCommandTest, DumpHasTheDocumentedShape)
{
    DataCenter source;
    fillDistinct(source, 6);
    source.highMixInputs[1].phase = 1;
    ASSERT_EQ(presetDump(write("a.tuner", source), out, err), 0) << err.str();
    const std::string json = out.str();

    EXPECT_EQ(json.rfind("{\"version\":5,\"eqValidNumbers\":[36,36,36,36,36,36],\"modeMask\":", 0),
              0U);
    // Keys in this order, each once at the top level.
    std::size_t at = 0;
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
    EXPECT_NE(json.find("\"noiseSlave\":" + std::string(source.noiseSlave ? "true" : "false")),
              std::string::npos);
    EXPECT_NE(json.find("{\"active\":" + std::to_string(source.modes[0].equalizers[0][0].active) +
                        ",\"gain\":" + std::to_string(source.modes[0].equalizers[0][0].gain) +
                        ",\"frequency\":"),
              std::string::npos);
    EXPECT_NE(json.find("\"crossOvers\":[{\"highFrequency\":"), std::string::npos);
    EXPECT_NE(json.find("\"bass\":["), std::string::npos);
    EXPECT_EQ(json.find(' '), std::string::npos);
    EXPECT_EQ(json.back(), '\n');
}

TEST_F(PresetCommandTest, DiffListsEveryDifferingFieldAndItsExitCodeTellsWhetherAny)
{
    DataCenter source;
    const auto a = write("a.tuner", source);
    EXPECT_EQ(presetDiff(a, a, out, err), 0);
    EXPECT_TRUE(out.str().empty());

    source.modes[2].equalizers[3][7].gain = 350;
    source.noiseSlave = true;
    source.lowMixInputs[3].phase = 1; // the whole row of bytes carries it
    const auto b = write("b.tuner", source);
    EXPECT_EQ(presetDiff(a, b, out, err), 1);
    EXPECT_EQ(lines(out.str()),
              (std::vector<std::string>{"lowMix.phases[3] 0 1", "noiseSlave false true",
                                        "modes[2].equalizers[3][7].gain 0 350"}));
}

TEST_F(PresetCommandTest, CurveIsTheEqualizerResponseOfTheStoredModeAndOutput)
{
    DataCenter source;
    source.modes[4].equalizers[9][10] = {1, -1200, 250, 30};
    source.modes[4].crossOvers[9] = {80, -12, 20000, 0};
    ASSERT_EQ(presetCurve(write("c.tuner", source), 4, 9, out, err), 0) << err.str();

    DataCenter expectedStore = source;
    expectedStore.selectMode(4);
    Selection::instance().setEqualizerChannel(9);
    store = expectedStore;
    EqualizerResponse expected;
    expected.initFilters();

    const auto rows = lines(out.str());
    ASSERT_EQ(rows.size(), 1024U);
    for (std::size_t i = 0; i < rows.size(); i += 97) {
        const auto comma = rows[i].find(',');
        EXPECT_NEAR(std::stod(rows[i].substr(0, comma)), expected.freqGainPairs[i].first,
                    1e-9 * expected.freqGainPairs[i].first);
        EXPECT_NEAR(std::stod(rows[i].substr(comma + 1)), expected.freqGainPairs[i].second, 1e-8)
            << rows[i];
    }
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
    DataCenter loaded;
    ASSERT_TRUE(Config::decode(Config::encode(source), loaded));
    store = loaded;
    for (int slice = 0; slice < 8; ++slice)
        EXPECT_EQ(rows[slice], engine::toHex(ImportMessage(slice).data())) << slice;
    EXPECT_EQ(rows[0].size(), 1919U * 2);
    EXPECT_EQ(rows[7].size(), 216U * 2);
}

struct ErrorCase {
    const char *name;
    std::function<int(const fs::path &folder, std::ostream &out, std::ostream &err)> run;
    const char *message;
};

class PresetErrors : public PresetCommandTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PresetErrors, EndWithOneLineAndExitTwo)
{
    write("good.tuner", DataCenter());
    auto bytes = Config::encode(DataCenter());
    bytes.resize(9000);
    std::ofstream(folder / "short.tuner", std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), 9000);
    std::ofstream(folder / "text.tuner") << "not a preset";
    DataCenter inverted;
    inverted.modes[3].phases[4] = 0xFF;
    write("range.tuner", inverted);

    EXPECT_EQ(GetParam().run(folder, out, err), 2);
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
    EXPECT_EQ(lines(err.str()).size(), 1U) << err.str();
    EXPECT_TRUE(out.str().empty());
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
                                    return presetCurve(f / "good.tuner", 6, 0, out, err);
                                },
                                "--mode must be a mode from 0 to 5"},
                      ErrorCase{"mode_missing",
                                [](const fs::path &f, auto &out, auto &err) {
                                    return presetCurve(f / "good.tuner", std::nullopt, 0, out, err);
                                },
                                "--mode must be a mode from 0 to 5"},
                      ErrorCase{"peq_export_onto_the_preset",
                                [](const fs::path &f, auto &out, auto &err) {
                                    return presetPeqExport(f / "good.tuner", 0, 0, f / "good.tuner",
                                                           out, err);
                                },
                                "good.tuner: is the preset being exported; name another file"},
                      ErrorCase{"output_out_of_range",
                                [](const fs::path &f, auto &out, auto &err) {
                                    return presetCurve(f / "good.tuner", 0, 12, out, err);
                                },
                                "--output must be an output from 0 to 11"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quorin::testing

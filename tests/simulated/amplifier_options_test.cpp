/*
 * Pins how a comma-separated key=value text becomes an AmplifierOptions. parse() hands back a
 * variant, either the options or an error string, so the tests settle which alternative is held
 * before they read it. Two parameterised suites carry the bulk of the cases: accepted texts paired
 * with a predicate over the result, and refused texts paired with a fragment that the error has to
 * contain. The single tests cover the defaults, the help text, and text laid over defaults that
 * the caller supplies.
 */
#include "plugins/bluetoothle_plugin/simulated/amplifier_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

namespace simulated {
namespace {

TEST(AmplifierOptionsTest, EmptyTextGivesTheDefaults)
{
    const auto parsed = AmplifierOptions::parse("");
    // This has to be an ASSERT: with an error string held, std::get below would throw
    // std::bad_variant_access instead of ending in a readable failure.
    ASSERT_TRUE(std::holds_alternative<AmplifierOptions>(parsed));
    const auto &options = std::get<AmplifierOptions>(parsed);
    EXPECT_EQ(options.name, "Norvane DSP");
    EXPECT_EQ(options.id, "SIM-00:11:22:33:44:55");
    EXPECT_FALSE(options.password.has_value());
    EXPECT_EQ(options.bands, 36);
    // The default for the six allowances is the top of their range: the refused cases further down
    // show that 37 is too much.
    EXPECT_EQ(options.allowances, (std::array<int, 6>{36, 36, 36, 36, 36, 36}));
    EXPECT_TRUE(options.mixEnabled);
    EXPECT_TRUE(options.bassEnabled);
    EXPECT_FALSE(options.linkEnabled);
    EXPECT_EQ(options.model, "NV-DSP12");
    EXPECT_EQ(options.firmware, "V1.0.0");
    EXPECT_EQ(options.activationYear, 2024);
    EXPECT_EQ(options.activationMonth, 1);
    EXPECT_EQ(options.activationDay, 15);
    EXPECT_TRUE(options.statePath.empty());
    EXPECT_FALSE(options.dropAck || options.corruptFrame || options.dropLinkAfter);
    EXPECT_EQ(options.latencyMilliseconds, 0);
    EXPECT_EQ(options.indicationSize, 20u);
    EXPECT_EQ(options.indicationIntervalMilliseconds, 0);
}

// The programs' --help lists every key that parse() takes.
TEST(AmplifierOptionsTest, HelpNamesEveryKey)
{
    const std::string help = simulated::AmplifierOptions::help(2);
    // The two leading spaces and the equals sign tie the match to a whole entry, so a key that
    // only turns up inside a longer word or in a description does not count as listed.
    for (const std::string_view key : simulated::AmplifierOptions::keys())
        EXPECT_NE(help.find("  " + std::string(key) + "="), std::string::npos) << key;
}

// The second argument is the starting point and the text is laid over it: keys missing from the
// text keep the caller's values, not the built-in ones.
TEST(AmplifierOptionsTest, TextOverridesTheGivenDefaultsKeyByKey)
{
    AmplifierOptions defaults;
    defaults.indicationIntervalMilliseconds = 5;
    defaults.model = "NV-HOST";

    const auto kept = AmplifierOptions::parse("bands=31", defaults);
    ASSERT_TRUE(std::holds_alternative<AmplifierOptions>(kept));
    EXPECT_EQ(std::get<AmplifierOptions>(kept).indicationIntervalMilliseconds, 5);
    EXPECT_EQ(std::get<AmplifierOptions>(kept).model, "NV-HOST");
    EXPECT_EQ(std::get<AmplifierOptions>(kept).bands, 31);

    // Zero is a real value here and must replace the 5, so parse() cannot take 0 to mean "not
    // given".
    const auto overridden = AmplifierOptions::parse("interval=0", defaults);
    ASSERT_TRUE(std::holds_alternative<AmplifierOptions>(overridden));
    EXPECT_EQ(std::get<AmplifierOptions>(overridden).indicationIntervalMilliseconds, 0);
    EXPECT_EQ(std::get<AmplifierOptions>(overridden).model, "NV-HOST");
}

// The predicate gets the whole result, so one case can check several keys, or check that the
// features left out are off.
struct GoodOptions {
    const char *text;
    std::function<bool(const AmplifierOptions &)> holds;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would show the raw bytes of the struct.
void PrintTo(const GoodOptions &value, std::ostream *out)
{
    *out << value.text;
}

class GoodOptionsTest : public ::testing::TestWithParam<GoodOptions> {};

TEST_P(GoodOptionsTest, Parses)
{
    const auto parsed = AmplifierOptions::parse(GetParam().text);
    // The streamed std::get<std::string> is evaluated only when the assertion fails, which is
    // exactly when the variant holds the error; on success it would throw.
    ASSERT_TRUE(std::holds_alternative<AmplifierOptions>(parsed)) << std::get<std::string>(parsed);
    EXPECT_TRUE(GetParam().holds(std::get<AmplifierOptions>(parsed)));
}

// Many cases sit on a limit whose neighbour is refused further down. The password is read as six
// decimal digits, so "012345" gives 12345 and the leading zero does not make it octal.
INSTANTIATE_TEST_SUITE_P(
    AmplifierOptions, GoodOptionsTest,
    ::testing::Values(
        GoodOptions{"name=Car Amp,id=AA:BB",
                    [](const auto &o) { return o.name == "Car Amp" && o.id == "AA:BB"; }},
        GoodOptions{"password=012345", [](const auto &o) { return o.password == 12345u; }},
        GoodOptions{"bands=31", [](const auto &o) { return o.bands == 31; }},
        GoodOptions{"allowances=36:36:36:36:24:0",
                    [](const auto &o) {
                        // Colons separate the six numbers, which keep their text order. 0 is still
                        // accepted, while -1 is refused.
                        return o.allowances == std::array<int, 6>{36, 36, 36, 36, 24, 0};
                    }},
        GoodOptions{
            "features=none",
            [](const auto &o) { return !o.mixEnabled && !o.bassEnabled && !o.linkEnabled; }},
        GoodOptions{"features=link+mix",
                    [](const auto &o) { return o.mixEnabled && !o.bassEnabled && o.linkEnabled; }},
        GoodOptions{"model=ABCDEFGHIJ,firmware=0123456789ABCDEF",
                    [](const auto &o) {
                        // Both texts have the greatest accepted length, 10 characters for the
                        // model and 16 for the firmware; one more character is refused.
                        return o.model == "ABCDEFGHIJ" && o.firmware == "0123456789ABCDEF";
                    }},
        GoodOptions{"activation=2024-02-29",
                    [](const auto &o) {
                        // 2024 is a leap year, so 29 February exists; the same day in 2023 is
                        // refused.
                        return o.activationYear == 2024 && o.activationMonth == 2 &&
                               o.activationDay == 29;
                    }},
        GoodOptions{"state=/tmp/amp.tuner",
                    [](const auto &o) { return o.statePath == "/tmp/amp.tuner"; }},
        GoodOptions{"drop-ack=7,corrupt=1,drop-link-after=0",
                    [](const auto &o) {
                        // 7 is the highest drop-ack taken, since 8 is refused. The lower ends
                        // differ: corrupt starts at 1, whereas drop-link-after takes 0.
                        return o.dropAck == 7 && o.corruptFrame == 1u && o.dropLinkAfter == 0u;
                    }},
        GoodOptions{"latency=10000,indication=512",
                    [](const auto &o) {
                        // Both values are upper limits: 10001 and 513 are refused.
                        return o.latencyMilliseconds == 10000 && o.indicationSize == 512u;
                    }},
        GoodOptions{"interval=1000",
                    [](const auto &o) { return o.indicationIntervalMilliseconds == 1000; }}));

struct BadOptions {
    const char *text;
    const char *named; // what the error text must mention
};

void PrintTo(const BadOptions &value, std::ostream *out)
{
    *out << value.text;
}

class BadOptionsTest : public ::testing::TestWithParam<BadOptions> {};

// Only a fragment of the error is compared, so its wording may change as long as it still names
// the key or value at fault.
TEST_P(BadOptionsTest, IsRefusedNamingTheCulprit)
{
    const auto parsed = AmplifierOptions::parse(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_NE(std::get<std::string>(parsed).find(GetParam().named), std::string::npos)
        << std::get<std::string>(parsed);
}

// A trailing comma leaves an empty item, which the error quotes as ''. Numbers take neither a plus
// sign nor a leading blank, and the password needs exactly six digits. The last case repeats a
// key: bands=31 is fine alone, but a second bands is refused rather than allowed to win.
INSTANTIATE_TEST_SUITE_P(
    AmplifierOptions, BadOptionsTest,
    ::testing::Values(
        BadOptions{"colour=red", "colour"}, BadOptions{"bands", "bands"},
        BadOptions{"bands=36,", "''"}, BadOptions{"name=", "name"},
        BadOptions{"password=12345", "password"}, BadOptions{"password=12345a", "password"},
        BadOptions{"password=1234567", "password"}, BadOptions{"bands=32", "32"},
        BadOptions{"allowances=36:36:36:36:36", "allowances"},
        BadOptions{"allowances=36:36:36:36:36:37", "allowances"},
        BadOptions{"allowances=36:36:36:36:36:-1", "allowances"},
        BadOptions{"features=mix+eq", "features"}, BadOptions{"features=mix+mix", "features"},
        BadOptions{"features=", "features"}, BadOptions{"model=ABCDEFGHIJK", "model"},
        BadOptions{"firmware=0123456789ABCDEFG", "firmware"},
        BadOptions{"activation=2023-02-29", "activation"},
        BadOptions{"activation=2024-13-01", "activation"},
        BadOptions{"activation=0000-01-01", "activation"},
        BadOptions{"activation=24-01-15", "activation"}, BadOptions{"drop-ack=8", "drop-ack"},
        BadOptions{"corrupt=0", "corrupt"}, BadOptions{"corrupt=+3", "corrupt"},
        BadOptions{"drop-link-after=11745", "drop-link-after"},
        BadOptions{"latency=10001", "latency"}, BadOptions{"indication=19", "indication"},
        BadOptions{"indication=513", "indication"}, BadOptions{"indication= 20", "indication"},
        BadOptions{"interval=1001", "interval"}, BadOptions{"interval=-5", "interval"},
        BadOptions{"bands=31,bands=36", "bands"}));

} // namespace
} // namespace simulated

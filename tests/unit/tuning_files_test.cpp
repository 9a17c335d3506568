#include "quorin/core/analysis/time_alignment.h"
#include "quorin/core/files/measurement.h"
#include "quorin/core/files/peq_text.h"
#include "quorin/core/files/text_lines.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace quorin::tuning {
namespace {

// One text and what the parser must make of it. An empty preamp means the text has no Preamp line,
// which differs from a Preamp of 0 dB. Filters that are OFF or of type None are not listed,
// because the parser drops them.
struct ParseCase {
    const char *name;
    std::string text;
    std::optional<double> preamp;
    std::vector<PeqFilter> filters; // line, kind, frequency, gain, q
};

class PeqParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PeqParsing, ReadsWhatEqualizerProgramsWrite)
{
    // GetParam() holds the current table row. The message streamed into the assertion below is
    // evaluated only when the assertion fails, so its std::get of the problem list cannot throw on
    // a text that parsed.
    const auto parsed = parsePeqText(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<PeqText>(parsed))
        << std::get<std::vector<PeqProblem>>(parsed).front().describe();
    const auto &text = std::get<PeqText>(parsed);
    EXPECT_EQ(text.preamp, GetParam().preamp);
    // This has to stop the test when it fails: the loop indexes the expected filters by the
    // position in the parsed ones, and would read past their end if the parser returned too many.
    ASSERT_EQ(text.filters.size(), GetParam().filters.size());
    for (std::size_t i = 0; i < text.filters.size(); ++i) {
        const auto &got = text.filters[i];
        const auto &want = GetParam().filters[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(got.kind, want.kind);
        EXPECT_DOUBLE_EQ(got.frequency, want.frequency);
        EXPECT_DOUBLE_EQ(got.gain, want.gain);
        // Looser than the other fields because some Q values are derived instead of read: a
        // bandwidth is converted, and a pass filter without a Q is expected at 0.7071, itself
        // rounded to four decimals.
        EXPECT_NEAR(got.q, want.q, 1e-3);
    }
}

const ParseCase parseCases[] = {
    {"preamp_and_numbered_filter",
     "Preamp: -6.0 dB\nFilter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41\n",
     -6.0,
     {{2, PeqKind::peaking, 100, -3, 1.41}}},
    {"room_eq_export_with_header_tabs_and_windows_endings",
     "Filter Settings file\r\n\r\nRoom EQ V5.20\r\nDated: Feb 1, 2023\r\n\r\nNotes:\r\n"
     "Equaliser: Generic\r\nFilter  1: ON  PK       Fc   63.0 Hz  Gain  -5.0 dB  Q  4.00\r\n"
     "Filter  2: ON\tPK\tFc\t125 Hz\tGain\t+2.5 dB\tQ\t0.9\r\nFilter  3: ON  None\r\n"
     "Filter  4: OFF PK       Fc   800 Hz  Gain  -1.0 dB  Q  2.00\r\n",
     std::nullopt,
     {{8, PeqKind::peaking, 63, -5, 4}, {9, PeqKind::peaking, 125, 2.5, 0.9}}},
    {"byte_order_mark_comments_unnumbered_kilohertz_and_cr_endings",
     "\xEF\xBB\xBF# from an auto-EQ\rFilter: ON PK Fc 1.2 kHz Gain 2 dB Q 0.7\rpreamp: -1 dB\r"
     "PREAMP: -0.5 dB",
     -1.5,
     {{2, PeqKind::peaking, 1200, 2, 0.7}}},
    {"bandwidth_in_octaves",
     "Filter 1: ON PK Fc 1000 Hz Gain 3 dB BW Oct 1\n",
     std::nullopt,
     {{1, PeqKind::peaking, 1000, 3, std::sqrt(2.0)}}},
    {"crossover_lines",
     "Filter 1: ON HP Fc 80 Hz\nFilter 2: ON LPQ Fc 12000 Hz Q 0.707\n",
     std::nullopt,
     {{1, PeqKind::highPass, 80, 0, 0.7071}, {2, PeqKind::lowPass, 12000, 0, 0.707}}},
};
// The name becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits and underscores; GoogleTest aborts at registration otherwise. The other tables
// follow the same rule.
INSTANTIATE_TEST_SUITE_P(Formats, PeqParsing, ::testing::ValuesIn(parseCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One bad line does not end the parse: each is reported in file order, so a user can mend the file
// in one go. The two good lines at the top do not save it, since the result is either filters or
// problems.
TEST(PeqRefusals, NameEveryLineTheAmplifierCannotTake)
{
    const auto parsed = parsePeqText("Preamp: -3 dB\n"
                                     "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1\n"
                                     "Filter 2: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.71\n"
                                     "Filter 3: ON HPQ Fc 40 Hz Q 1.2\n"
                                     "Filter 4: ON PK Fc abc Hz Gain 1 dB Q 1\n"
                                     "Filter 5 ON PK Fc 200 Hz Gain 1 dB Q 1\n"
                                     "Filter 6: ON PK Fc 300 Hz Q 1\n"
                                     "Preamp: loud\n");
    ASSERT_TRUE(std::holds_alternative<std::vector<PeqProblem>>(parsed));
    const auto &problems = std::get<std::vector<PeqProblem>>(parsed);
    // Reduced to line and kind, so that this comparison does not depend on the wording of each
    // message; only the first message is checked in full below.
    std::vector<std::pair<int, PeqProblem::Kind>> found;
    for (const auto &problem : problems)
        found.emplace_back(problem.line, problem.kind);
    using Kind = PeqProblem::Kind;
    const std::vector<std::pair<int, PeqProblem::Kind>> expected{
        {3, Kind::unsupportedType}, {4, Kind::passFilterQ}, {5, Kind::unreadable},
        {6, Kind::unreadable},      {7, Kind::unreadable},  {8, Kind::unreadable}};
    EXPECT_EQ(found, expected);
    EXPECT_EQ(problems.front().describe(), "line 3: the amplifier has no LSC filter");
}

// A number too large for an integer is no slope: the comment's line is refused, and nothing
// overflows on the way (the sanitizer build stops on undefined behaviour).
TEST(PeqRefusals, HugeCrossoverSlopeIsNoSlope)
{
    // 30 fits an integer easily and is still refused, which shows that the value must be a slope
    // the amplifier has and not merely one that converts. The low-pass half of the line is valid,
    // so the problem can only come from the high-pass.
    for (const char *slope : {"1e19", "-1e19", "1e308", "30"}) {
        const std::string text = std::string("# Crossover: HP 20 Hz ") + slope +
                                 " dB/oct; LP 20000 Hz 0 dB/oct\n"
                                 "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1\n";
        const auto parsed = parsePeqText(text);
        ASSERT_TRUE(std::holds_alternative<std::vector<PeqProblem>>(parsed)) << slope;
        // The crossover stands in a line that starts with #, so such lines cannot all be skipped
        // as comments: this one is read and can refuse the file.
        EXPECT_EQ(std::get<std::vector<PeqProblem>>(parsed).front().line, 1) << slope;
    }
}

// A file without one Preamp, filter or crossover line is no equalizer file: refused, where it
// would have set the output flat. A file whose filters are all off is one, and is taken.
TEST(PeqRefusals, FileWithoutFiltersIsRefused)
{
    // An empty file, a measurement export, binary bytes and a bare header. The binary text needs
    // its explicit length of 4, because a string built from the literal alone would end at the
    // leading zero byte and be empty.
    for (const std::string &text :
         {std::string(), std::string("* Freq(Hz) SPL(dB)\n20 80\n100 82\n"),
          std::string("\x00\x01\xff\xfe", 4), std::string("Filter Settings file\n\n")}) {
        const auto parsed = parsePeqText(text);
        ASSERT_TRUE(std::holds_alternative<std::vector<PeqProblem>>(parsed)) << text;
        const auto &problems = std::get<std::vector<PeqProblem>>(parsed);
        // The refusal concerns the file as a whole, so there is a single problem and its message
        // names no line.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems.front().kind, PeqProblem::Kind::noFilters);
        EXPECT_EQ(problems.front().describe(),
                  "no Preamp or filter lines found: not an equalizer file");
    }
    EXPECT_TRUE(std::holds_alternative<PeqText>(
        parsePeqText("Filter 1: OFF PK Fc 100 Hz Gain -3 dB Q 1\n")));
}

// Files as some programs and locales write them: a decimal comma (REW under some locales),
// UTF-16 with a byte order mark (some Windows programs).
TEST(PeqFiles, DecimalCommaAndUtf16AreRead)
{
    const std::string line = "Filter 1: ON PK Fc 63,5 Hz Gain -3,5 dB Q 1,41\r\n";
    // The two byte order marks. The text that follows is plain ASCII, so each character becomes
    // UTF-16 by adding one zero byte, after it for little-endian and before it for big-endian.
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    for (const char c : line) {
        // Braces make a string of these two characters. With parentheses it would mean c copies of
        // a zero byte.
        little += std::string{c, '\0'};
        big += std::string{'\0', c};
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (const auto &[name, contents] :
         {std::pair{"utf8", line}, std::pair{"utf16le", little}, std::pair{"utf16be", big}}) {
        const auto path = folder / ("norvane-peq-" + std::string(name) + ".txt");
        // Binary mode keeps the zero bytes and line endings exactly as built. The stream is a
        // temporary, so it is flushed and closed at the end of this statement, before the file is
        // read back.
        std::ofstream(path, std::ios::binary) << contents;
        std::string text;
        // readTextFile returns the reason for a refusal, so an empty result means success and the
        // text is in the second argument.
        ASSERT_FALSE(readTextFile(path, text)) << name;
        std::filesystem::remove(path);
        const auto parsed = parsePeqText(text);
        ASSERT_TRUE(std::holds_alternative<PeqText>(parsed)) << name;
        const auto &filters = std::get<PeqText>(parsed).filters;
        ASSERT_EQ(filters.size(), 1u) << name;
        EXPECT_DOUBLE_EQ(filters[0].frequency, 63.5) << name;
        EXPECT_DOUBLE_EQ(filters[0].gain, -3.5) << name;
        EXPECT_DOUBLE_EQ(filters[0].q, 1.41) << name;
    }
    // Two separators are no number.
    EXPECT_FALSE(parseNumber("1,000.5"));
    EXPECT_FALSE(parseNumber("1,2,3"));
}

// A file that fails while it is read is refused, not thrown out of the reader; its reported
// size (0 under /proc) is no limit, what is read is.
TEST(TextFiles, FailingReadIsARefusal)
{
    // A marker value: the refused read below must leave it alone, so a caller never sees half a
    // file.
    std::string text = "untouched";
    // On Linux this file opens, but reading from its start fails because nothing is mapped at
    // address 0. That gives a failure during the read and not while opening.
    const auto refused = quorin::tuning::readTextFile("/proc/self/mem", text);
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, "cannot be read");
    EXPECT_EQ(text, "untouched");

    const auto status = quorin::tuning::readTextFile("/proc/self/status", text);
    EXPECT_FALSE(status);
    EXPECT_NE(text.find("Name:"), std::string::npos);
}

// Files that would hold a reader waiting for data are refused at once: a pipe in a file's
// place, and a file under /proc that calls itself regular but waits for the kernel's next
// message (refused as well where it cannot be opened).
TEST(TextFiles, FilesThatWouldBlockAreRefused)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("norvane-fifo-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto fifo = folder / "measurement.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto &path : {fifo, std::filesystem::path("/proc/kmsg")}) {
        std::string text = "untouched";
        EXPECT_TRUE(readTextFile(path, text)) << path;
        EXPECT_EQ(text, "untouched") << path;
    }
    std::filesystem::remove_all(folder);
}

// Gives the import tests a store whose output 2 already has a band and a volume set, so that a
// test can tell values the import replaces from values it keeps. Tests change the store first and
// then call plan().
class PeqImportTest : public ::testing::Test {
protected:
    PeqImportTest()
    {
        // The factory frequencies and Q, with band 5 at -6 dB.
        store.activeMode.equalizers[2][5].gain = -600;
        store.activeMode.equalizers[2][5].active = 1;
        // -2.50 dB. A file's Preamp is added to this volume and does not replace it: a Preamp of
        // -3 dB gives -250 - 300 = -550.
        store.activeMode.volumes[2] = -250;
    }

    // Parses and plans in one step for texts that must be accepted. It uses EXPECT because ASSERT
    // needs a function returning void; if either step refuses the text, the std::get that follows
    // throws and GoogleTest reports the test as failed.
    PeqImport plan(const std::string &text, int channel = 2)
    {
        const auto parsed = parsePeqText(text);
        EXPECT_TRUE(std::holds_alternative<PeqText>(parsed));
        auto planned = planPeqImport(std::get<PeqText>(parsed), store, channel);
        EXPECT_TRUE(std::holds_alternative<PeqImport>(planned))
            << std::get<std::vector<PeqProblem>>(planned).front().describe();
        return std::get<PeqImport>(planned);
    }

    DataCenter store;
};

TEST_F(PeqImportTest, FiltersTakeTheNearestFreeBandsAndTheRestGoFlat)
{
    // Refers to the store itself and stays valid as the state before the import, because planning
    // only computes a result and writes nothing to the store.
    const auto &before = store.activeMode.equalizers[2];
    const auto planned = plan("Preamp: -3 dB\n"
                              "Filter 1: ON PK Fc 1010 Hz Gain -4.1 dB Q 2.04\n"
                              "Filter 2: ON PK Fc 990 Hz Gain 2 dB Q 1\n"
                              "Filter 3: ON PK Fc 21000 Hz Gain 12 dB Q 0.05\n"
                              "Filter 4: ON HP Fc 45 Hz\n");
    // 990 Hz takes the band at 1000 Hz (factory band 19); 1010 Hz the next nearest free one.
    const auto at1000 = 19;
    // Guards the test's own premise: if the factory table moved, this fails first and explains the
    // failures after it. 1010 Hz comes first in the file and both filters lie 10 Hz from this
    // band, yet 990 Hz gets it, so file order does not decide.
    EXPECT_EQ(before[at1000].frequency, 1000);
    EXPECT_EQ(planned.bands[at1000].frequency, 990);
    EXPECT_EQ(planned.bands[at1000].gain, 200);
    EXPECT_EQ(planned.bands[at1000].qValue, 10);
    EXPECT_EQ(planned.bands[at1000 + 1].frequency, 1010);
    EXPECT_EQ(planned.bands[at1000 + 1].gain, -400); // on the 0.25 dB grid
    // Q 2.04 is 20.4 tenths and goes to 20. Likewise the gain above: -4.1 dB is 16.4 steps of 0.25
    // dB, which rounds to 16 steps, or -4.00 dB.
    EXPECT_EQ(planned.bands[at1000 + 1].qValue, 20);
    // 21000 Hz, 12 dB and Q 0.05 are each beyond a limit, so the last band gets the limits
    // themselves: 20000 Hz, 10 dB and Q 0.1.
    EXPECT_EQ(planned.bands[35].frequency, 20000);
    EXPECT_EQ(planned.bands[35].gain, 1000);
    EXPECT_EQ(planned.bands[35].qValue, 1);
    // Band 5 had -6 dB and no filter: flat, with its frequency and Q kept.
    EXPECT_EQ(planned.bands[5].gain, 0);
    EXPECT_EQ(planned.bands[5].active, 0);
    EXPECT_EQ(planned.bands[5].frequency, before[5].frequency);
    EXPECT_EQ(planned.bands[5].qValue, before[5].qValue);
    int active = 0;
    for (const auto &band : planned.bands)
        active += static_cast<int>(band.active);
    // The three PK filters. The high-pass line takes no band; it goes to the crossover.
    EXPECT_EQ(active, 3);
    EXPECT_EQ(planned.volume, -550);
    ASSERT_TRUE(planned.crossOver);
    EXPECT_EQ(planned.crossOver->highFrequency, 45);
    // The line gives no slope, so 12 dB per octave is used. The low-pass side, which the file does
    // not mention, keeps what the store has.
    EXPECT_EQ(planned.crossOver->highSlope, -12);
    EXPECT_EQ(planned.crossOver->lowSlope, store.activeMode.crossOvers[2].lowSlope);
    std::vector<std::string> clamped;
    for (const auto &clamp : planned.clamped)
        clamped.push_back(clamp.describe());
    EXPECT_EQ(clamped,
              (std::vector<std::string>{
                  "line 2: gain -4.1 dB is not on the amplifier's 0.25 dB grid; -4.00 dB is used",
                  "line 2: Q 2.04 is not on the amplifier's 0.1 grid; 2.0 is used",
                  "line 4: frequency 21000.00 Hz is outside the range; 20000.00 Hz is used",
                  "line 4: gain 12.00 dB is outside the range; 10.00 dB is used",
                  "line 4: Q 0.05 is outside the range; 0.10 is used"}));
}

TEST_F(PeqImportTest, MoreFiltersThanUsableBandsOrTwoHighPassesRefuseTheFile)
{
    store.eqValidNumbers[1] = 2; // outputs 2 and 3
    const auto parsed = parsePeqText("Filter 1: ON PK Fc 100 Hz Gain 1 dB Q 1\n"
                                     "Filter 2: ON PK Fc 200 Hz Gain 1 dB Q 1\n"
                                     "Filter 3: ON PK Fc 300 Hz Gain 1 dB Q 1\n"
                                     "Filter 4: ON HP Fc 40 Hz\n"
                                     "Filter 5: ON HP Fc 50 Hz\n");
    // The text parses without a problem. Both refusals depend on the output it is meant for or on
    // how lines combine, and so appear only at this step.
    const auto planned = planPeqImport(std::get<PeqText>(parsed), store, 2);
    ASSERT_TRUE(std::holds_alternative<std::vector<PeqProblem>>(planned));
    const auto &problems = std::get<std::vector<PeqProblem>>(planned);
    ASSERT_EQ(problems.size(), 2U);
    // Too many filters is a problem of the whole file and comes first, without a line. The two
    // high-pass lines are not counted among the PK filters.
    EXPECT_EQ(problems[0].describe(), "3 PK filters, but RL has 2 usable bands");
    EXPECT_EQ(problems[1].kind, PeqProblem::Kind::secondPassFilter);
    EXPECT_EQ(problems[1].line, 5);
    // The bands a 31-band amplifier lacks are never used.
    store.eqValidNumbers[1] = 36;
    store.eqTotal = 31;
    // 25 Hz is the frequency of band index 1, which this model lacks, so the filter must go to a
    // neighbour. The sum checks that exactly 1 dB landed on index 0 or 2 without fixing which of
    // them.
    const auto onlyUsable = plan("Filter 1: ON PK Fc 25 Hz Gain 1 dB Q 1\n");
    EXPECT_EQ(onlyUsable.bands[1].gain, 0);
    EXPECT_EQ(onlyUsable.bands[0].gain + onlyUsable.bands[2].gain, 100);
}

TEST_F(PeqImportTest, ExportThenImportGivesBackTheBandsAndTheCrossover)
{
    auto &bands = store.activeMode.equalizers[2];
    // Every third band gets a gain on the 0.25 dB grid: index 0 gives (0 - 2) * 125 = -250, index
    // 3 gives 125 + 25 = 150, and index 12 gives 0 and so stays off. Band 5 keeps its -6 dB from
    // the fixture and makes the round trip too.
    for (int band = 0; band < bandCount; band += 3) {
        bands[band].gain = (band % 5 - 2) * 125 + (band % 2 == 0 ? 0 : 25);
        bands[band].active = bands[band].gain != 0;
        bands[band].frequency += band; // off the factory grid
        // Runs from 3 to 69, that is Q 0.3 to 6.9, so each changed band has a Q of its own and a
        // mix-up between bands would show.
        bands[band].qValue = 3 + band * 2;
    }
    // High-pass frequency and slope, then low-pass frequency and slope. The text writes the slopes
    // without their sign, and the import has to put it back.
    store.activeMode.crossOvers[2] = {63, -18, 15000, -24};
    const std::string text = toPeqText(store, 2);
    EXPECT_NE(text.find("# Crossover: HP 63 Hz 18 dB/oct; LP 15000 Hz 24 dB/oct"),
              std::string::npos);
    // The export only mentions the volume in a remark and writes no Preamp. Otherwise importing
    // the file again would add -2.50 dB to a volume that already holds it; hence the empty
    // planned.volume below.
    EXPECT_NE(text.find("-2.50 dB) is not part of this file"), std::string::npos);
    const auto planned = plan(text);
    EXPECT_EQ(planned.bands, bands);
    EXPECT_EQ(planned.crossOver, store.activeMode.crossOvers[2]);
    EXPECT_FALSE(planned.volume);
    EXPECT_TRUE(planned.clamped.empty());
}

// A PK filter whose gain is 0 dB on the grid changes nothing: it takes no band (nor counts
// against the usable ones), no band's frequency or Q changes for it, and it is listed as left
// out; one of exactly 0 dB is passed over without a word.
TEST_F(PeqImportTest, FilterFlatOnTheGridIsLeftOutAndChangesNothing)
{
    // With one usable band, the plan succeeds only if the three flat filters are not counted. In
    // steps of 0.25 dB, 0.1 is 0.4 and -0.12 is -0.48, both rounding to 0, while 0.125 is exactly
    // 0.5 and rounds up to 1.
    store.eqValidNumbers[1] = 1;
    const auto planned = plan("Filter 1: ON PK Fc 1000 Hz Gain 0.1 dB Q 3\n"
                              "Filter 2: ON PK Fc 100 Hz Gain -0.12 dB Q 5\n"
                              "Filter 3: ON PK Fc 200 Hz Gain 0 dB Q 5\n"
                              "Filter 4: ON PK Fc 40 Hz Gain 0.125 dB Q 1\n");
    // Built from the store so that each band keeps its own frequency and Q. The fixture's -6 dB on
    // band 5 has to go, since the file has no filter for it.
    BandList expected = store.activeMode.equalizers[2];
    for (auto &band : expected)
        band = {0, 0, band.frequency, band.qValue};
    expected[3] = {1, 25, 40, 10}; // half a step goes up to 0.25 dB
    EXPECT_EQ(planned.bands, expected);
    std::vector<std::string> listed;
    for (const auto &clamp : planned.clamped)
        listed.push_back(clamp.describe());
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "line 1: gain 0.1 dB is 0 dB on the amplifier's 0.25 dB grid; the "
                          "filter changes nothing and is left out",
                          "line 2: gain -0.12 dB is 0 dB on the amplifier's 0.25 dB grid; the "
                          "filter changes nothing and is left out",
                          "line 4: gain 0.125 dB is not on the amplifier's 0.25 dB grid; 0.25 dB "
                          "is used"}));
}

// What importing `text` into output 2 of `store` comes to; a failure that names the first
// problem when the text or the import is refused.
std::optional<PeqImport> importInto(const std::string &text, const DataCenter &store)
{
    const auto parsed = parsePeqText(text);
    if (const auto *problems = std::get_if<std::vector<PeqProblem>>(&parsed)) {
        // Records the failure and returns empty, so a caller looping over cases can go on with the
        // next. ASSERT is not possible in a function that returns a value.
        ADD_FAILURE() << problems->front().describe() << " in\n" << text;
        return std::nullopt;
    }
    auto planned = planPeqImport(std::get<PeqText>(parsed), store, 2);
    if (const auto *problems = std::get_if<std::vector<PeqProblem>>(&planned)) {
        ADD_FAILURE() << problems->front().describe() << " in\n" << text;
        return std::nullopt;
    }
    return std::get<PeqImport>(std::move(planned));
}

// One line per band, "band 21: on, -300, 1000 Hz, Q x 10 = 10", for a readable difference.
std::string bandLines(const BandList &bands)
{
    std::string lines;
    for (std::size_t band = 0; band < bands.size(); ++band) {
        const auto &model = bands[band];
        // Bands are numbered from 1 here, as in the exported lines: index 20 prints as band 21,
        // the same number as "Filter 21".
        lines += "band " + std::to_string(band + 1) + ": " + (model.active ? "on" : "off") + ", " +
                 std::to_string(model.gain) + ", " + std::to_string(model.frequency) +
                 " Hz, Q x 10 = " + std::to_string(model.qValue) + "\n";
    }
    return lines;
}

// A preset may hold what no screen sets and an import refuses. Its export is one the import
// takes as it is (nothing refused, nothing moved), and says what it wrote instead and why.
TEST(PeqExport, WhatAnImportRefusesIsWrittenAsItWouldTakeIt)
{
    // One change to a fresh store and what its export must show. `lines` are full line endings to
    // be found in the text; `absent` is text that must not occur, or empty when there is nothing
    // to rule out.
    struct Case {
        const char *name;
        void (*change)(DataCenter &store); // of output 2 (RL)
        std::vector<std::string> lines;    // among the file's lines
        std::string absent;
    };
    const Case cases[] = {
        {"q_0",
         [](DataCenter &store) {
             // A band is written as active, gain, frequency and Q, so this is on, 2 dB, 1000 Hz
             // and Q 0. Index 7 appears in the file as band 8.
             store.activeMode.equalizers[2][7] = {1, 200, 1000, 0};
         },
         {"# Band 8 has Q 0.0, which the amplifier cannot take: written as Q 0.1.",
          "Filter 8: ON PK Fc 1000 Hz Gain 2.00 dB Q 0.1"},
         ""},
        {"band_at_0_hz",
         [](DataCenter &store) {
             store.activeMode.equalizers[2][4] = {1, -300, 0, 10};
         },
         {"# Band 5 is left out: at 0 Hz a filter changes nothing."},
         "Filter 5:"},
        {"crossover_at_0_hz_and_above_20_khz",
         [](DataCenter &store) {
             // Both frequencies lie outside 20 Hz to 20 kHz and are written at the nearer limit,
             // each with its own remark. The slopes are valid and stay as they are.
             store.activeMode.crossOvers[2] = {0, -12, 65535, -24};
         },
         {"# The high-pass at 0 Hz is written at 20 Hz, the nearest frequency the amplifier takes.",
          "# The low-pass at 65535 Hz is written at 20000 Hz, the nearest frequency the amplifier "
          "takes.",
          "# Crossover: HP 20 Hz 12 dB/oct; LP 20000 Hz 24 dB/oct"},
         ""},
        {"slope_the_amplifier_lacks",
         [](DataCenter &store) {
             // Only the slope is replaced. The frequency of 80 Hz is still written, though a side
             // at 0 dB per octave is off.
             store.activeMode.crossOvers[2] = {80, -7, 20000, 0};
         },
         {"# The high-pass slope 7 dB/oct is none the amplifier has: written off (0 dB/oct).",
          "# Crossover: HP 80 Hz 0 dB/oct; LP 20000 Hz 0 dB/oct"},
         ""},
        {"band_the_model_lacks",
         [](DataCenter &store) {
             store.eqTotal = 31;
             store.activeMode.equalizers[2][1] = {1, -300, 25, 10};
         },
         {"# Band 2 is left out: this amplifier has no such band."},
         "Filter 2:"},
        // Gains on more bands than the output may have on: those switched off go OFF first.
        {"more_bands_than_allowed",
         [](DataCenter &store) {
             // Four bands have a gain and two may be on. Index 9 was already switched off and goes
             // OFF first; of the three active ones, index 30 then gives way. Both keep their
             // values in the file, and importing it finds just two filters that are ON.
             store.eqValidNumbers[1] = 2;
             auto &bands = store.activeMode.equalizers[2];
             bands[5] = {1, -300, 63, 10};
             bands[9] = {0, 200, 160, 10};
             bands[20] = {1, 400, 1250, 10};
             bands[30] = {1, 100, 7300, 10};
         },
         {"# Band 10 is written OFF: output RL may have 2 bands on.",
          "# Band 31 is written OFF: output RL may have 2 bands on.",
          "Filter 6: ON PK Fc 63 Hz Gain -3.00 dB Q 1.0",
          "Filter 10: OFF PK Fc 160 Hz Gain 2.00 dB Q 1.0",
          "Filter 21: ON PK Fc 1250 Hz Gain 4.00 dB Q 1.0",
          "Filter 31: OFF PK Fc 7300 Hz Gain 1.00 dB Q 1.0"},
         ""},
    };
    for (const auto &exported : cases) {
        SCOPED_TRACE(exported.name);
        DataCenter store;
        exported.change(store);
        const std::string text = toPeqText(store, 2);
        // The added newline makes the match run to the end of the line, so an expected "Q 0.1"
        // does not pass on a text that says "Q 0.10".
        for (const auto &line : exported.lines)
            EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << " in\n" << text;
        // Searching for an empty string succeeds at position 0, so without this check every case
        // with nothing to rule out would fail.
        if (!exported.absent.empty()) {
            EXPECT_EQ(text.find(exported.absent), std::string::npos) << text;
        }
        // The import goes into the same changed store, limits included. importInto has already
        // recorded a failure if the text was refused, so there is no else branch.
        if (const auto planned = importInto(text, store)) {
            EXPECT_TRUE(planned->clamped.empty()) << planned->clamped.front().describe();
        }
    }
}

// An export comes back on the bands it came from, into the same store or into one whose
// output is flat, also where a flat band before a filter's own is at the same frequency.
TEST(PeqExport, ExportComesBackOnItsOwnBands)
{
    // In both cases a lower, flat band has the same frequency as a filter. Picking the first
    // nearest band would put the filter there, so index 20 would come back on index 19, or index
    // 30 on index 5.
    const std::pair<const char *, void (*)(BandList &)> cases[] = {
        // Band 20 (1000 Hz) is flat.
        {"two_bands_at_a_flat_bands_frequency",
         [](BandList &bands) {
             bands[20] = {1, -300, 1000, 10};
             bands[21] = {1, 250, 1000, 40};
         }},
        // Band 6 (63 Hz) is flat.
        {"a_band_at_a_flat_bands_frequency",
         [](BandList &bands) {
             bands[30] = {1, -450, 63, 20};
             bands[31] = {1, 200, 8000, 30};
         }},
    };
    for (const auto &[name, change] : cases) {
        DataCenter store;
        auto &bands = store.activeMode.equalizers[2];
        change(bands);
        const std::string text = toPeqText(store, 2);
        for (const bool flat : {false, true}) {
            SCOPED_TRACE(std::string(name) + (flat ? ", into a flat output" : ""));
            // Each pass starts from a copy, because flattening must not touch the store the text
            // and the expected bands come from.
            DataCenter into = store;
            if (flat) {
                // Only gain and the on flag are cleared. Frequency and Q stay, because the import
                // keeps them on bands without a filter and the comparison below covers every band
                // in full.
                for (auto &band : into.activeMode.equalizers[2]) {
                    band.gain = 0;
                    band.active = 0;
                }
            }
            if (const auto planned = importInto(text, into)) {
                EXPECT_EQ(bandLines(planned->bands), bandLines(bands)) << text;
            }
        }
    }
    // Into an amplifier that lacks the band, the filter takes the nearest one it has.
    DataCenter from;
    from.activeMode.equalizers[2][1] = {1, -300, 25, 10};
    DataCenter into;
    into.eqTotal = 31;
    const auto planned = importInto(toPeqText(from, 2), into);
    ASSERT_TRUE(planned);
    EXPECT_EQ(planned->bands[1].gain, 0);
    // As with the 25 Hz import above, either neighbour will do, as long as the whole -3 dB is on
    // one of them and nothing is left on the missing band.
    EXPECT_EQ(planned->bands[0].gain + planned->bands[2].gain, -300);
}

// One value in a file, the field it ends up in, the number expected in the store and the message
// listed for it. The field tells the test where in the plan to look.
struct GridCase {
    const char *name;
    std::string text;
    PeqClamp::Field field;
    std::int64_t stored; // in the store's units
    std::string listed;  // empty: on the grid already, nothing listed
};

// GoogleTest finds this by the type's namespace and prints the name when a case fails; without it
// the struct would be shown as raw bytes.
void PrintTo(const GridCase &gridCase, std::ostream *out)
{
    *out << gridCase.name;
}

// PeqImportTest is already a GoogleTest fixture, so only the parameter interface is added.
// Deriving from TestWithParam as well would bring in a second Test base.
class PeqImportOnTheGrid : public PeqImportTest, public ::testing::WithParamInterface<GridCase> {};

// Every value a file brings is put on the amplifier's grid (0.25 dB, whole Hz, Q in tenths;
// halves away from zero) and listed when it moved; a value beyond the range is listed once,
// as out of range. The output's volume is -2.50 dB before the file's Preamp is added.
TEST_P(PeqImportOnTheGrid, ValuesMoveToTheGridAndAreListed)
{
    const auto planned = plan(GetParam().text);
    std::int64_t stored = 0;
    if (GetParam().field == PeqClamp::Field::volume) {
        ASSERT_TRUE(planned.volume);
        stored = *planned.volume;
    } else {
        // Finds the one filter of the file by its gain, since the import makes every other band
        // flat, the fixture's band 5 included. This is why the frequency and Q cases all carry a
        // gain of 2 dB: with 0 dB the filter would be left out and not found.
        const auto band = std::find_if(planned.bands.begin(), planned.bands.end(),
                                       [](const auto &model) { return model.gain != 0; });
        if (band == planned.bands.end()) { // a high-pass line
            ASSERT_TRUE(planned.crossOver);
            stored = planned.crossOver->highFrequency;
        } else {
            stored = GetParam().field == PeqClamp::Field::gain        ? band->gain
                     : GetParam().field == PeqClamp::Field::frequency ? band->frequency
                                                                      : band->qValue;
        }
    }
    EXPECT_EQ(stored, GetParam().stored);
    std::vector<std::string> listed;
    for (const auto &clamp : planned.clamped)
        listed.push_back(clamp.describe());
    // Compares the whole list, so a second message for the same value, such as out of range and
    // also off the grid, fails the case.
    EXPECT_EQ(listed, GetParam().listed.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{GetParam().listed});
}

using Field = PeqClamp::Field;
// Volumes include the store's -2.50 dB: -6.2 gives -8.70, or 34.8 steps of 0.25 dB, which rounds
// to 35 steps and -8.75. Halves go outward on both sides: -4.625 is 18.5 steps and becomes -4.75,
// and 3.125 is 12.5 steps and becomes 3.25.
const GridCase gridCases[] = {
    {"preamp_off_the_grid", "Preamp: -6.2 dB\n", Field::volume, -875,
     "volume -8.7 dB is not on the amplifier's 0.25 dB grid; -8.75 dB is used"},
    {"preamp_that_lost_a_hundredth", "Preamp: 3.65 dB\n", Field::volume, 125,
     "volume 1.15 dB is not on the amplifier's 0.25 dB grid; 1.25 dB is used"},
    {"preamp_half_a_step_goes_away_from_zero", "Preamp: -2.125 dB\n", Field::volume, -475,
     "volume -4.625 dB is not on the amplifier's 0.25 dB grid; -4.75 dB is used"},
    {"preamp_on_the_grid", "Preamp: -6.25 dB\n", Field::volume, -875, ""},
    {"preamp_beyond_the_range", "Preamp: -30 dB\n", Field::volume, -2000,
     "volume -32.50 dB is outside the range; -20.00 dB is used"},
    {"gain_off_the_grid", "Filter 1: ON PK Fc 1000 Hz Gain -3.1 dB Q 1\n", Field::gain, -300,
     "line 1: gain -3.1 dB is not on the amplifier's 0.25 dB grid; -3.00 dB is used"},
    {"gain_half_a_step", "Filter 1: ON PK Fc 1000 Hz Gain 3.125 dB Q 1\n", Field::gain, 325,
     "line 1: gain 3.125 dB is not on the amplifier's 0.25 dB grid; 3.25 dB is used"},
    {"gain_to_the_step_below", "Filter 1: ON PK Fc 1000 Hz Gain -7.20 dB Q 1\n", Field::gain, -725,
     "line 1: gain -7.2 dB is not on the amplifier's 0.25 dB grid; -7.25 dB is used"},
    {"gain_on_the_grid", "Filter 1: ON PK Fc 1000 Hz Gain -3.5 dB Q 1\n", Field::gain, -350, ""},
    {"gain_beyond_the_range_and_off_the_grid", "Filter 1: ON PK Fc 1000 Hz Gain 12.3 dB Q 1\n",
     Field::gain, 1000, "line 1: gain 12.30 dB is outside the range; 10.00 dB is used"},
    {"frequency_off_the_grid", "Filter 1: ON PK Fc 63.5 Hz Gain 2 dB Q 1\n", Field::frequency, 64,
     "line 1: frequency 63.5 Hz is not on the amplifier's 1 Hz grid; 64 Hz is used"},
    {"frequency_down_to_the_grid", "Filter 1: ON PK Fc 63.4 Hz Gain 2 dB Q 1\n", Field::frequency,
     63, "line 1: frequency 63.4 Hz is not on the amplifier's 1 Hz grid; 63 Hz is used"},
    {"q_off_the_grid", "Filter 1: ON PK Fc 1000 Hz Gain 2 dB Q 1.41\n", Field::q, 14,
     "line 1: Q 1.41 is not on the amplifier's 0.1 grid; 1.4 is used"},
    {"q_half_a_step", "Filter 1: ON PK Fc 1000 Hz Gain 2 dB Q 2.25\n", Field::q, 23,
     "line 1: Q 2.25 is not on the amplifier's 0.1 grid; 2.3 is used"},
    {"q_on_the_grid", "Filter 1: ON PK Fc 1000 Hz Gain 2 dB Q 0.7\n", Field::q, 7, ""},
    {"high_pass_off_the_grid", "Filter 1: ON HP Fc 80.6 Hz\n", Field::frequency, 81,
     "line 1: frequency 80.6 Hz is not on the amplifier's 1 Hz grid; 81 Hz is used"},
};
INSTANTIATE_TEST_SUITE_P(Values, PeqImportOnTheGrid, ::testing::ValuesIn(gridCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Ten rows from 100 Hz up, each `separator`-separated, with a phase column.
std::string rows(const std::string &separator, const std::string &ending)
{
    // Row 0 is 100 Hz at 80.5 dB and row 9 is 1000 Hz at 89.5 dB. Ten rows are exactly the least a
    // measurement may have, so losing a single one makes the file refused.
    std::string text;
    for (int row = 0; row < 10; ++row) {
        text += std::to_string(100 * (row + 1)) + separator + std::to_string(80 + row) + ".5" +
                separator + "-12.0" + ending;
    }
    return text;
}

// Ten rows as `rows` writes them, with decimal commas: "100;80,5;-12,0", or without the
// phase column "100,00;80,5".
std::string decimalCommaRows(const std::string &separator, bool phase)
{
    std::string text;
    for (int row = 0; row < 10; ++row) {
        text += std::to_string(100 * (row + 1)) + (phase ? "" : ",00") + separator +
                std::to_string(80 + row) + ",5" + (phase ? separator + "-12,0" : "") + "\n";
    }
    return text;
}

// Ten comma-separated rows "200,81,12" of whole numbers, but for the first and the last,
// "100,80.5,-12.0" and "1000,89.5,-12.0", when `pointsAtTheEnds`.
std::string wholeNumberRows(bool pointsAtTheEnds)
{
    std::string text;
    for (int row = 0; row < 10; ++row) {
        const bool withPoints = pointsAtTheEnds && (row == 0 || row == 9);
        text += std::to_string(100 * (row + 1)) + "," + std::to_string(80 + row) +
                (withPoints ? ".5,-12.0\n" : ",12\n");
    }
    return text;
}

struct MeasurementCase {
    const char *name;
    std::string text;
    bool phase = true;
};

class MeasurementFormats : public ::testing::TestWithParam<MeasurementCase> {};

// Three columns of whole numbers parted by commas: a decimal comma would need another mark
// between the columns, so the commas part them, as files have always been read.
TEST(MeasurementCommas, WholeNumbersInThreeColumnsArePartedByTheCommas)
{
    const auto parsed = parseMeasurement("Freq,SPL,Phase\n" + wholeNumberRows(false));
    ASSERT_TRUE(std::holds_alternative<Measurement>(parsed))
        << std::get<MeasurementProblem>(parsed).describe();
    const auto &points = std::get<Measurement>(parsed).points;
    ASSERT_EQ(points.size(), 10U);
    EXPECT_DOUBLE_EQ(points.front().frequency, 100);
    EXPECT_DOUBLE_EQ(points.front().level, 80);
    EXPECT_DOUBLE_EQ(points.front().phase, 12);
}

TEST_P(MeasurementFormats, ReadTheRowsWhateverTheSeparators)
{
    const auto parsed = parseMeasurement(GetParam().text);
    ASSERT_TRUE(std::holds_alternative<Measurement>(parsed))
        << std::get<MeasurementProblem>(parsed).describe();
    const auto &points = std::get<Measurement>(parsed).points;
    ASSERT_EQ(points.size(), 10U);
    EXPECT_DOUBLE_EQ(points.front().frequency, 100);
    EXPECT_DOUBLE_EQ(points.front().level, 80.5);
    EXPECT_DOUBLE_EQ(points.back().frequency, 1000);
    EXPECT_DOUBLE_EQ(points.back().level, 89.5);
    EXPECT_EQ(std::get<Measurement>(parsed).hasPhase(), GetParam().phase);
    if (GetParam().phase) {
        EXPECT_DOUBLE_EQ(points.back().phase, -12);
    }
}

const MeasurementCase measurementCases[] = {
    {"spaces", rows(" ", "\n")},
    {"tabs_and_windows_endings", "* Measurement data measured by REW\r\n"
                                 "* Freq(Hz)\tSPL(dB)\tPhase(degrees)\r\n" +
                                     rows("\t", "\r\n")},
    {"commas_with_header_and_bom", "\xEF\xBB\xBF"
                                   "Frequency,SPL,Phase\n" +
                                       rows(",", "\n")},
    {"semicolons_and_comments", "# exported\n" + rows(" ; ", "\n") + "# end\n"},
    {"decimal_commas_semicolons", decimalCommaRows(";", true)},
    {"decimal_commas_semicolons_no_phase", decimalCommaRows(";", false), false},
    {"decimal_commas_tabs", "Freq\tSPL\tPhase\n" + decimalCommaRows("\t", true)},
    {"decimal_commas_spaces_no_phase", decimalCommaRows(" ", false), false},
    // Rows of whole numbers, whose commas alone could be decimal ones, read as the rows with
    // decimal points tell.
    {"commas_whole_numbers_between_points", wholeNumberRows(true)},
};
INSTANTIATE_TEST_SUITE_P(Files, MeasurementFormats, ::testing::ValuesIn(measurementCases),
                         [](const auto &info) { return std::string(info.param.name); });

std::string outOfRange(int line)
{
    return "line " + std::to_string(line) +
           ": frequencies must lie within 1 Hz - 100 kHz and levels within -300 dB - +300 dB";
}

TEST(MeasurementRefusals, NameTheLine)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Freq SPL\n100 80\n200 eighty\n" + rows(" ", "\n"),
         "line 3: expected a frequency above 0 and a level in dB"},
        {rows(" ", "\n") + "900 80\n", "line 11: the frequencies must increase from row to row"},
        {"100 80\n200 81\n", "2 rows of frequency and level; at least 10 are needed"},
        {"-5 80\n" + rows(" ", "\n"), "line 1: expected a frequency above 0 and a level in dB"},
        // Values no measurement holds, which would leave the curve without finite values.
        {"5e-324 80\n" + rows(" ", "\n"), outOfRange(1)},
        {"0.5 80\n" + rows(" ", "\n"), outOfRange(1)},
        {rows(" ", "\n") + "200000 80\n", outOfRange(11)},
        {"Freq SPL\n10 1e308\n" + rows(" ", "\n"), outOfRange(2)},
        {"10 -301\n" + rows(" ", "\n"), outOfRange(1)},
        // Commas that may part four columns or two with decimal commas, and no row to tell.
        {"Freq,SPL\n" + decimalCommaRows(",", false),
         "line 2: commas could separate the columns or mark decimals here; write decimals "
         "with points, or separate the columns with semicolons or tabs"},
        {decimalCommaRows(";", false) + "2000,90.5\n",
         "line 11: commas separate the columns here but mark decimals on line 1"},
        {rows(",", "\n") + "2000;90,5\n",
         "line 11: commas mark decimals here but separate the columns on line 1"},
    };
    for (const auto &[text, reason] : cases) {
        const auto parsed = parseMeasurement(text);
        ASSERT_TRUE(std::holds_alternative<MeasurementProblem>(parsed)) << reason;
        EXPECT_EQ(std::get<MeasurementProblem>(parsed).describe(), reason);
    }
}

TEST(MeasurementGrid, FollowsTheRowsOnALogScaleAroundZeroInTheMidrange)
{
    // 6 dB per octave from 100 Hz to 10 kHz: a straight line on a log frequency scale.
    Measurement measurement;
    // Six rows, from 100 Hz to 9765.625 Hz, each 2.5 times the one before. They are set directly
    // and not parsed, so the minimum of ten rows does not apply, and the wide gaps make nearly all
    // grid levels depend on interpolation.
    for (double f = 100; f <= 10000 * 1.0001; f *= 2.5)
        measurement.points.push_back({f, 90 + 6 * std::log2(f / 1000)});
    std::vector<double> grid;
    // 1024 points evenly spaced on a log scale, from 20 Hz at i = 0 to 20 kHz at i = 1023, so the
    // grid reaches beyond the rows at both ends.
    for (int i = 0; i < 1024; ++i)
        grid.push_back(20 * std::pow(1000.0, i / 1023.0));
    const auto levels = measurementOnGrid(measurement, grid);
    // The level is expected to be shifted so that its mean over the grid points from 200 Hz to 2
    // kHz is 0. The constant 90 dB of the rows cancels in that shift and is therefore absent from
    // the expected values.
    double sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (grid[i] >= 200 && grid[i] <= 2000) {
            sum += 6 * std::log2(grid[i] / 1000);
            ++count;
        }
    }
    const double mean = sum / count;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        SCOPED_TRACE(grid[i]);
        if (grid[i] < measurement.points.front().frequency ||
            grid[i] > measurement.points.back().frequency) {
            // Beyond the measured rows there is no level: the result is NaN and is not extended
            // from the nearest row.
            EXPECT_TRUE(std::isnan(levels[i]));
        } else {
            EXPECT_NEAR(levels[i], 6 * std::log2(grid[i] / 1000) - mean, 1e-9);
        }
    }
}

struct AlignmentCase {
    const char *name;
    Distances centimetres;
    double celsius;
    Delays delays;
    std::vector<int> limited; // outputs cut to 20 ms
};

// Each output waits for the extra time sound needs from the farthest speaker. For 100 and 100.7 cm
// that is 0.7 cm, about 0.0204 ms or 1.02 steps, so 1. Warmer air is faster: 120 cm at 35 °C take
// about 3.40 ms, which gives 170 steps.
class TimeAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(TimeAlignment, DelaysTheNearerSpeakersToTheFarthest)
{
    Alignment expected{GetParam().delays};
    // Only the listed outputs are flagged. The flag means that a delay was cut, not that it equals
    // 1000: 626.24 cm at -30 °C needs exactly 1000 steps and is not flagged.
    for (const int output : GetParam().limited)
        expected.limited[output] = true;
    // Compares delays and flags together, so an output that should have been left alone fails the
    // case if it receives either.
    EXPECT_EQ(alignByDistance(GetParam().centimetres, GetParam().celsius), expected);
}

// 0.5 m at 343.42 m/s (20 °C) is 1.456 ms, 72.8 steps of 0.02 ms.
const AlignmentCase alignmentCases[] = {
    {"front_pair_rest_untouched", {100.0, 150.0}, 20, {73, 0}, {}},
    {"rounding_to_the_step", {100.0, 100.7}, 20, {1, 0}, {}},
    {"all_equal", {120.0, 120.0, 120.0, 120.0}, 20, {0, 0, 0, 0}, {}},
    {"whole_range_at_20", {0.0, 680.0}, 20, {990, 0}, {}},
    // 680 cm at 313.12 m/s take 21.7 ms.
    {"cold_air_hits_the_20_ms_limit",
     {0.0, 680.0, 0.0, 10.0},
     -30,
     {1000, 0, 1000, 1000},
     {0, 2, 3}},
    // 626.24 cm is exactly 20 ms at -30 °C: not cut.
    {"exactly_20_ms_is_not_limited", {0.0, 626.24}, -30, {1000, 0}, {}},
    {"only_some_outputs",
     {std::nullopt, 200.0, std::nullopt, 80.0},
     35,
     {std::nullopt, 0, std::nullopt, 170},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Cases, TimeAlignment, ::testing::ValuesIn(alignmentCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace quorin::tuning

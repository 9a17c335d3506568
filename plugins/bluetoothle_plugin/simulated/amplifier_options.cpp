/*
 * Turns a text of comma-separated key=value items into an AmplifierOptions. parse() cuts the text
 * with split(), finds each key in the table of setters() and calls that setter, which checks the
 * value before it writes to the options. The first item that fails ends the parse, and its error
 * text is returned instead of the options, so half-filled options never reach the caller. keys()
 * reads the same table, while help() prints a list of its own, so a new key needs an entry in
 * both.
 */
#include "plugins/bluetoothle_plugin/simulated/amplifier_options.h"

#include "plugins/bluetoothle_plugin/simulated/wire_format.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace simulated {
namespace {

// The parameter image frame is the image and five bytes of framing;
// dropping the link after all of it would drop nothing.
constexpr std::uint64_t imageFrameSize = parameterImageSize + 5;

// The parts are views into the text, so the text must outlive them. Empty parts are kept: "a,,b"
// gives "a", "" and "b", and an empty text gives one empty part. The callers rely on this to
// refuse doubled or trailing separators.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // For the last part end is npos, and the huge count that results is cut by substr() to
        // what is left. After a trailing separator start equals the size of the text, which
        // substr() still accepts and answers with an empty part.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// A plain decimal number without sign or blanks, within [low, high].
std::optional<std::uint64_t> number(std::string_view text, std::uint64_t low, std::uint64_t high)
{
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars() stops at the first character that is no digit without calling it an error, so
    // the end has to be compared too: "12x" is refused here. A number too large for 64 bits
    // arrives as an error. Leading zeros pass, so "007" is 7.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// True for an empty text as well, so a caller that needs digits has to check the length itself.
bool isDigits(std::string_view text)
{
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

using Setter = std::function<std::optional<std::string>(AmplifierOptions &, std::string_view)>;

// For example, bad("bands", "40", "36 or 31") gives: bad value '40' for bands (expected 36 or 31).
std::string bad(std::string_view key, std::string_view value, std::string_view expected)
{
    return "bad value '" + std::string(value) + "' for " + std::string(key) + " (expected " +
           std::string(expected) + ")";
}

// One setter per key; each returns an error text or nothing.
const std::map<std::string, Setter, std::less<>> &setters()
{
    // Built on the first call and kept until the program ends, which lets keys() hand out views of
    // the key strings. std::less<> allows a lookup by string_view without building a string first,
    // and the map's order is what makes keys() alphabetical.
    static const std::map<std::string, Setter, std::less<>> table{
        {"name",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             if (value.empty())
                 return bad("name", value, "a non-empty text");
             // The assignment copies the characters, so the options do not depend on the parsed
             // text afterwards.
             options.name = value;
             return std::nullopt;
         }},
        {"id",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             if (value.empty())
                 return bad("id", value, "a non-empty text");
             options.id = value;
             return std::nullopt;
         }},
        {"password",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             // The length is checked on the text because the number alone loses leading zeros:
             // "000123" is accepted and stored as 123, while "123" is refused.
             if (value.size() != 6 || !isDigits(value))
                 return bad("password", value, "exactly six digits");
             // Six digits are at most 999999, so number() cannot come back empty here and the
             // result may be dereferenced unchecked.
             options.password = static_cast<std::uint32_t>(*number(value, 0, 999999));
             return std::nullopt;
         }},
        {"bands",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const auto bands = number(value, 31, 36);
             // The range alone would let 32 to 35 through, so the two permitted counts are tested
             // as well.
             if (!bands || (*bands != 31 && *bands != 36))
                 return bad("bands", value, "36 or 31");
             options.bands = static_cast<int>(*bands);
             return std::nullopt;
         }},
        {"allowances",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const auto parts = split(value, ':');
             // Exactly six parts are required before the loop, which uses the part's index to
             // write into an array of six. "36:36:31" is refused here, and so is a list with a
             // trailing ':', which has a seventh, empty part.
             if (parts.size() != options.allowances.size())
                 return bad("allowances", value, "six numbers 0..36 joined by ':'");
             // Collected aside and assigned only when all six have passed, so a bad fourth number
             // does not leave the first three changed.
             std::array<int, 6> allowances{};
             for (std::size_t pair = 0; pair < parts.size(); ++pair) {
                 const auto allowance = number(parts[pair], 0, 36);
                 if (!allowance)
                     return bad("allowances", value, "six numbers 0..36 joined by ':'");
                 allowances[pair] = static_cast<int>(*allowance);
             }
             options.allowances = allowances;
             return std::nullopt;
         }},
        {"features",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const char *expected = "'none' or mix, bass, link joined by '+'";
             bool mix = false;
             bool bass = false;
             // The value replaces the whole set of features and does not add to the defaults:
             // "features=link" also switches mix and bass off, and "none" skips the loop and
             // leaves all three off.
             bool link = false;
             if (value != "none") {
                 std::set<std::string_view> seen;
                 for (const auto feature : split(value, '+')) {
                     // A feature named twice is refused. So is an empty value, because split()
                     // turns it into one empty part that matches no feature, and "none+mix",
                     // because "none" counts only when it stands alone.
                     if (!seen.insert(feature).second)
                         return bad("features", value, expected);
                     if (feature == "mix")
                         mix = true;
                     else if (feature == "bass")
                         bass = true;
                     else if (feature == "link")
                         link = true;
                     else
                         return bad("features", value, expected);
                 }
             }
             options.mixEnabled = mix;
             options.bassEnabled = bass;
             options.linkEnabled = link;
             return std::nullopt;
         }},
        {"model",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             // Only the upper length is checked, so an empty model is accepted.
             if (value.size() > 10)
                 return bad("model", value, "at most 10 characters");
             options.model = value;
             return std::nullopt;
         }},
        {"firmware",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             if (value.size() > 16)
                 return bad("firmware", value, "at most 16 characters");
             options.firmware = value;
             return std::nullopt;
         }},
        {"activation",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const char *expected = "a valid date YYYY-MM-DD";
             const auto parts = split(value, '-');
             // The widths are checked on the text because number() would also take "2024-1-5",
             // where month and day have a single digit.
             if (parts.size() != 3 || parts[0].size() != 4 || parts[1].size() != 2 ||
                 parts[2].size() != 2)
                 return bad("activation", value, expected);
             const auto year = number(parts[0], 1, 9999);
             const auto month = number(parts[1], 1, 12);
             const auto day = number(parts[2], 1, 31);
             if (!year || !month || !day)
                 return bad("activation", value, expected);
             const std::chrono::year_month_day date{
                 std::chrono::year(static_cast<int>(*year)),
                 std::chrono::month(static_cast<unsigned>(*month)),
                 std::chrono::day(static_cast<unsigned>(*day))};
             // The ranges above allow 31 days in every month. ok() knows the calendar: 2023-02-29
             // passes the ranges and fails here, while 2024-02-29 is accepted because 2024 is a
             // leap year.
             if (!date.ok())
                 return bad("activation", value, expected);
             options.activationYear = static_cast<int>(*year);
             options.activationMonth = static_cast<int>(*month);
             options.activationDay = static_cast<int>(*day);
             return std::nullopt;
         }},
        {"state",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             if (value.empty())
                 return bad("state", value, "a file path");
             options.statePath = value;
             return std::nullopt;
         }},
        {"drop-ack",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const auto slice = number(value, 0, 7);
             if (!slice)
                 return bad("drop-ack", value, "a slice 0..7");
             options.dropAck = static_cast<int>(*slice);
             return std::nullopt;
         }},
        {"corrupt",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             // Frames are counted from 1, so 0 is refused. There is no upper limit beyond what 64
             // bits can hold.
             const auto frame = number(value, 1, UINT64_MAX);
             if (!frame)
                 return bad("corrupt", value, "a frame number from 1");
             options.corruptFrame = *frame;
             return std::nullopt;
         }},
        {"drop-link-after",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const auto bytes = number(value, 0, imageFrameSize - 1);
             if (!bytes)
                 return bad("drop-link-after", value,
                            "a byte count 0.." + std::to_string(imageFrameSize - 1));
             options.dropLinkAfter = static_cast<std::size_t>(*bytes);
             return std::nullopt;
         }},
        {"latency",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             // The upper limit also ensures that the cast to int below loses nothing; the other
             // millisecond keys work the same way. 0 is allowed and adds no delay.
             const auto latency = number(value, 0, 10000);
             if (!latency)
                 return bad("latency", value, "milliseconds 0..10000");
             options.latencyMilliseconds = static_cast<int>(*latency);
             return std::nullopt;
         }},
        {"indication",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const auto size = number(value, 20, 512);
             if (!size)
                 return bad("indication", value, "a size 20..512");
             options.indicationSize = static_cast<std::size_t>(*size);
             return std::nullopt;
         }},
        {"adapter-off-for",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             // 0 leaves the adapter on from the start, since the backend begins an off period only
             // for a value above 0.
             const auto off = number(value, 0, 600000);
             if (!off)
                 return bad("adapter-off-for", value, "milliseconds 0..600000");
             options.adapterOffMilliseconds = static_cast<int>(*off);
             return std::nullopt;
         }},
        {"reachable",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             // The match is exact, so "Yes", "true" and an empty value are refused. After this
             // test a single comparison is enough to set the flag.
             if (value != "yes" && value != "no")
                 return bad("reachable", value, "yes or no");
             options.reachable = value == "yes";
             return std::nullopt;
         }},
        {"check-delay",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const auto delay = number(value, 0, 60000);
             if (!delay)
                 return bad("check-delay", value, "milliseconds 0..60000");
             options.checkDelayMilliseconds = static_cast<int>(*delay);
             return std::nullopt;
         }},
        {"interval",
         [](AmplifierOptions &options, std::string_view value) -> std::optional<std::string> {
             const auto interval = number(value, 0, 1000);
             if (!interval)
                 return bad("interval", value, "milliseconds 0..1000");
             options.indicationIntervalMilliseconds = static_cast<int>(*interval);
             return std::nullopt;
         }},
    };
    return table;
}

} // namespace

// The views point at the keys of the static table, so they stay valid after the call.
std::vector<std::string_view> AmplifierOptions::keys()
{
    std::vector<std::string_view> names;
    for (const auto &entry : setters())
        names.push_back(entry.first);
    return names;
}

std::string AmplifierOptions::help(int indent)
{
    // Shown in this order, which is chosen by hand and is not the alphabetical order of keys().
    // Nothing ties these lines to the setters, so a changed range or default must be carried over
    // here too.
    static constexpr std::pair<const char *, const char *> lines[] = {
        {"name=TEXT", "the advertised name (Norvane DSP)"},
        {"id=TEXT", "the device id (SIM-00:11:22:33:44:55)"},
        {"password=NNNNNN", "ask for this connection password (default: none)"},
        {"bands=36|31", "equalizer bands per output"},
        {"allowances=a:b:c:d:e:f", "usable bands per stereo pair, 0..36 each"},
        {"features=mix+bass+link", "editable routing, bass management, linked pairs; none"},
        {"model=TEXT", "the model, at most 10 characters (NV-DSP12)"},
        {"firmware=TEXT", "the firmware version, at most 16 characters (V1.0.0)"},
        {"activation=YYYY-MM-DD", "the activation date (2024-01-15)"},
        {"state=PATH", "a preset file that keeps the stored modes and globals"},
        {"interval=MS", "at least this long from one indication to the next, 0..1000"},
        {"latency=MS", "the delay of every event of the link, 0..10000"},
        {"adapter-off-for=MS", "Bluetooth is off for this long after start, 0..600000"},
        {"check-delay=MS", "how long the adapter check takes, 0..60000"},
        {"reachable=yes|no", "no: the amplifier is out of reach, scans find nothing"},
        {"indication=N", "bytes per indication, 20..512 (20)"},
        {"drop-ack=N", "leave the acknowledgement of import slice N (0..7) out once"},
        {"corrupt=N", "corrupt the N-th frame the amplifier sends"},
        {"drop-link-after=BYTES", "drop the link after this many bytes of the image"},
    };
    // The indent must not be negative: the cast would turn it into an enormous length.
    const std::string margin(static_cast<std::size_t>(indent), ' ');
    std::string text;
    for (const auto &[key, meaning] : lines) {
        std::string line = margin + key;
        // Pads the key to a column 24 characters after the margin, with at least two blanks before
        // the meaning. With an indent of 2, "bands=36|31" ends at 13 and is filled up to 26. The
        // longest keys here have 22 characters and just fit; a longer one would push its own
        // meaning to the right.
        line.resize(std::max(line.size() + 2, margin.size() + 24), ' ');
        text += line + meaning + '\n';
    }
    return text;
}

std::variant<AmplifierOptions, std::string> AmplifierOptions::parse(std::string_view text)
{
    return parse(text, AmplifierOptions());
}

std::variant<AmplifierOptions, std::string> AmplifierOptions::parse(std::string_view text,
                                                                    AmplifierOptions defaults)
{
    // The setters work on this copy in the order of the text, so keys that are not mentioned keep
    // their value from the defaults.
    AmplifierOptions options = std::move(defaults);
    // Needed before the loop, because split() would return one empty item, which is refused as not
    // being key=value. A trailing comma fails for that same reason.
    if (text.empty())
        return options;
    std::set<std::string_view> seen;
    for (const auto item : split(text, ',')) {
        // Only the first '=' separates, so "state=a=b" gives the value "a=b". A comma cannot be
        // part of a value, since the text has already been cut at every comma.
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            return "option '" + std::string(item) + "' is not key=value";
        const std::string_view key = item.substr(0, equals);
        const auto setter = setters().find(key);
        if (setter == setters().end())
            return "unknown option key '" + std::string(key) + "'";
        // A repeated key is an error, so a later value does not silently win over an earlier one.
        // Only keys of this text count; overriding a value from the defaults is normal. The set
        // holds views into the text, which last for the whole call.
        if (!seen.insert(key).second)
            return "option key '" + std::string(key) + "' given twice";
        if (auto error = setter->second(options, item.substr(equals + 1)))
            return *error;
    }
    return options;
}

} // namespace simulated

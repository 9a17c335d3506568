/*
 * Gives the simulated amplifier's tests their two ways of looking at it: through the bytes it
 * sends and through the state it ends in. Indications pile up in the harness as pieces, are joined
 * into one stream when taken, and are cut into frames by the app's own parser. State goes the
 * other way: the amplifier's parameter image is decoded into a store, which is compared field by
 * field with an expected store until the first mismatch. Expected stores come from the
 * process-wide store, which has to be reset first because it outlives a single test.
 */
#include "amplifier_test_support.h"

#include "tests/unit/core_test_support.h"

#include "quorin/core/protocol/message/init_message.h"
#include "quorin/core/protocol/message2/load_message.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <variant>

namespace simulated::testing {

AmplifierOptions options(std::string_view text)
{
    // The parser returns either options or an error text. An error is recorded as a non-fatal
    // failure and default options are returned, so a harness can still be built and the test goes
    // on, already marked as failed.
    auto parsed = AmplifierOptions::parse(text);
    if (const auto *error = std::get_if<std::string>(&parsed)) {
        ADD_FAILURE() << "options '" << text << "': " << *error;
        return {};
    }
    return std::get<AmplifierOptions>(parsed);
}

std::vector<Reply> decodeReplies(const quorin::Bytes &stream)
{
    std::vector<Reply> replies;
    std::size_t position = 0;
    // Each round parses from the first unread byte, so a refused frame does not stop the frames
    // behind it from being decoded.
    while (position < stream.size()) {
        const quorin::ByteView rest = quorin::ByteView(stream).subspan(position);
        quorin::Decoded decoded = quorin::parseFrom(rest);
        // The stream is complete when it gets here, so no later bytes can finish this frame. The
        // remainder is kept as one last reply, which lets a test check how far a cut-off transfer
        // got.
        if (decoded.incomplete) {
            replies.push_back({"incomplete", quorin::Bytes(rest.begin(), rest.end())});
            break;
        }
        // A parser result that consumed nothing still moves on by one byte, since otherwise the
        // loop would parse the same position forever.
        const std::size_t consumed = decoded.consumed == 0 ? 1 : decoded.consumed;
        replies.push_back(
            {decoded.message ? decoded.message->name() : "",
             quorin::Bytes(rest.begin(), rest.begin() + static_cast<long>(consumed))});
        position += consumed;
    }
    return replies;
}

std::vector<std::string> names(const std::vector<Reply> &replies)
{
    std::vector<std::string> result;
    for (const auto &reply : replies)
        result.push_back(reply.name);
    return result;
}

// Both callbacks capture this, so a harness must stay where it was built: a copy's amplifier would
// still report to the original. An error in the options text shows up as a test failure, not as an
// exception.
AmplifierHarness::AmplifierHarness(const std::string &optionsText)
    : amplifier(options(optionsText))
{
    amplifier.onIndicate = [this](std::vector<std::uint8_t> piece) {
        indications.push_back(std::move(piece));
    };
    amplifier.onDropLink = [this] { ++drops; };
}

// The link has to be up before the init command is written. The time is a constant, so every run
// sends the same bytes. Clearing the indications hides the replies from later checks, but the
// amplifier has still sent them, and they count for faults that are numbered by frame.
void AmplifierHarness::login()
{
    amplifier.connected();
    send(quorin::InitMessage(quorin::LocalDateTime{2024, 3, 5, 14, 7, 9}));
    indications.clear();
}

std::vector<Reply> AmplifierHarness::takeReplies()
{
    return decodeReplies(takeStream());
}

// Joining the pieces in order of arrival makes frames whole again that were split over several
// indications. The list is emptied, so the next take returns only what was sent after this one.
quorin::Bytes AmplifierHarness::takeStream()
{
    quorin::Bytes stream;
    for (const auto &piece : indications)
        stream.insert(stream.end(), piece.begin(), piece.end());
    indications.clear();
    return stream;
}

// Wraps the overload that reports success. If the image does not decode, the failure is recorded
// with the reason and the view is returned as far as it was filled, so a comparison that follows
// may fail as well.
quorin::DataCenter appView(const Amplifier &amplifier)
{
    quorin::DataCenter view;
    std::string reason;
    EXPECT_TRUE(appView(amplifier, view, &reason)) << reason;
    return view;
}

namespace {

template<typename Left, typename Right>
void compare(std::ostringstream &out, const std::string &what, const Left &left, const Right &right)
{
    // An empty stream means no difference has been found yet. Once one is written, later calls add
    // nothing, so the callers need no early exit and the text holds one difference only.
    if (out.tellp() == 0 && !(left == right))
        out << what << ": expected " << left << ", got " << right;
}

// Goes output by output, and band by band within each output, before the bass values. The label
// grows on the way: "mode 2", output 4 and band 7 give "mode 2 output 4 band 7 gain: expected 300,
// got 275".
void compareMode(std::ostringstream &out, const std::string &name, const quorin::ModeModel &left,
                 const quorin::ModeModel &right)
{
    for (int c = 0; c < quorin::channelCount; ++c) {
        const std::string at = name + " output " + std::to_string(c) + " ";
        compare(out, at + "volume", left.volumes[c], right.volumes[c]);
        compare(out, at + "delay", left.delays[c], right.delays[c]);
        compare(out, at + "phase", left.phases[c], right.phases[c]);
        const auto &l = left.crossOvers[c];
        const auto &r = right.crossOvers[c];
        compare(out, at + "high-pass", l.highFrequency, r.highFrequency);
        compare(out, at + "high slope", l.highSlope, r.highSlope);
        compare(out, at + "low-pass", l.lowFrequency, r.lowFrequency);
        compare(out, at + "low slope", l.lowSlope, r.lowSlope);
        for (int b = 0; b < quorin::bandCount; ++b) {
            const std::string band = at + "band " + std::to_string(b) + " ";
            compare(out, band + "active", left.equalizers[c][b].active,
                    right.equalizers[c][b].active);
            compare(out, band + "gain", left.equalizers[c][b].gain, right.equalizers[c][b].gain);
            compare(out, band + "frequency", left.equalizers[c][b].frequency,
                    right.equalizers[c][b].frequency);
            compare(out, band + "Q", left.equalizers[c][b].qValue, right.equalizers[c][b].qValue);
        }
    }
    for (std::size_t i = 0; i < left.bass.size(); ++i)
        compare(out, name + " bass " + std::to_string(i), left.bass[i], right.bass[i]);
}

// The bounds come from the left table, row by row, so the right one must have at least the same
// shape. A mismatch is named by its cell, as in "high-level mix[9][2]".
template<typename Table>
void compareTable(std::ostringstream &out, const std::string &name, const Table &left,
                  const Table &right)
{
    for (std::size_t row = 0; row < left.size(); ++row) {
        for (std::size_t column = 0; column < left[row].size(); ++column)
            compare(out, name + "[" + std::to_string(row) + "][" + std::to_string(column) + "]",
                    left[row][column], right[row][column]);
    }
}

// Looks at the phase alone; a difference in anything else an input holds is not reported.
template<typename Inputs>
void comparePhases(std::ostringstream &out, const std::string &name, const Inputs &left,
                   const Inputs &right)
{
    for (std::size_t i = 0; i < left.size(); ++i)
        compare(out, name + " phase of input " + std::to_string(i), left[i].phase, right[i].phase);
}

} // namespace

// The order of the calls decides what is reported. The working mode comes first, so an edit that
// is wrong both there and in a stored mode is shown as a working mode difference.
std::string firstDifference(const quorin::DataCenter &expected, const quorin::DataCenter &actual)
{
    std::ostringstream out;
    compareMode(out, "working mode", expected.activeMode, actual.activeMode);
    for (int mode = 0; mode < quorin::modeCount; ++mode)
        compareMode(out, "mode " + std::to_string(mode), expected.modes[mode], actual.modes[mode]);
    compare(out, "selected mode", expected.effect, actual.effect);
    compare(out, "mode mask", expected.modeMask, actual.modeMask);
    compare(out, "source", expected.source, actual.source);
    compare(out, "master volume", expected.masterVolume, actual.masterVolume);
    for (std::size_t i = 0; i < 3; ++i) {
        compare(out, "combiner " + std::to_string(i), expected.combiners[i], actual.combiners[i]);
        compare(out, "frequency mix " + std::to_string(i), expected.frequencyMixs[i],
                actual.frequencyMixs[i]);
    }
    compare(out, "stereo/mono", expected.stereoMono, actual.stereoMono);
    for (std::size_t c = 0; c < expected.mutes.size(); ++c)
        compare(out, "mute " + std::to_string(c), expected.mutes[c], actual.mutes[c]);
    compareTable(out, "high-level mix", expected.highMixValues, actual.highMixValues);
    compareTable(out, "low-level mix", expected.lowMixValues, actual.lowMixValues);
    compareTable(out, "digital mix", expected.digitMixValues, actual.digitMixValues);
    comparePhases(out, "high-level", expected.highMixInputs, actual.highMixInputs);
    comparePhases(out, "low-level", expected.lowMixInputs, actual.lowMixInputs);
    comparePhases(out, "digital", expected.digitMixInputs, actual.digitMixInputs);
    for (std::size_t g = 0; g < expected.noises.size(); ++g) {
        const std::string gate = "gate " + std::to_string(g) + " ";
        compare(out, gate + "on", expected.noises[g].isOn, actual.noises[g].isOn);
        compare(out, gate + "threshold", expected.noises[g].value, actual.noises[g].value);
        compare(out, gate + "time", expected.noises[g].time, actual.noises[g].time);
    }
    compare(out, "noise slave", expected.noiseSlave, actual.noiseSlave);
    return out.str();
}

// The shared filler sets the fields, and the two lines after it adjust its result, so they have to
// follow it. For a seed of zero or more the mask lies between 1 and 63 and is never empty: seed 11
// gives 12, seed 63 gives 1.
void fillDistinct(quorin::DataCenter &store, int seed)
{
    quorin::testing::fillDistinct(store, seed, quorin::testing::DecibelSteps::hundredths);
    store.modeMask = 1 + seed % 63;
    // The working mode is made equal to the stored mode that effect selects, as it is right after
    // a mode is loaded. The value of effect must therefore be a valid mode index.
    store.activeMode = store.modes[static_cast<std::size_t>(store.effect)];
}

quorin::DataCenter atQuarterDb(quorin::DataCenter store)
{
    // Rounds to the nearest multiple of 25: -313 / 25 is -12.52, which becomes -13 and then -325,
    // while 312 gives 12.48, 12 and 300. Whole hundredths never fall exactly halfway, because 25
    // is odd.
    const auto quarter = [](std::int64_t hundredths) {
        return std::lround(static_cast<double>(hundredths) / 25.0) * 25;
    };
    // The working mode is a separate copy and needs the same rounding as the six stored ones. The
    // store came in by value, so the caller's store keeps its finer values.
    for (auto *mode : {&store.activeMode, &store.modes[0], &store.modes[1], &store.modes[2],
                       &store.modes[3], &store.modes[4], &store.modes[5]}) {
        for (auto &volume : mode->volumes)
            volume = quarter(volume);
        for (auto &bands : mode->equalizers) {
            for (auto &band : bands)
                band.gain = quarter(band.gain);
        }
    }
    return store;
}

// The instance is assigned to, not replaced, so references taken earlier stay valid and see the
// defaults. The app's messages read their values from this same instance, which is why tests edit
// it through the returned reference.
quorin::DataCenter &freshAppStore()
{
    quorin::DataCenter &store = quorin::DataCenter::instance();
    store = quorin::DataCenter();
    quorin::Selection::instance().reset();
    return store;
}

} // namespace simulated::testing

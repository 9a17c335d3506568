/*
 * Gives the unit tests their common ground: a hex parser, a recorder of bus events, a fixture, and
 * helpers that fill and compare stores. The store, the selection, the message buffer and the bus
 * belong to the process, so they carry state from one test to the next. The fixture constructor
 * puts the first three back to a start state and installs a new recording transport. A test then
 * feeds bytes or publishes topics and reads the store, the log lines, the sent frames or the
 * recorded events.
 */
#include "core_test_support.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace quorin::testing {

namespace bus = broadcast_receiver;

// Skips whatever is not a hex digit and pairs the rest, so "ee 07" and "ee07" both give 0xEE,
// 0x07. Blanks do not separate bytes: "e e" is the single byte 0xEE. Empty text gives no bytes,
// and an odd digit count throws.
Bytes hex(const std::string &text)
{
    std::string digits;
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits),
                 [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    if (digits.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits: " + text);
    Bytes bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

TopicRecorder::TopicRecorder()
    : _events(std::make_shared<std::vector<std::pair<std::string, int>>>())
{
    for (const char *topic : {bus::topicConnection, bus::topicAuthenticate, bus::topicInitStarted,
                              bus::topicInitFinished, bus::topicImport, bus::topicDataUpdated}) {
        // The bus handler holds the records weakly. Once no recorder owns them, lock() returns
        // null and a handler left over from an earlier test does nothing. The topic is captured as
        // a bare pointer, so its text must last as long as the handler.
        std::weak_ptr<std::vector<std::pair<std::string, int>>> events = _events;
        bus::BroadcastReceiver::instance().subscribe<int>(topic, [events, topic](int value) {
            if (auto alive = events.lock())
                alive->emplace_back(topic, value);
        });
    }
}

std::vector<int> TopicRecorder::values(const std::string &topic) const
{
    std::vector<int> result;
    for (const auto &[name, value] : *_events) {
        if (name == topic)
            result.push_back(value);
    }
    return result;
}

CoreTest::CoreTest()
    : store(DataCenter::instance())
    , logSink([this](std::string_view line) { logLines.emplace_back(line); })
{
    // `store` is a reference to the process-wide object, so this assigns fresh values into that
    // object rather than rebinding the member.
    store = DataCenter();
    Selection::instance().reset();
    MessageCenter::clearBuffer();
    Device::instance(); // subscribes to "lumen-topic-connection"
    link = std::make_unique<RecordingCommunicator>();
}

CoreTest::~CoreTest() = default;

bool CoreTest::logged(const std::string &text) const
{
    // Matches whole lines; loggedCount() is the one that matches beginnings.
    return std::find(logLines.begin(), logLines.end(), text) != logLines.end();
}

std::size_t CoreTest::loggedCount(const std::string &prefix) const
{
    return static_cast<std::size_t>(
        std::count_if(logLines.begin(), logLines.end(),
                      [&prefix](const std::string &line) { return line.rfind(prefix, 0) == 0; }));
}

// One counter, started at `seed`, runs through the fields in order, so equal seeds give equal
// stores. A field added in the middle shifts the values of those after it. The seed must not be
// negative, since remainders would then leave the ranges. activeMode and effect stay untouched.
void fillDistinct(DataCenter &store, int seed, DecibelSteps steps)
{
    int counter = seed;
    const auto next = [&counter](int modulo) { return counter++ % modulo; };
    // Hundredths of a dB within -20..+20 dB (volumes) and -30..+10 dB (gains).
    const auto decibels = [&next, steps](int low, int high) -> std::int64_t {
        // For volumes next(161) gives 0..160; less 80 and times 25 that is -2000..2000, both ends
        // included.
        if (steps == DecibelSteps::quarter)
            return (next((high - low) / 25 + 1) + low / 25) * 25;
        // For volumes next(571) - 285 gives -285..285, so -1995..1995 after the multiplication.
        // Only every 25th multiple of 7 is also a multiple of 25.
        return (next((high - low) / 7) + low / 7) * 7;
    };
    for (auto &mode : store.modes) {
        for (int c = 0; c < channelCount; ++c) {
            mode.volumes[c] = decibels(-2000, 2000);
            mode.delays[c] = next(1001);
            mode.phases[c] = next(2);
            // Braced lists are evaluated left to right, which fixes the order of the next() calls.
            mode.crossOvers[c] = {20 + next(500), crossOverSlopes[next(5)], 1000 + next(19000),
                                  crossOverSlopes[next(5)]};
            for (auto &band : mode.equalizers[c]) {
                band.active = next(2);
                band.gain = decibels(-3000, 1000);
                band.frequency = 20 + next(19980);
                band.qValue = 1 + next(100);
            }
        }
        mode.bass = {next(2), next(4), next(101), next(101)};
    }
    store.source = next(8);
    store.masterVolume = next(36) - 30;
    store.combiners = {next(100) - 50, next(100) - 50, next(100) - 50};
    store.stereoMono = next(2);
    for (auto &row : store.highMixValues)
        std::generate(row.begin(), row.end(), [&] { return next(101); });
    for (auto &row : store.lowMixValues)
        std::generate(row.begin(), row.end(), [&] { return next(101); });
    for (auto &row : store.digitMixValues)
        std::generate(row.begin(), row.end(), [&] { return next(101); });
    for (auto &input : store.highMixInputs)
        input.phase = next(2);
    for (auto &input : store.lowMixInputs)
        input.phase = next(2);
    for (auto &input : store.digitMixInputs)
        input.phase = next(2);
    for (auto &gate : store.noises)
        gate = {next(2), -90 + next(41), 1 + next(20)};
    store.noiseSlave = next(2) == 1;
    store.modeMask = next(64);
}

// Compares the stored modes, not activeMode, so an edit that was never saved to a mode goes
// unnoticed here.
void expectSameParameters(const DataCenter &actual, const DataCenter &expected)
{
    EXPECT_EQ(actual.modes, expected.modes);
    EXPECT_EQ(actual.source, expected.source);
    EXPECT_EQ(actual.masterVolume, expected.masterVolume);
    EXPECT_EQ(actual.combiners, expected.combiners);
    EXPECT_EQ(actual.stereoMono, expected.stereoMono);
    EXPECT_EQ(actual.highMixValues, expected.highMixValues);
    EXPECT_EQ(actual.highMixInputs, expected.highMixInputs);
    EXPECT_EQ(actual.lowMixValues, expected.lowMixValues);
    EXPECT_EQ(actual.lowMixInputs, expected.lowMixInputs);
    EXPECT_EQ(actual.digitMixValues, expected.digitMixValues);
    EXPECT_EQ(actual.digitMixInputs, expected.digitMixInputs);
    EXPECT_EQ(actual.noises, expected.noises);
    EXPECT_EQ(actual.noiseSlave, expected.noiseSlave);
    EXPECT_EQ(actual.modeMask, expected.modeMask);
}

} // namespace quorin::testing

#pragma once

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/core/models/device.h"
#include "quorin/core/protocol/message_center.h"
#include "quorin/core/store/data_center.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quorin::testing {

// Parses "ee 07 01 fd fd" (blanks optional) into bytes.
Bytes hex(const std::string &text);

// A transport that keeps every frame handed to it.
class RecordingCommunicator : public Communicator {
public:
    RecordingCommunicator() { setInstance(this); }
    bool sendData(const Bytes &bytes) override
    {
        frames.push_back(bytes);
        return true;
    }
    std::vector<Bytes> frames;
};

// Records what is published on the topics of the module, in order. The
// records outlive the fixture, since the bus keeps its handlers for the
// whole process.
class TopicRecorder {
public:
    TopicRecorder();
    std::vector<std::pair<std::string, int>> events() const { return *_events; }
    std::vector<int> values(const std::string &topic) const;
    void clear() { _events->clear(); }

private:
    std::shared_ptr<std::vector<std::pair<std::string, int>>> _events;
};

// A clean store, an empty receive buffer, a recording transport, a topic
// recorder and captured log lines for every test.
class CoreTest : public ::testing::Test {
protected:
    CoreTest();
    ~CoreTest() override;

    bool logged(const std::string &text) const;
    std::size_t loggedCount(const std::string &prefix) const;
    void receive(const Bytes &bytes) { MessageCenter::onReceive(bytes); }

    DataCenter &store;
    std::vector<std::string> logLines;
    engine::ScopedLogSink logSink;
    std::unique_ptr<RecordingCommunicator> link;
    TopicRecorder topics;
};

// How finely fillDistinct spreads volumes and gains: whole quarter dB
// (what the parameter image carries exactly) or steps of 0.07 dB (most
// values between quarter dB, to show rounding).
enum class DecibelSteps { quarter, hundredths };

// Fills every field that preset files and import slices carry with distinct
// in-range values, derived from `seed`.
void fillDistinct(DataCenter &store, int seed, DecibelSteps steps = DecibelSteps::quarter);

// Expects `actual` to hold `expected` in every field that the parameter
// image, the import slices and the preset file all carry.
void expectSameParameters(const DataCenter &actual, const DataCenter &expected);

namespace {

// Test names and failure messages show a table case by its name rather than
// as raw bytes.
template<typename Case>
requires requires(const Case &c)
{
    std::string(c.name);
}
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

} // namespace

} // namespace quorin::testing

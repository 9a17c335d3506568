#pragma once

#include "plugins/bluetoothle_plugin/simulated/amplifier.h"
#include "quorin/core/protocol/message_center.h"
#include "quorin/core/store/data_center.h"
#include "tests/simulated/app_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace simulated::testing {

simulated::AmplifierOptions options(std::string_view text);

// A frame the amplifier sent, as the app's decoders see it: `name` is the
// class the app decoded it into, empty when the app refused the frame.
struct Reply {
    std::string name;
    quorin::Bytes frame;
};

// Splits a byte stream from the amplifier into frames with the app's own
// decoders.
std::vector<Reply> decodeReplies(const quorin::Bytes &stream);
std::vector<std::string> names(const std::vector<Reply> &replies);

// An amplifier with its indications and link drops recorded.
class AmplifierHarness {
public:
    explicit AmplifierHarness(const std::string &optionsText = "");

    // Connects and sends the app's init command; forgets what came back.
    void login();
    void send(const quorin::Message &message) { amplifier.write(message.data()); }
    // Decodes and forgets everything indicated so far.
    std::vector<Reply> takeReplies();
    quorin::Bytes takeStream();

    Amplifier amplifier;
    std::vector<quorin::Bytes> indications;
    int drops = 0;
};

// The amplifier's state in the app's units: the modes and globals its
// parameter image decodes to with the app's decoder, and its working mode.
quorin::DataCenter appView(const Amplifier &amplifier);

// Empty when the stored modes, working mode, selected mode, mode mask and
// globals (except device facts) agree; otherwise the first difference.
std::string firstDifference(const quorin::DataCenter &expected, const quorin::DataCenter &actual);

// A store whose every field differs from the defaults and from its
// neighbours; volumes and gains are not all whole quarter dB.
void fillDistinct(quorin::DataCenter &store, int seed);
// The store as the amplifier holds it: volumes and gains rounded to the
// nearest quarter dB.
quorin::DataCenter atQuarterDb(quorin::DataCenter store);

// The process-wide store of the app, reset to its defaults.
quorin::DataCenter &freshAppStore();

} // namespace simulated::testing

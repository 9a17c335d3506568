#include "quorin/core/protocol/message2/load_message.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/parameter_layout.h"

namespace quorin {
namespace {

constexpr std::size_t modeBlockOffsets[modeCount] = {52, 1965, 3878, 5791, 7704, 9617};
constexpr std::size_t globalsOffset = 11530;
constexpr std::int64_t quarterDb = 25;

void readModeBlock(ByteReader &in, ModeModel &mode)
{
    in.byte(); // mode number: blocks are stored by position
    for (auto &volume : mode.volumes)
        volume = in.signedByte() * quarterDb;
    for (auto &delay : mode.delays)
        delay = in.word();
    for (auto &phase : mode.phases)
        phase = in.byte();
    readBandMasks(in, mode);
    readCrossOvers(in, mode);
    for (auto &bands : mode.equalizers) {
        for (auto &band : bands)
            band.gain = in.signedByte() * quarterDb;
    }
    for (auto &bands : mode.equalizers) {
        for (auto &band : bands)
            band.qValue = in.byte();
    }
    for (auto &bands : mode.equalizers) {
        for (auto &band : bands)
            band.frequency = in.word();
    }
    for (auto &entry : mode.bass)
        entry = in.byte();
}

} // namespace

bool decodeParameterImage(ByteView image, DataCenter &store, std::string *reason)
{
    if (image.size() < parameterImageSize) {
        if (reason != nullptr) {
            *reason = "parameter image has " + std::to_string(image.size()) + " bytes, expected " +
                      std::to_string(parameterImageSize);
        }
        return false;
    }
    DataCenter next = store;
    ByteReader in(image);
    in.seek(2);
    const std::uint16_t features = in.word();
    next.mixEnabled = (features & 0x01) != 0;
    next.bassEnabled = (features & 0x02) != 0;
    next.linkEnabled = (features & 0x04) != 0;
    in.word();
    LocalDateTime activation;
    activation.year = in.word();
    activation.month = in.byte();
    activation.day = in.byte();
    activation.hour = in.byte();
    activation.minute = in.byte();
    activation.second = in.byte();
    if (activation.year > 0)
        next.activationDate = activation;
    in.seek(21);
    for (auto &mute : next.mutes)
        mute = in.byte();
    for (auto &test : next.tests)
        test = in.byte();
    next.eqTotal = in.byte();
    for (auto &valid : next.eqValidNumbers)
        valid = in.byte();

    for (int block = 0; block < modeCount; ++block) {
        in.seek(modeBlockOffsets[block]);
        readModeBlock(in, next.modes[block]);
    }

    in.seek(globalsOffset);
    readGlobalSettings(in, next, MixBytes::EmptyMarker);
    for (auto &entry : next.frequencyMixs)
        entry = in.signedByte();
    next.modeMask = in.byte();

    int current = in.byte();
    if (!isMode(current)) {
        engine::log("LoadMessage: current mode " + std::to_string(current) +
                    " out of range, selecting mode 0");
        current = 0;
    }
    next.selectMode(current);
    store = std::move(next);
    return true;
}

void LoadMessage::receive()
{
    engine::log("LoadMessage receive()");
    std::string reason;
    if (!decodeParameterImage(payload(), DataCenter::instance(), &reason)) {
        engine::log("LoadMessage: " + reason + "; store unchanged");
        return;
    }
    auto &bus = broadcast_receiver::BroadcastReceiver::instance();
    bus.publish<int>(broadcast_receiver::topicConnection, 3);
    bus.publish<int>(broadcast_receiver::topicDataUpdated, 0);
}

} // namespace quorin

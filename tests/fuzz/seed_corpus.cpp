// Writes the seed inputs of the fuzz targets: valid frames and preset files
// that the fuzzers mutate. Usage: norvane_fuzz_seeds CORPUS_FOLDER
// (the folder that holds message_center/ and config/).

#include "engine/message_codec.h"
#include "quorin/config.h"
#include "quorin/data_center.h"
#include "quorin/message/authenticate_message.h"
#include "quorin/message2/import_message.h"
#include "quorin/message2/load_message.h"
#include "tests/unit/frame_builder.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

using quorin::Bytes;

void write(const std::filesystem::path &path, const Bytes &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

using quorin::testing::longFrame;

Bytes withSeed(std::uint8_t seed, Bytes stream)
{
    stream.insert(stream.begin(), seed);
    return stream;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: norvane_fuzz_seeds CORPUS_FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto frames = root / "message_center";
    write(frames / "reply", withSeed(1, {0xEF, 0xF6, 0x03, 0x00, 0x00, 0x00, 0x00}));
    Bytes identity{0xEF, 0x09, 0x40};
    for (int i = 0; i < 64; ++i)
        identity.push_back(static_cast<std::uint8_t>(i < 3 ? 0 : 'A' + i % 26));
    identity.push_back(quorin::Message::checksum(quorin::ByteView(identity).subspan(3)));
    write(frames / "identity", withSeed(7, identity));
    write(frames / "ack", withSeed(3, longFrame({0x01, 0x00})));

    Bytes image(quorin::parameterImageSize, 0);
    image[45] = 36;
    for (int pair = 0; pair < 6; ++pair)
        image[46 + pair] = 36;
    Bytes load = longFrame(image);
    Bytes mixed = {0x55, 0xEF, 0x42, 0x01, 0x05, 0x05};
    mixed.insert(mixed.end(), identity.begin(), identity.end());
    write(frames / "mixed", withSeed(5, mixed));
    load.insert(load.end(), {0xEF, 0xF6, 0x03, 0x02, 0x00, 0x00, 0x02});
    write(frames / "image_then_reply", withSeed(20, load));

    const auto codec = root / "codec";
    write(codec / "scan_result",
          engine::codec::encode(engine::Map{{"type", "ScanResult"},
                                            {"name", "DSP"},
                                            {"deviceId", "C0:FF:EE:00:00:01"},
                                            {"manufacturerData", engine::Bytes{0x4E, 0x56}},
                                            {"rssi", -45}}));
    write(codec / "value_event",
          engine::codec::encode(engine::Map{
              {"deviceId", "X"},
              {"characteristicValue",
               engine::Map{{"characteristic", "0000ae02-0000-1000-8000-00805f9b34fb"},
                           {"value", engine::List{engine::Value(0xEF), engine::Value(2.5),
                                                  engine::Value(true), engine::Value()}}}}}));
    write(codec / "method_call",
          engine::codec::encodeMethodCall("connect", engine::Map{{"deviceId", "X"}}));

    const auto presets = root / "config";
    auto &store = quorin::DataCenter::instance();
    write(presets / "default.tuner", quorin::Config::encode(store));
    for (int mode = 0; mode < quorin::modeCount; ++mode) {
        store.modes[mode].volumes[mode] = -250 * mode;
        store.modes[mode].equalizers[mode][mode] = {1, 300, 1000 + mode, 25};
        store.modes[mode].crossOvers[mode] = {80, -12, 8000, -24};
    }
    store.highMixInputs[2].phase = 1;
    store.noises[1].isOn = 1;
    store.noiseSlave = true;
    store.modeMask = 0x3F;
    write(presets / "edited.tuner", quorin::Config::encode(store));
    return 0;
}

// Parameter images (11745 bytes each) fed to the message center in 20-byte
// notifications, 1, 10 and 100 images back to back with short frames mixed
// in. The time per image must stay flat as the stream grows: buffer handling
// that copies or rescans the whole buffer per notification would show here
// as a cost that rises with the number of images.

#include "engine/log.h"
#include "quorin/core/models/device.h"
#include "quorin/core/protocol/message_center.h"
#include "quorin/core/store/data_center.h"
#include "tests/unit/frame_builder.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using quorin::Bytes;

using quorin::testing::longFrame;

// `images` parameter images, each followed by a status reply and an
// import acknowledgement, cut into 20-byte notifications.
std::vector<Bytes> notifications(int images)
{
    Bytes image(11740, 0);
    image[45] = 36;
    for (int pair = 0; pair < 6; ++pair)
        image[46 + pair] = 36;
    const Bytes frame = longFrame(image);
    const Bytes reply{0xEF, 0xF6, 0x03, 0x00, 0x00, 0x00, 0x00};
    const Bytes ack = longFrame({0x01, 0x00});
    Bytes stream;
    for (int i = 0; i < images; ++i) {
        stream.insert(stream.end(), frame.begin(), frame.end());
        stream.insert(stream.end(), reply.begin(), reply.end());
        stream.insert(stream.end(), ack.begin(), ack.end());
    }
    std::vector<Bytes> pieces;
    for (std::size_t at = 0; at < stream.size(); at += 20)
        pieces.emplace_back(stream.begin() + at, stream.begin() + std::min(at + 20, stream.size()));
    return pieces;
}

void imagesThroughTheMessageCenter(benchmark::State &state)
{
    const int images = static_cast<int>(state.range(0));
    const auto pieces = notifications(images);
    engine::ScopedLogSink quiet([](std::string_view) {});
    quorin::Device::instance();
    for (auto _ : state) {
        quorin::MessageCenter::clearBuffer();
        for (const auto &piece : pieces)
            quorin::MessageCenter::onReceive(piece);
        benchmark::DoNotOptimize(quorin::DataCenter::instance().modes);
    }
    // items_per_second is images per second: flat across the three sizes
    // when the cost per image does not grow with the stream.
    state.SetItemsProcessed(state.iterations() * images);
}

BENCHMARK(imagesThroughTheMessageCenter)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

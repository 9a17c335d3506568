// The pace at which the transport writes pieces on the Qt event loop: the
// whole bulk import against its floor (10 ms per piece) on an idle loop,
// and the shortest gap between two pieces on an idle and on a busy loop.
// A plain program: the figures come from one run of each case.

#include "tests/e2e/paced_writes.h"

#include "engine/log.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "quorin/core/store/data_center.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    engine::ScopedLogSink quiet([](std::string_view) {});
    quorin::DataCenter::instance() = quorin::DataCenter();

    std::vector<quorin::Bytes> slices;
    for (int slice = 0; slice < quorin::importSliceCount; ++slice)
        slices.push_back(quorin::ImportMessage(slice).build());

    const auto idle = quorin::testing::writePaced(slices);
    const double floor =
        static_cast<double>(idle.pieces) *
        static_cast<double>(quorin::BluetoothLECommunicator::pieceInterval.count());
    std::printf("import of %zu pieces on an idle loop: %.0f ms, floor %.0f ms, ratio %.3f\n",
                idle.pieces, idle.totalMilliseconds, floor, idle.totalMilliseconds / floor);
    std::printf("shortest gap between two pieces, idle loop: %.3f ms\n", idle.shortestGap());

    const auto busy =
        quorin::testing::writePaced({slices.front()}, {4, std::chrono::milliseconds(25)});
    std::printf("shortest gap between two pieces, a 25 ms task before every fourth: %.3f ms\n",
                busy.shortestGap());
    return 0;
}

#pragma once

// Frames written through the transport on the Qt event loop to a stand-in
// plugin that notes the moment it takes each piece, as a real adapter would
// send it. Optionally the loop is kept busy by long tasks, as a UI thread
// redrawing a curve would be.

#include "bluetoothle/bluetoothle.h"
#include "engine/channels.h"
#include "engine/engine.h"
#include "engine/qt/qt_event_loop.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace quorin::testing {

struct PacedWrites {
    // Milliseconds between two consecutive pieces, as the plugin took them.
    std::vector<double> gaps;
    // From queuing the first frame to the plugin taking the last piece.
    double totalMilliseconds = 0;
    std::size_t pieces = 0;

    double shortestGap() const
    {
        return gaps.empty() ? 0.0 : *std::min_element(gaps.begin(), gaps.end());
    }
};

// Every `longTaskEvery`-th piece, a task of `busyFor` is already queued on
// the loop when the request for the piece arrives (a redraw, say), so the
// adapter takes the piece only after it. 0: the loop is idle.
struct PacingConditions {
    int longTaskEvery = 0;
    std::chrono::milliseconds busyFor{0};
};

// Needs a QCoreApplication. Gives up after a minute.
inline PacedWrites writePaced(const std::vector<Bytes> &frames, PacingConditions conditions = {})
{
    using Clock = std::chrono::steady_clock;
    engine::QtEventLoop loop;
    engine::Engine engine(loop);
    engine::MethodChannel plugin(engine.messenger(), bluetoothle::methodChannelName);

    std::size_t expected = 0;
    for (const auto &frame : frames)
        expected += (frame.size() + BluetoothLECommunicator::pieceSize - 1) /
                    BluetoothLECommunicator::pieceSize;
    std::vector<Clock::time_point> taken;
    std::size_t requests = 0;
    // Like an adapter's stack, the stand-in takes a piece in a later turn of
    // the loop, and answers once it has.
    plugin.setMethodCallHandler([&](const auto &call, auto responder) {
        if (call.method != "writeValue") {
            responder->success();
            return;
        }
        ++requests;
        if (conditions.longTaskEvery > 0 &&
            requests % static_cast<std::size_t>(conditions.longTaskEvery) == 0) {
            loop.post([&conditions] {
                const auto end = Clock::now() + conditions.busyFor;
                while (Clock::now() < end) {
                }
            });
        }
        loop.post([&taken, expected, responder] {
            taken.push_back(Clock::now());
            if (taken.size() == expected)
                QCoreApplication::quit();
            responder->success();
        });
    });

    bluetoothle::BluetoothLE::init();
    BluetoothLECommunicator transport;
    transport.connect("STAND-IN");
    const auto start = Clock::now();
    for (const auto &frame : frames)
        transport.sendData(frame);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
    if (expected > 0)
        QCoreApplication::exec();

    PacedWrites result;
    result.pieces = taken.size();
    const auto milliseconds = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    for (std::size_t i = 1; i < taken.size(); ++i)
        result.gaps.push_back(milliseconds(taken[i] - taken[i - 1]));
    if (!taken.empty())
        result.totalMilliseconds = milliseconds(taken.back() - start);
    return result;
}

} // namespace quorin::testing

// An import on the Qt event loop: the transport paces its pieces with
// timers, so the loop keeps turning while a 1919-byte slice is written.
// Every task the module, the plugin and the simulated amplifier run on the
// loop is timed; the longest one during the import is how long the loop was
// ever blocked by it. The figures depend on the machine, so they are
// reported, not asserted.

#include "tests/unit/core_test_support.h"

#include "tests/e2e/paced_writes.h"

#include "engine/engine.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/bluetoothle_plugin.h"
#include "plugins/bluetoothle_plugin/simulated/simulated_backend.h"
#include "quorin/core/files/config.h"
#include "tools/norvane-cli/device_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>

namespace quorin::testing {
namespace {

using Clock = std::chrono::steady_clock;

double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs every task on the Qt loop and keeps the longest duration of one task,
// in wall-clock and in thread CPU time.
class TimedLoop : public engine::EventLoop {
public:
    explicit TimedLoop(engine::EventLoop &inner)
        : _inner(inner)
    {}
    void post(engine::Task task) override { _inner.post(_timed(std::move(task))); }
    engine::TimerId startTimer(engine::Milliseconds delay, engine::Task task) override
    {
        return _inner.startTimer(delay, _timed(std::move(task)));
    }
    void cancelTimer(engine::TimerId id) override { _inner.cancelTimer(id); }
    engine::Milliseconds now() const override { return _inner.now(); }

    double longestWall = 0;
    double longestCpu = 0;
    // From the first import slice to the last acknowledgement.
    bool importing = false;
    double longestImportWall = 0;
    double longestImportCpu = 0;
    int tasks = 0;

private:
    engine::Task _timed(engine::Task task)
    {
        return [this, task = std::move(task)] {
            const auto wallStart = Clock::now();
            const double cpuStart = threadCpuMilliseconds();
            task();
            const double wall =
                std::chrono::duration<double, std::milli>(Clock::now() - wallStart).count();
            const double cpu = threadCpuMilliseconds() - cpuStart;
            longestWall = std::max(longestWall, wall);
            longestCpu = std::max(longestCpu, cpu);
            if (importing) {
                longestImportWall = std::max(longestImportWall, wall);
                longestImportCpu = std::max(longestImportCpu, cpu);
            }
            ++tasks;
        };
    }
    engine::EventLoop &_inner;
};

TEST(QtEventLoop, ImportNeverBlocksTheLoop)
{
    int argc = 1;
    char name[] = "qt_loop_test";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    engine::ScopedLogSink quiet([](std::string_view) {});
    engine::QtEventLoop qtLoop;
    TimedLoop loop(qtLoop);
    engine::Engine engine(loop);
    DataCenter::instance() = DataCenter();
    Selection::instance().reset();
    auto options = std::get<simulated::AmplifierOptions>(simulated::AmplifierOptions::parse(""));
    bluetoothle_plugin::BluetoothlePlugin plugin(
        engine.registrarForPlugin("BluetoothlePlugin"),
        std::make_unique<simulated::SimulatedBackend>(loop, options));

    const auto file = std::filesystem::temp_directory_path() /
                      ("norvane-qt-loop-" + std::to_string(::getpid()) + ".tuner");
    // Removed when the test ends, also when it fails.
    const std::unique_ptr<const std::filesystem::path, void (*)(const std::filesystem::path *)>
        removed(&file, [](const std::filesystem::path *path) {
            std::error_code ignored;
            std::filesystem::remove(*path, ignored);
        });
    ASSERT_TRUE(Config::save(file));

    // A turn of the loop every time it is free: the longest gap between two
    // turns also counts time the process was not scheduled at all.
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longestGap = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0 && loop.importing)
            longestGap = std::max(longestGap, now - last);
        last = now;
    });

    std::optional<norvane_cli::Outcome> outcome;
    norvane_cli::DeviceSession session(
        loop, {},
        [&outcome](const norvane_cli::Outcome &o) {
            outcome = o;
            QCoreApplication::quit();
        },
        [&loop](const std::string &line) {
            if (line == "sending slice 1 of 8")
                loop.importing = true;
            if (line == "all slices acknowledged")
                loop.importing = false;
        });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); });
    clock.start();
    turns.start();
    session.push(file);
    QCoreApplication::exec();
    turns.stop();

    ASSERT_TRUE(outcome.has_value()) << "the import did not end within a minute";
    EXPECT_EQ(outcome->exitCode, 0) << outcome->message;
    std::printf("tasks run on the loop: %d\n"
                "longest task during the import: %.3f ms wall-clock, %.3f ms CPU\n"
                "longest gap between two turns of the loop during the import: %.3f ms\n"
                "longest task of the whole session (scan, login, load, import): %.3f ms "
                "wall-clock, %.3f ms CPU\n",
                loop.tasks, loop.longestImportWall, loop.longestImportCpu,
                static_cast<double>(longestGap) / 1e6, loop.longestWall, loop.longestCpu);
    RecordProperty("longest_import_task_cpu_us", static_cast<int>(loop.longestImportCpu * 1000));
    RecordProperty("longest_import_gap_us", static_cast<int>(longestGap / 1000));
}

// A busy UI thread delays both the timers that pace the pieces and the
// moment the adapter's stack takes a piece; the pause after a piece must
// still be whole when the next one reaches the adapter.
TEST(QtEventLoop, PiecesReachTheAdapterAtLeastTenMillisecondsApartWhileTheLoopIsBusy)
{
    int argc = 1;
    char name[] = "qt_loop_test";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    engine::ScopedLogSink quiet([](std::string_view) {});

    const std::vector<Bytes> slice{Bytes(1919, 0x5A)};
    const auto written = writePaced(slice, {4, std::chrono::milliseconds(25)});

    ASSERT_EQ(written.pieces, 96U);
    EXPECT_GE(written.shortestGap(), 10.0);
    std::printf("shortest gap between two pieces, a 25 ms task before every fourth: %.3f ms\n",
                written.shortestGap());
}

} // namespace
} // namespace quorin::testing

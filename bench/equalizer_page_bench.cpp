// What the equalizer tab costs per frame: painting the graph at 1280 x 720,
// and the whole work of one pointer movement while a marker is dragged
// (store update, response recomputation, the coalesced refresh of the band
// boxes and the repaint of the graph), and the full refresh of the page
// after a mode change; undo and redo of one band change, and the memory of a
// full edit history. Runs on the offscreen platform.

#include "engine/log.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/models/effect.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace quorin;

namespace {

void sendMouse(QWidget *widget, QEvent::Type type, QPointF position, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A measurement on the curve's grid: a bumpy room response over the whole band.
std::vector<double> roomMeasurement()
{
    std::vector<double> levels;
    for (const auto &[frequency, gain] : EqualizerResponse::instance().freqGainPairs)
        levels.push_back(6 * std::sin(std::log(frequency) * 7) + (frequency < 80 ? 8 : 0));
    return levels;
}

// The graph of a 1280 x 720 view at device pixel ratio 1 (100 %) and 2
// (200 %: 2560 x 1440 device pixels); with a measurement and the predicted
// result drawn too (measured 1), also with the spread of several positions
// (measured 2), with the automatic EQ's preview: target, before and after
// (measured 3), or with every output on the graph ("全部输出"): frames while it stays
// (measured 4) and frames that each bring a new line of the shown output, as a drag of its
// markers does (measured 5); the same with a group summed, its sum of magnitudes and a proposed
// alignment drawn too (measured 6 and 7; in 7 the sums are new each frame as well), and frames
// that each bring every line new (measured 8). Every case at both ratios; frameFloor below is
// what any of them costs at least.
void paintCurve(benchmark::State &state)
{
    DataCenter::instance() = DataCenter();
    EqualizerResponse::instance().initFilters();
    EqualizerCurve curve({});
    const auto measured = state.range(1);
    if (measured >= 1)
        curve.setMeasurement(roomMeasurement());
    if (measured == 2) {
        auto lowest = roomMeasurement();
        auto highest = lowest;
        for (std::size_t i = 0; i < lowest.size(); ++i) {
            lowest[i] -= 2 + std::sin(static_cast<double>(i) / 9);
            highest[i] += 2 + std::cos(static_cast<double>(i) / 7);
        }
        curve.setSpread(std::move(lowest), std::move(highest));
    }
    if (measured == 3) {
        auto after = roomMeasurement();
        for (auto &level : after)
            level /= 4;
        curve.setPreview({std::vector<double>(after.size(), 1.0), roomMeasurement(), after});
    }
    // Two overlays that differ in the shown output's line and the sums (and, for measured 6,
    // in every line), shown in turn.
    std::array<EqualizerCurve::Overlay, 2> overlays;
    for (std::size_t k = 0; k < overlays.size(); ++k) {
        auto &overlay = overlays[k];
        for (int channel = 0; channel < channelCount; ++channel) {
            auto levels = roomMeasurement();
            const bool changes = channel == 0 || measured == 8;
            for (std::size_t i = 0; i < levels.size(); ++i) {
                levels[i] += 3 * std::sin(static_cast<double>(i * (channel + 1)) / 50) - channel -
                             (changes ? static_cast<double>(k) : 0.0);
            }
            overlay.lines.push_back({.channel = channel,
                                     .color = QColor::fromHsv(channel * 30, 200, 240),
                                     .levels = std::move(levels),
                                     .strong = channel == 0});
        }
        if (measured < 6)
            continue;
        overlay.sum = roomMeasurement();
        overlay.magnitudes = overlay.sum;
        overlay.proposedSum = overlay.sum;
        for (std::size_t i = 0; i < overlay.sum.size(); ++i) {
            overlay.sum[i] -= static_cast<double>(k);
            overlay.magnitudes[i] += 3;
            overlay.proposedSum[i] += 2;
        }
        overlay.note = QStringLiteral("相位由幅度估算");
    }
    if (measured >= 4)
        curve.setOverlay(overlays[0]);
    std::size_t frame = 0;
    const auto ratio = static_cast<int>(state.range(0));
    QImage image(1280 * ratio, 720 * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        if (measured == 5 || measured >= 7)
            curve.setOverlay(overlays[++frame % 2]);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        curve.render(painter, QSizeF(1280, 720));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(paintCurve)
    ->ArgNames({"ratio", "measured"})
    ->ArgsProduct({{1, 2}, {0, 1, 2, 3, 4, 5, 6, 7, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The least a frame of paintCurve can cost: clearing the 1280 x 720 view at the device pixel
// ratio and one blit of a picture of its full size, as the graph's grid is.
void frameFloor(benchmark::State &state)
{
    const auto ratio = static_cast<int>(state.range(0));
    QImage image(1280 * ratio, 720 * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QImage picture(image.size(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(QColor(0, 0, 0, 97));
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawImage(QPointF(0, 0), picture);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(frameFloor)
    ->ArgName("ratio")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void dragMove(benchmark::State &state)
{
    DataCenter::instance() = DataCenter();
    EqualizerPage page;
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    auto *curve = page.curve();
    curve->repaint();
    const auto &points = curve->controlPoints();
    const auto band = std::find_if(points.begin(), points.end(),
                                   [](const ControlPoint &p) { return p.band == 19; });
    if (band == points.end()) {
        state.SkipWithError("no marker drawn");
        return;
    }
    sendMouse(curve, QEvent::MouseButtonPress, {band->x, band->y}, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        // Back and forth across the graph so that every move changes the band.
        const double x = 100 + (step % 200) * 4.0;
        const double y = 60 + (step % 50) * 3.0;
        ++step;
        sendMouse(curve, QEvent::MouseMove, {x, y}, Qt::LeftButton);
        QApplication::processEvents(); // the queued refreshes and the repaint
    }
    sendMouse(curve, QEvent::MouseButtonRelease, {100, 60}, Qt::NoButton);
}
BENCHMARK(dragMove)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Two modes that differ in every band, crossover and volume, so that each
// switch changes every box and the whole curve.
void fillModes(DataCenter &store)
{
    for (int mode = 1; mode <= 2; ++mode) {
        auto &target = store.modes[mode];
        for (int channel = 0; channel < channelCount; ++channel) {
            target.volumes[channel] = -100 * (mode + channel);
            target.crossOvers[channel] = {40L * mode, -12L * mode, 16000L / mode, -6L * mode};
            for (int band = 0; band < bandCount; ++band) {
                auto &entry = target.equalizers[channel][band];
                entry.active = 1;
                entry.gain = ((band * 7 + mode * 3) % 41 - 30) * 50;
                entry.frequency = 25 + band * 500 + mode * 40;
                entry.qValue = 5 + (band + mode) % 30;
            }
        }
    }
}

void modeChangeRefresh(benchmark::State &state)
{
    DataCenter::instance() = DataCenter();
    fillModes(DataCenter::instance());
    EqualizerPage page;
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        Effect::set(1 + step++ % 2);
        QApplication::processEvents(); // the rebuilds of every view and the repaint
    }
}
BENCHMARK(modeChangeRefresh)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly();

// Undo or redo of one band change with the page showing: the history's own work (finding
// what differs, writing it back, the frame; argument 0), and with the page's refresh and
// repaint that follow (argument 1).
void undoRedoBand(benchmark::State &state)
{
    DataCenter::instance() = DataCenter();
    fillModes(DataCenter::instance());
    DataCenter::instance().selectMode(1);
    EqualizerPage page;
    page.resize(1280, 720);
    page.show();
    QApplication::processEvents();
    History::clear();
    Equalizer::setGain({0}, 7, -4.5);
    int step = 0;
    for (auto _ : state) {
        if (step++ % 2 == 0)
            History::undo();
        else
            History::redo();
        if (state.range(0) == 1)
            QApplication::processEvents(); // the refreshes and the repaint
    }
    QApplication::processEvents();
}
BENCHMARK(undoRedoBand)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The history's memory when full: 500 band changes spread over the outputs.
void historyOf500Steps(benchmark::State &state)
{
    DataCenter::instance() = DataCenter();
    std::size_t bytes = 0;
    for (auto _ : state) {
        History::clear();
        for (std::size_t step = 0; step < History::capacity; ++step) {
            const int channel = static_cast<int>(step % channelCount);
            Equalizer::setGain({channel}, static_cast<int>(step % bandCount),
                               static_cast<double>(step % 40) - 29.75);
        }
        bytes = History::instance().memoryBytes();
    }
    state.counters["steps"] = static_cast<double>(History::instance().undoCount());
    state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["KiB_per_step"] =
        static_cast<double>(bytes) / 1024.0 / static_cast<double>(History::capacity);
}
BENCHMARK(historyOf500Steps)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Undo and redo log each step; a benchmark's output is its figures.
    engine::setLogSink([](std::string_view) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

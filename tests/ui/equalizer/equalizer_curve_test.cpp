// The equalizer graph: its coordinate rules, what it paints where, and the
// drag protocol driven by real mouse events.

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/graph/graph_lines.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace quorin;

namespace {

// The members stand in the order of the graph's callback arguments, because the callback fills a
// Report by position. Reordering them would swap gain and frequency without an error.
struct Report {
    int band;
    double gain;
    std::int64_t frequency;
    bool final;
};

const QColor markerColor(0x60, 0x7D, 0x8B);

// Compares channel by channel and leaves alpha out. The default tolerance of 10 absorbs the
// blending that antialiasing adds at a marker's pixels.
bool near(const QColor &a, const QColor &b, int tolerance = 10)
{
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Accent-coloured response line: strongly red, little blue.
bool isResponse(const QColor &color)
{
    // Needs both tests: red above 120 rules out dark background pixels, and a lead of more than 50
    // over blue rules out white and grey lines, whose channels are close together.
    return color.red() > 120 && color.red() - color.blue() > 50;
}

// Whether a pixel within 3 px of `at` passes `test`: a dashed or dotted line leaves gaps.
template<typename Test>
bool drawnNear(const QImage &image, QPointF at, Test test)
{
    // Scans a 7 x 7 square around the rounded point. Callers that expect nothing there thus demand
    // that all 49 pixels fail the test.
    for (int dx = -3; dx <= 3; ++dx) {
        for (int dy = -3; dy <= 3; ++dy) {
            if (test(image.pixelColor(qRound(at.x()) + dx, qRound(at.y()) + dy)))
                return true;
        }
    }
    return false;
}

// The wide tolerance allows for a thin blended line and still keeps the colours apart: red reaches
// at most 185, short of the 190 that isNearlyWhite needs, and exceeds blue by at most 39, short of
// the 50 that isResponse needs.
bool isGrey(const QColor &color)
{
    return near(color, QColor(0xA0, 0xA4, 0xAB), 25);
}

bool isNearlyWhite(const QColor &color)
{
    return color.red() > 190 && color.green() > 190 && color.blue() > 190;
}

// A view of another quantity: +180 .. -180 degrees, a tick every 90.
constexpr std::array<const char *, 5> phaseLabels{"180", "90", "0", "-90", "-180"};
constexpr ValueScale phaseScale("°", 180, -180, 90, phaseLabels);

// Twelve outputs on the graph; `shift` moves the shown output's line and the sum, as a drag
// does.
EqualizerCurve::Overlay overlayShifted(double shift)
{
    const std::size_t points = EqualizerResponse::instance().freqGainPairs.size();
    EqualizerCurve::Overlay overlay;
    for (int channel = 0; channel < channelCount; ++channel) {
        std::vector<double> levels(points);
        for (std::size_t i = 0; i < points; ++i)
            levels[i] = 4 * std::sin(static_cast<double>(i * (channel + 1)) / 60) - channel -
                        (channel == 0 ? shift : 0.0);
        overlay.lines.push_back({.channel = channel,
                                 .color = QColor::fromHsv(channel * 30, 200, 240),
                                 .levels = std::move(levels),
                                 .strong = channel == 0});
    }
    overlay.sum = overlay.lines[0].levels;
    overlay.magnitudes = std::vector<double>(points, 2.0);
    return overlay;
}

QImage paintCurve(EqualizerCurve &curve, QSize size, qreal ratio)
{
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    curve.render(painter, size);
    return image;
}

// Writes to the store for channel 0 only. The graph is not told, so a test calls rebuild or
// paintNow afterwards, before it probes pixels or presses a marker.
void placeBand(int band, std::int64_t frequency, double gain)
{
    Equalizer::setFrequency({0}, band, frequency, false);
    Equalizer::setGain({0}, band, gain, false);
}

} // namespace

class EqualizerCurveTest : public QObject {
    Q_OBJECT

private:
    std::vector<Report> _reports;
    std::unique_ptr<QWidget> _window;
    // Owned by _window as its child widget, so it is never deleted here and is valid only while
    // _window lives.
    EqualizerCurve *_curve = nullptr;

    // A 700 x 300 graph in a window, painted once so that the markers are
    // where the store puts them.
    void show()
    {
        _window = std::make_unique<QWidget>();
        _curve = new EqualizerCurve(
            [this](int band, double gain, std::int64_t frequency, bool final) {
                _reports.push_back({band, gain, frequency, final});
            },
            _window.get());
        // All pointer positions in the tests assume this size. At 700 x 300 one decade of
        // frequency is 218.3 px wide and one dB is 6.125 px high.
        _curve->setGeometry(0, 0, 700, 300);
        _window->resize(700, 300);
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
        paintNow();
    }

    // Carries the store's bands into the graph and onto the screen. Waiting for control points
    // matters because a press is matched against them: with none, a drag test would press on
    // nothing.
    void paintNow()
    {
        _curve->rebuild();
        _curve->repaint();
        QTRY_VERIFY(!_curve->controlPoints().empty());
    }

    // Draws without the widget's own surface, at a pixel density of 1, so that graph coordinates
    // are pixel indices. The transparent fill gives each picture the same start, which lets two of
    // them be compared exactly.
    QImage renderImage(int width = 700, int height = 300)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        _curve->render(painter, QSizeF(width, height));
        return image;
    }

private slots:
    void init()
    {
        // The store, the selection and the response are singletons that outlive a test, so they
        // are put back first. The graph is built last, when everything it paints from is fresh.
        DataCenter::instance() = DataCenter();
        Selection::instance().reset();
        EqualizerResponse::instance().initFilters();
        _reports.clear();
        show();
    }

    void cleanup()
    {
        // Destroying the window destroys the graph with it; the raw pointer is then cleared so
        // that it does not dangle until the next init.
        _window.reset();
        _curve = nullptr;
    }

    // The rows pin the margins: x runs from 25 to width - 20 over the three decades from 20 Hz to
    // 20 kHz, and y from 30 to height - 25 over the 40 dB from +10 down to -30.
    void coordinates_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<double>("gain");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("20 Hz, +10 dB") << 700.0 << 300.0 << 20.0 << 10.0 << 25.0 << 30.0;
        QTest::newRow("20 kHz, -30 dB") << 700.0 << 300.0 << 20000.0 << -30.0 << 680.0 << 275.0;
        // 2 kHz is two decades above 20 Hz, so x = 25 + 655 * 2 / 3 = 461.67. -12.5 dB lies 22.5
        // dB below the top, so y = 30 + 245 * 22.5 / 40 = 167.8125.
        QTest::newRow("2 kHz, -12.5 dB")
            << 700.0 << 300.0 << 2000.0 << -12.5 << 461.6666666666667 << 167.8125;
        QTest::newRow("other size")
            << 1280.0 << 720.0 << 200.0 << 0.0 << 25 + 1235.0 / 3 << 30 + 665.0 / 4;
    }

    void coordinates()
    {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, frequency);
        QFETCH(double, gain);
        QFETCH(double, x);
        QFETCH(double, y);
        QVERIFY(std::abs(curve::x(frequency, width) - x) < 1e-9);
        QVERIFY(std::abs(curve::y(gain, height) - y) < 1e-9);
        // Checks the way back from pixels to values, which a drag relies on. The tolerance scales
        // with the frequency, as an absolute 1e-9 would be too strict at 20 kHz.
        QVERIFY(std::abs(curve::frequencyAt(x, width) - frequency) < 1e-9 * frequency);
        QVERIFY(std::abs(curve::gainAt(y, height) - gain) < 1e-9);
    }

    // The ticks of a scale go from its top to its floor, each where the scale puts its value;
    // the gain scale's are the graph's rows.
    void scaleTicks_data()
    {
        QTest::addColumn<bool>("phase");
        QTest::addColumn<double>("height");
        QTest::newRow("gain") << false << 300.0;
        QTest::newRow("gain, other height") << false << 721.5;
        QTest::newRow("phase") << true << 400.0;
    }

    void scaleTicks()
    {
        QFETCH(bool, phase);
        QFETCH(double, height);
        const ValueScale &scale = phase ? phaseScale : gainScale();
        QCOMPARE(scale.tickCount(), std::size_t(5));
        QCOMPARE(scale.tickY(0, height), 30.0);
        QVERIFY(std::abs(scale.tickY(4, height) - (height - 25)) < 1e-9);
        for (std::size_t k = 0; k < scale.tickCount(); ++k) {
            const double value = QString::fromUtf8(scale.tickLabel(k)).toDouble();
            QVERIFY(std::abs(scale.y(value, height) - scale.tickY(k, height)) < 1e-9);
            QVERIFY(std::abs(scale.valueAt(scale.tickY(k, height), height) - value) < 1e-9);
        }
        QCOMPARE(QString::fromUtf8(gainScale().unit()), QStringLiteral("dB"));
    }

    // Simplifying a line keeps its ends, its gaps and every bend beyond the tolerance, and
    // drops the points that lie within it.
    void simplifiedLines_data()
    {
        QTest::addColumn<QVector<QPointF>>("points"); // NaN x: a gap
        QTest::addColumn<QVector<QLineF>>("expected");
        const double gap = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("straight run") << QVector<QPointF>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}
                                      << QVector<QLineF>{QLineF(0, 0, 3, 3)};
        QTest::newRow("wobble within the tolerance")
            << QVector<QPointF>{{0, 0}, {1, 0.1}, {2, -0.1}, {3, 0}}
            << QVector<QLineF>{QLineF(0, 0, 3, 0)};
        QTest::newRow("corner") << QVector<QPointF>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}
                                << QVector<QLineF>{QLineF(0, 0, 2, 0), QLineF(2, 0, 2, 2)};
        QTest::newRow("gap") << QVector<QPointF>{{0, 0}, {1, 0}, {gap, 0}, {3, 5}, {4, 5}}
                             << QVector<QLineF>{QLineF(0, 0, 1, 0), QLineF(3, 5, 4, 5)};
    }

    void simplifiedLines()
    {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QVector<QLineF>, expected);
        QVector<QLineF> segments;
        for (qsizetype i = 1; i < points.size(); ++i) {
            if (!std::isnan(points[i - 1].x()) && !std::isnan(points[i].x()))
                segments.append(QLineF(points[i - 1], points[i]));
        }
        QCOMPARE(simplified(segments, lineTolerance), expected);
    }

    // The overlay's lines are drawn over the backdrop while they change and kept in it while
    // they stay: either way, and after any change, a used curve paints as a fresh one does.
    void overlayFramesMatchAFreshCurve()
    {
        for (const qreal ratio : {1.0, 2.0}) {
            EqualizerCurve used({});
            used.setOverlay(overlayShifted(0));
            (void)paintCurve(used, QSize(700, 300), ratio);
            (void)paintCurve(used, QSize(700, 300), ratio); // kept in the backdrop
            for (const double shift : {3.0, 3.0, 5.0, 5.0, 5.0}) {
                used.setOverlay(overlayShifted(shift));
                EqualizerCurve fresh({});
                fresh.setOverlay(overlayShifted(shift));
                QCOMPARE(paintCurve(used, QSize(700, 300), ratio),
                         paintCurve(fresh, QSize(700, 300), ratio));
            }
        }
    }

    void hoverText_data()
    {
        // One decimal is kept even for whole numbers, and a second appears only when it is needed:
        // 10 gives "10.0" and -2.25 gives "-2.25".
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("quarter") << -2.25 << "-2.25";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("tenths") << 1.4 << "1.4";
        QTest::newRow("whole") << 10.0 << "10.0";
    }

    void hoverText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(curve::shortDecimal(value), text);
    }

    void markerPixels_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<double>("gain");
        QTest::addColumn<QPointF>("centre");
        QTest::newRow("20 Hz / +10 dB corner") << 20 << 10.0 << QPointF(25, 30);
        QTest::newRow("inside the grid") << 2000 << -12.5 << QPointF(461.6666666666667, 167.8125);
        QTest::newRow("20 kHz / -30 dB corner") << 20000 << -30.0 << QPointF(680, 275);
    }

    void markerPixels()
    {
        QFETCH(int, frequency);
        QFETCH(double, gain);
        QFETCH(QPointF, centre);
        placeBand(0, frequency, gain);
        _curve->rebuild();
        const QImage image = renderImage();

        // Four pixels left of the centre lie inside the marker and beside its number.
        const QPoint probe(static_cast<int>(std::floor(centre.x())) - 4,
                           static_cast<int>(std::floor(centre.y())));
        QVERIFY2(near(image.pixelColor(probe), markerColor),
                 qPrintable(image.pixelColor(probe).name()));
        const auto &points = _curve->controlPoints();
        // Looked up by band number, since the position of a control point in the list need not
        // equal its band.
        const auto entry = std::find_if(points.begin(), points.end(),
                                        [](const ControlPoint &p) { return p.band == 0; });
        QVERIFY(entry != points.end());
        QVERIFY(std::abs(entry->x - centre.x()) < 1e-9);
        QVERIFY(std::abs(entry->y - centre.y()) < 1e-9);
        QCOMPARE(points.size(), std::size_t(bandCount));
    }

    void responseFloor_data()
    {
        QTest::addColumn<double>("gain");
        QTest::newRow("far below the floor") << -80.0;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity();
    }

    void responseFloor()
    {
        QFETCH(double, gain);
        auto &response = EqualizerResponse::instance();
        // Overwrites the computed response directly, because no band setting is needed to reach
        // -80 dB or minus infinity this way. Both must be drawn at the floor.
        for (auto &pair : response.freqGainPairs)
            pair.second = gain;
        const QImage image = renderImage();
        // Recomputes the response before the checks, because a failing QVERIFY returns at once and
        // would skip it.
        response.updateResponse();

        // The whole curve runs along the -30 dB line (y = 275), between grid lines.
        for (int x : {60, 434, 600}) {
            QVERIFY2(isResponse(image.pixelColor(x, 274)), qPrintable(QString::number(x)));
            QVERIFY(!isResponse(image.pixelColor(x, 265)));
        }
    }

    void flatResponseAtZero()
    {
        const QImage image = renderImage();
        // 0 dB is y = 91.25 (x = 647 lies between the markers of 12.5 and 16 kHz).
        QVERIFY(isResponse(image.pixelColor(647, 91)));
        QVERIFY(!isResponse(image.pixelColor(647, 100)));
    }

    // The grid is drawn once per size and pixel density: a curve that has
    // painted other sizes and densities paints as a fresh one does.
    void gridFollowsSizeAndDensity()
    {
        const auto paint = [](EqualizerCurve &curve, QSize size, int ratio) {
            QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            curve.render(painter, size);
            return image;
        };
        // Stays alive through all the sizes, so whatever grid it kept from an earlier picture
        // would show up as a difference from the fresh curve. The empty callback suffices, as
        // rendering reports no drag.
        EqualizerCurve used({});
        for (const auto &[size, ratio] : {std::pair{QSize(700, 300), 1},
                                          {QSize(900, 400), 1},
                                          {QSize(900, 400), 2},
                                          {QSize(700, 300), 2},
                                          {QSize(700, 300), 1}}) {
            (void)paint(used, QSize(640, 280), ratio == 1 ? 2 : 1); // some other picture first
            EqualizerCurve fresh({});
            QCOMPARE(paint(used, size, ratio), paint(fresh, size, ratio));
        }
    }

    // Several positions: their spread as a faint band around the measurement. A proposal:
    // its target (dotted, nearly white), the prediction with the bands now (grey) and with the
    // proposed ones (accent), drawn instead of the measurement and its spread until it goes.
    void spreadAndPreviewLayers()
    {
        const std::size_t points = EqualizerResponse::instance().freqGainPairs.size();
        const auto level = [points](double dB) { return std::vector<double>(points, dB); };
        // Probes sit at 2500 Hz, x = 482.8. The lines probed are at least 7 dB or 43 px apart, far
        // beyond the 3 px reach of drawnNear, so one cannot be mistaken for another.
        const auto at = [](double dB) { return QPointF(curve::x(2500, 700), curve::y(dB, 300)); };
        _curve->setMeasurement(level(-7));
        const QImage single = renderImage();
        _curve->setSpread(level(-13), level(-3));
        const QImage spread = renderImage();
        // Inside the band the background is lighter; beyond it, and on a single measurement,
        // nothing changed.
        QVERIFY(spread.pixelColor(at(-10).toPoint()).lightness() >
                single.pixelColor(at(-10).toPoint()).lightness());
        QCOMPARE(spread.pixelColor(at(-15).toPoint()), single.pixelColor(at(-15).toPoint()));
        QVERIFY(drawnNear(spread, at(-7), isGrey));

        // The order is target, prediction with the present bands, prediction with the proposed
        // ones. Each gets its own level so that a swap would be noticed.
        _curve->setPreview({level(5), level(-17), level(-24)});
        const QImage preview = renderImage();
        QVERIFY(drawnNear(preview, at(5), isNearlyWhite));
        QVERIFY(drawnNear(preview, at(-17), isGrey));
        QVERIFY(drawnNear(preview, at(-24), isResponse));
        QVERIFY(!drawnNear(preview, at(-7), isGrey));
        QCOMPARE(preview.pixelColor(at(-10).toPoint()), single.pixelColor(at(-10).toPoint()));

        // The picture must equal the earlier one exactly: a preview hides the measurement and its
        // spread but does not discard them.
        _curve->clearPreview();
        QCOMPARE(renderImage(), spread);
    }

    void drag_data()
    {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<std::int64_t>("frequency");
        QTest::addColumn<double>("gain");
        QTest::newRow("to the +10 dB / 20 Hz corner") << QPoint(25, 30) << std::int64_t(20) << 10.0;
        QTest::newRow("to the -30 dB / 20 kHz corner")
            << QPoint(680, 275) << std::int64_t(20000) << -30.0;
        // Beyond the grid the values are reported unlimited; the owner limits them.
        QTest::newRow("beyond the bottom right")
            << QPoint(700, 295) << std::int64_t(24696) << -33.26530612244898;
        // Left of and above the grid the same rules simply run on: x = 5 gives 20 * 10^(-60 /
        // 655), rounded to 16 Hz, and y = 10 gives 10 + 40 * 20 / 245 = 13.27 dB.
        QTest::newRow("beyond the top left")
            << QPoint(5, 10) << std::int64_t(16) << 13.26530612244898;
    }

    void drag()
    {
        QFETCH(QPoint, target);
        QFETCH(std::int64_t, frequency);
        QFETCH(double, gain);
        placeBand(0, 1000, 5); // marker at (395.9, 60.6)
        paintNow();
        const QPoint start(396, 61);
        QTest::mousePress(_curve, Qt::LeftButton, {}, start);
        QCOMPARE(_curve->dragIndex(), 0);
        QTest::mouseMove(_curve, QPoint(361, 100));
        QTest::mouseMove(_curve, target);
        QTest::mouseRelease(_curve, Qt::LeftButton, {}, target);

        QCOMPARE(_reports.size(), std::size_t(3));
        QCOMPARE(_reports[0].band, 0);
        // x = 361 is 336 px from the 20 Hz edge: 20 * 10^(3 * 336 / 655) = 691.8, reported as 692.
        QCOMPARE(_reports[0].frequency, std::int64_t(692));
        QVERIFY(!_reports[0].final);
        QVERIFY(!_reports[1].final);
        QVERIFY(_reports[2].final);
        for (std::size_t i = 1; i < 3; ++i) {
            QCOMPARE(_reports[i].frequency, frequency);
            QVERIFY(std::abs(_reports[i].gain - gain) < 1e-9);
        }
        QCOMPARE(_curve->dragIndex(), -1);
    }

    void pressReportsNothing_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<int>("bandTotal");
        QTest::addColumn<bool>("moves");
        // Band 0 sits at (395.9, 60.6), band 1 at (461.7, 60.6).
        QTest::newRow("between markers") << QPoint(430, 61) << 36 << true;
        QTest::newRow("band missing on a 31-band amplifier") << QPoint(462, 61) << 31 << true;
        QTest::newRow("tap on a marker after an earlier drag") << QPoint(396, 61) << 36 << false;
    }

    void pressReportsNothing()
    {
        QFETCH(QPoint, press);
        QFETCH(int, bandTotal);
        QFETCH(bool, moves);
        placeBand(0, 1000, 5);
        placeBand(1, 2000, 5);
        DataCenter::instance().eqTotal = bandTotal;
        paintNow();
        // An earlier drag of band 0 leaves its last values in the view.
        QTest::mousePress(_curve, Qt::LeftButton, {}, QPoint(396, 61));
        QTest::mouseMove(_curve, QPoint(300, 200));
        QTest::mouseRelease(_curve, Qt::LeftButton, {}, QPoint(300, 200));
        // One report for the move and one final report for the release.
        QCOMPARE(_reports.size(), std::size_t(2));
        _reports.clear();
        // The store still holds 1000 Hz and 5 dB, so this puts the marker back at (396, 61) for
        // the next press.
        paintNow();

        QTest::mousePress(_curve, Qt::LeftButton, {}, press);
        if (moves)
            QTest::mouseMove(_curve, QPoint(200, 200));
        QTest::mouseRelease(_curve, Qt::LeftButton, {}, moves ? QPoint(200, 200) : press);
        QVERIFY(_reports.empty());
    }

    void firstMarkerInFrequencyOrderWins()
    {
        placeBand(5, 1040, 5); // 3.7 px right of band 4
        placeBand(4, 1000, 5);
        paintNow();
        // The press is 0.3 px from band 5 and 4.1 px from band 4, yet band 4 is taken: the first
        // marker within reach wins, not the nearest.
        const QPoint nearerToBand5(400, 61);
        QTest::mousePress(_curve, Qt::LeftButton, {}, nearerToBand5);
        QCOMPARE(_curve->dragIndex(), 4);
        QTest::mouseRelease(_curve, Qt::LeftButton, {}, nearerToBand5);
    }

    void hoverShowsLabel()
    {
        placeBand(0, 1000, 5);
        paintNow();
        const QImage before = renderImage();
        QTest::mouseMove(_curve, QPoint(396, 61));
        QCOMPARE(_curve->hoverIndex(), 0);
        const QImage after = renderImage();
        // The label "5.0 1000 1.4"-like text appears 12 px above the marker.
        const QRect labelArea(366, 40, 60, 14);
        bool changed = false;
        for (int y = labelArea.top(); y <= labelArea.bottom(); ++y) {
            for (int x = labelArea.left(); x <= labelArea.right(); ++x)
                changed = changed || before.pixel(x, y) != after.pixel(x, y);
        }
        QVERIFY(changed);
        QTest::mouseMove(_curve, QPoint(430, 200));
        QCOMPARE(_curve->hoverIndex(), -1);
    }

    // The label goes from the screen as soon as the pointer leaves the marker or the graph,
    // not at the next repaint some other change happens to cause.
    void hoverLabelGoesWithThePointer()
    {
        placeBand(0, 1000, 5);
        paintNow();
        for (const bool leavesTheGraph : {false, true}) {
            QTest::mouseMove(_curve, QPoint(396, 61));
            QTRY_VERIFY(_curve->hoverLabelArea().has_value());
            if (leavesTheGraph) {
                // The event is sent directly, as moving the pointer inside the graph cannot
                // produce a leave. sendEvent does not take ownership, so it may live on the stack.
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(_curve, &leave);
            } else {
                QTest::mouseMove(_curve, QPoint(430, 200));
            }
            QTRY_VERIFY(!_curve->hoverLabelArea().has_value());
        }
    }
};

QTEST_MAIN(EqualizerCurveTest)
#include "equalizer_curve_test.moc"

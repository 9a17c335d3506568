/*
 * Drives a slider with synthetic mouse events and checks its pixels, and tests the scale painter
 * on its own by drawing into an image. The slider tests build a Fixture with a shown slider and
 * the list its callback fills; the events run through the inner widgets, and the list is then
 * compared with the reports the row expects. The painter tests need no widget: they shift the
 * painter down, draw, and read pixels back. Both rest on the same 12 px inset at each end, so a
 * change of inset or button width means recomputing the coordinates.
 */
#include "quorin/ui/controls/rich_slider.h"

#include "control_test_support.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <memory>

using namespace controls_test;
using quorin::RichSlider;
using quorin::ScalePainter;

class RichSliderTest : public QObject {
    Q_OBJECT

private:
    // The track spans the slider between its two 30 px buttons. A slider 584 wide gives a
    // track of 524 whose usable 500 px (12 px inset at each end) map 0..100: 5 px per unit.
    struct Fixture {
        // The slider's callback fills this list. Members are destroyed in reverse order, so being
        // declared first it outlives the window.
        Reports<double> reports;
        std::unique_ptr<Window> window = std::make_unique<Window>();
        RichSlider *slider = nullptr;
        QWidget *track = nullptr;

        explicit Fixture(double value)
        {
            slider = new RichSlider({.value = value}, reports.callback());
            window->show(slider);
            slider->resize(584, slider->sizeHint().height());
            // x = 300 lies between the buttons, which leave 30 to 554 for the track, and y is the
            // middle of the 30 px row below the headroom. childAt gives null if no child is there,
            // which drag() checks before using it.
            track = slider->childAt(300, RichSlider::scaleHeadroom + 15);
        }

        // Sends one left-button event to the track at the place of a value: 37.6 gives x = 12 +
        // 188 = 200. Values outside 0..100 give points off the usable part, -20 for instance x =
        // -88, and sendEvent still delivers them. Delivery is synchronous, so the reports can be
        // read straight afterwards.
        void pointer(QEvent::Type type, double value)
        {
            const QPointF at(12 + value * 5, 15);
            // Qt's convention: a move names no changed button but lists the left one as held,
            // while a release names it and lists none as held.
            const auto button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            const auto buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, track->mapToGlobal(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(track, &event);
        }
    };

private slots:
    void drag_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QList<double>>("path"); // press, moves..., release at the last
        QTest::addColumn<QList<double>>("reports");

        QTest::newRow("drag to 37.6 reports 38")
            << 0.0 << QList<double>{10, 20.2, 37.6} << QList<double>{10, 20, 38};
        // Press and release both fall on 12.5, x = 74.5, which is why the position is a QPointF.
        // The single 13 also shows that the release does not report again.
        QTest::newRow("half rounds up") << 0.0 << QList<double>{12.5} << QList<double>{13};
        QTest::newRow("press on the shown value reports nothing")
            << 40.0 << QList<double>{40.2} << QList<double>{};
        // 50.2 and 49.8 both round to the 50 already reported, so only 51 adds a report.
        QTest::newRow("moves within one grid value report once")
            << 0.0 << QList<double>{50, 50.2, 49.8, 51} << QList<double>{50, 51};
        QTest::newRow("beyond the ends clamps")
            << 50.0 << QList<double>{-20, 130} << QList<double>{0, 100};
    }

    void drag()
    {
        QFETCH(double, value);
        QFETCH(QList<double>, path);
        Fixture f(value);
        QVERIFY(f.track != nullptr);
        f.pointer(QEvent::MouseButtonPress, path.first());
        for (qsizetype i = 1; i < path.size(); ++i)
            f.pointer(QEvent::MouseMove, path.at(i));
        // The release repeats the last position; a second report from it would show up as an extra
        // entry in the list.
        f.pointer(QEvent::MouseButtonRelease, path.last());
        QTEST(f.reports.values, "reports");
    }

    void buttons_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<double>>("reports");

        QTest::newRow("plus") << 50.0 << "+" << QList<double>{51};
        QTest::newRow("plus at 100") << 100.0 << "+" << QList<double>{};
        QTest::newRow("minus") << 50.0 << "-" << QList<double>{49};
        QTest::newRow("minus at 0") << 0.0 << "-" << QList<double>{};
    }

    void buttons()
    {
        QFETCH(double, value);
        QFETCH(QString, button);
        Fixture f(value);
        QTest::mouseClick(controls_test::button(f.slider, button), Qt::LeftButton);
        QTEST(f.reports.values, "reports");
    }

    void trackShowsValueInAccent()
    {
        Fixture f(40);
        const QImage image = render(f.track);
        const int middle = 15;
        // At value 40 the track is filled at the place of 20 (x = 112) and not at that of 70 (x =
        // 362); after setValue(80) the fill reaches 362 too.
        QVERIFY(near(image.pixelColor(12 + 20 * 5, middle), QColor(0xFFF5795E)));
        QVERIFY(!near(image.pixelColor(12 + 70 * 5, middle), QColor(0xFFF5795E), 40));
        f.slider->setValue(80);
        QVERIFY(near(render(f.track).pixelColor(12 + 70 * 5, middle), QColor(0xFFF5795E)));
        // Setting the value from code must not call back, or showing a stored value would look
        // like a user's change.
        QVERIFY(f.reports.values.isEmpty());
    }

    // Ticks 1 px apart on an area 124 wide: tick i stands at x = 12 + i.
    void scaleTicks_data()
    {
        QTest::addColumn<int>("tick");
        QTest::addColumn<bool>("isLong");

        QTest::newRow("first") << 0 << true;
        QTest::newRow("short") << 1 << false;
        QTest::newRow("tenth") << 10 << true;
        QTest::newRow("short before last") << 99 << false;
        QTest::newRow("last") << 100 << true;
    }

    void scaleTicks()
    {
        QFETCH(int, tick);
        QFETCH(bool, isLong);
        // The area (124 × 30) sits 40 px down in the image: the scale stands above its middle.
        QImage image(124, 80, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&image);
            painter.translate(0, 40);
            ScalePainter(100, 10, quorin::percentScaleLabels()).paint(painter, QSizeF(124, 30));
        }
        const int x = 12 + tick;
        const int middle = 40 + 15;
        // The middle is row 55, so this reads rows 41 to 44, the next check rows 46 to 53, and the
        // last one row 38, which only a long tick reaches.
        QCOMPARE(whitestIn(image, QRect(x, middle - 14, 1, 4)), 255); // all ticks: h/2-10..-15
        QCOMPARE(whitestIn(image, QRect(x, middle - 9, 1, 8)), 0);    // nothing below h/2-10
        QCOMPARE(whitestIn(image, QRect(x, middle - 17, 1, 1)) == 255, isLong);
    }

    void scaleLabels()
    {
        QImage image(524, 80, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            painter.translate(0, 40);
            ScalePainter(100, 10, quorin::percentScaleLabels()).paint(painter, QSizeF(524, 30));
        }
        // Label k is centred at x = 12 + 50 k, its middle 23 above the area's middle.
        const int labelMiddle = 40 + 15 - 23;
        for (int k = 0; k <= 10; ++k) {
            const int x = 12 + 50 * k;
            // The window is 17 px wide and 9 high around the label's centre. Antialiased strokes
            // may stay below full white, so the limit is 120 and not 255.
            const int whitest = whitestIn(image, QRect(x - 8, labelMiddle - 4, 17, 9));
            QVERIFY2(whitest > 120, qPrintable(QString("%1: %2").arg(k).arg(whitest)));
            // Black to the left shows that the label is neither wider than expected nor shifted.
            // For k = 0 the strip covers x = -8 to -3, outside the image, and whitestIn has to
            // give 0 there.
            QCOMPARE(whitestIn(image, QRect(x - 20, labelMiddle - 4, 6, 9)), 0);
        }
    }

    // Passes if both calls return: first with no divisions, a long-tick interval of 0 and no
    // labels, then with an area 10 wide, less than the two insets of 12 together. The pixels are
    // not looked at, so the image is left unfilled.
    void scaleSurvivesOddInputs()
    {
        QImage image(100, 60, QImage::Format_ARGB32);
        QPainter painter(&image);
        ScalePainter(0, 0, {}).paint(painter, QSizeF(100, 30));
        ScalePainter(10, 0, {"0", "50", "100"}).paint(painter, QSizeF(10, 30));
    }
};

// The test class is defined in a .cpp, so its moc output has to be included after it.
QTEST_MAIN(RichSliderTest)
#include "rich_slider_test.moc"

// What a user reads at a glance, on the whole program in a 1280 x 720
// window: run at the scale factors of laptops (QT_SCALE_FACTOR 1, 1.5
// and 2; ctest runs each), so that a 200 % display of 2560 x 1440 device
// pixels shows what a 100 % one of 1280 x 720 does.

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/controls/digit_field.h"
#include "quorin/ui/controls/rich_slider.h"
#include "quorin/ui/delay_bass/bass_management_page.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "tests/ui/support/ui_test_support.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

using namespace quorin;

namespace {

constexpr int timeout = 60000;

// The area the widget takes in `ancestor`'s coordinates.
QRect areaIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Where a label's text is drawn (a label may be much taller than its text),
// in `ancestor`'s coordinates.
QRect textIn(const QLabel *label, const QWidget *ancestor)
{
    const QSize text = label->fontMetrics().size(0, label->text());
    const QRect inside = QStyle::alignedRect(label->layoutDirection(), label->alignment(), text,
                                             label->contentsRect());
    return inside.translated(label->mapTo(ancestor, QPoint(0, 0)));
}

// Where the curve last drew the marker of `band`.
std::optional<QPointF> marker(const EqualizerCurve *curve, int band)
{
    for (const auto &point : curve->controlPoints()) {
        if (point.band == band)
            return QPointF(point.x, point.y);
    }
    return std::nullopt;
}

} // namespace

class LegibilityTest : public QObject {
    Q_OBJECT

private:
    EqualizerPage *showEqualizer()
    {
        if (!ui_test::clickText(_session.app(), "EQ分频", timeout))
            return nullptr;
        auto *page = static_cast<EqualizerPage *>(_session.app()->homePage()->page(2));
        return QTest::qWaitFor([page] { return page->isVisible(); }, timeout) ? page : nullptr;
    }

    ui_test::Session _session{timeout};

private slots:
    void initTestCase()
    {
        _session.start();
        qInfo("device pixel ratio %.2f", _session.window()->devicePixelRatioF());
    }
    void cleanupTestCase() { _session.close(); }

    // Every band column inside the visible part of its rows, without a
    // scroll bar, as the curve above shows every marker.
    void allBandColumnsShowWithoutScrolling()
    {
        auto *page = showEqualizer();
        QVERIFY(page != nullptr);
        auto *rows = qobject_cast<QScrollArea *>(
            page->gainBox(0)->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(rows != nullptr);
        // The scroll bar goes once the rows have their final width.
        QTRY_VERIFY2(!rows->horizontalScrollBar()->isVisible(),
                     qPrintable(QString("rows %1 wide, content %2")
                                    .arg(rows->viewport()->width())
                                    .arg(rows->widget()->sizeHint().width())));
        for (int band = 0; band < 36; ++band) {
            for (auto *box :
                 {page->gainBox(band), page->frequencyBox(band), page->qValueBox(band)}) {
                QVERIFY2(rows->viewport()->rect().contains(areaIn(box, rows->viewport())),
                         qPrintable(QString("band %1").arg(band + 1)));
            }
        }
    }

    // The widest value each box can hold shows whole, with a gap of at least
    // a pixel to the border on either side.
    void widestValuesShowWhole_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("gain, lowest") << "gain"
                                      << "-30.00";
        QTest::newRow("gain, two digits") << "gain"
                                          << "-10.25";
        QTest::newRow("frequency, highest") << "frequency"
                                            << "20000";
        QTest::newRow("Q, highest") << "q"
                                    << "10.0";
    }

    void widestValuesShowWhole()
    {
        QFETCH(QString, row);
        QFETCH(QString, text);
        auto *page = showEqualizer();
        QVERIFY(page != nullptr);
        EqualizerBox *box = row == "gain"        ? page->gainBox(35)
                            : row == "frequency" ? page->frequencyBox(35)
                                                 : page->qValueBox(35);
        const QWidget *frame = box->field()->parentWidget();
        constexpr qreal border = 1;
        const qreal room = frame->width() - 2 * border;
        const qreal width = QFontMetricsF(box->field()->font()).horizontalAdvance(text);
        QVERIFY2(width + 2 <= room, qPrintable(QString("%1 wide in %2").arg(width).arg(room)));
    }

    // The hover label stays wholly inside the graph, beside neither axis's
    // labels, at both ends and at the top.
    void hoverLabelStaysInsideTheGraph_data()
    {
        QTest::addColumn<int>("band");
        QTest::addColumn<double>("gain");
        QTest::newRow("20 Hz") << 0 << 0.0;
        QTest::newRow("20 kHz") << 35 << 0.0;
        QTest::newRow("20 Hz at the top") << 0 << 10.0;
        QTest::newRow("20 kHz at the bottom") << 35 << -30.0;
    }

    void hoverLabelStaysInsideTheGraph()
    {
        QFETCH(int, band);
        QFETCH(double, gain);
        auto *page = showEqualizer();
        QVERIFY(page != nullptr);
        const int channel = DataCenter::currentEqualizerChannel();
        Equalizer::setGain({channel}, band, gain, false);
        EqualizerCurve *curve = page->curve();
        QTRY_VERIFY(marker(curve, band).has_value());
        QTRY_COMPARE(marker(curve, band)->y(), curve::y(gain, curve->height()));
        // Straight to the widget: the offscreen screen may be smaller than a
        // scaled window, and a pointer position beyond it would be clamped.
        const QPointF at = *marker(curve, band);
        QMouseEvent move(QEvent::MouseMove, at, curve->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(curve, &move);
        QTRY_COMPARE(curve->hoverIndex(), band);
        curve->repaint();
        QVERIFY(curve->hoverLabelArea().has_value());
        const QRectF room = EqualizerCurve::labelRoom(curve->size());
        QVERIFY2(room.contains(*curve->hoverLabelArea()),
                 qPrintable(QString("label at %1,%2 %3x%4")
                                .arg(curve->hoverLabelArea()->x())
                                .arg(curve->hoverLabelArea()->y())
                                .arg(curve->hoverLabelArea()->width())
                                .arg(curve->hoverLabelArea()->height())));
        Equalizer::setGain({channel}, band, 0, false);
    }

    // The window does not shrink below the size at which the pages stay
    // usable, and there the curve keeps a readable height.
    void smallestWindowKeepsThePagesUsable()
    {
        auto *page = showEqualizer();
        QVERIFY(page != nullptr);
        // The view fills the program's window, which takes its minimum.
        QWidget *view = _session.app();
        const QSize before = view->size();
        view->resize(400, 300);
        QTRY_COMPARE(view->size(), QuorinApp::minimumViewSize);
        QTRY_VERIFY2(page->curve()->height() >= 150,
                     qPrintable(QString::number(page->curve()->height())));
        qInfo("curve at the smallest size: %d x %d", page->curve()->width(),
              page->curve()->height());
        view->resize(before);
        QTRY_COMPARE(view->size(), before);
    }

    // Titles sit with what they name: the bass page's title lines together,
    // each slider's title right above it.
    void bassPageTitlesSitWithWhatTheyName()
    {
        QWidget window;
        window.resize(1256, 560); // what a 1280 x 720 window leaves the page
        auto *page = new BassManagementPage(&window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto labelNamed = [page](const QString &text) -> QLabel * {
            for (auto *label : page->findChildren<QLabel *>()) {
                if (label->text() == text)
                    return label;
            }
            return nullptr;
        };
        const auto area = [&](const QString &text) {
            QLabel *label = labelNamed(text);
            return label != nullptr ? textIn(label, page) : QRect();
        };
        const auto gap = [](const QRect &upper, const QRect &lower) {
            return lower.top() - upper.bottom() - 1;
        };
        QVERIFY(gap(area("低音管理"), area("（SWL/SWR）")) <= 12);
        QVERIFY(gap(area("（SWL/SWR）"), area("只针对SWL/SWR")) <= 12);
        for (const QString text : {"低音增强幅度", "低音弹性幅度"}) {
            QLabel *label = labelNamed(text);
            QVERIFY(label != nullptr);
            const QRect title = textIn(label, page);
            // The slider class has no meta-object of its own: findChild
            // would take any widget for one.
            RichSlider *slider = nullptr;
            for (auto *child : label->parentWidget()->findChildren<QWidget *>()) {
                if (auto *found = dynamic_cast<RichSlider *>(child))
                    slider = found;
            }
            QVERIFY(slider != nullptr);
            const QRect below = areaIn(slider, page);
            QVERIFY2(gap(title, below) <= 12, qPrintable(QString::number(gap(title, below))));
        }
    }
};

QTEST_MAIN(LegibilityTest)
#include "legibility_test.moc"

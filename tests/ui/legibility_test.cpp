// What a user reads at a glance, on the whole program in a 1280 x 720
// window: run at the scale factors of laptops (QT_SCALE_FACTOR 1, 1.5
// and 2; ctest runs each), so that a 200 % display of 2560 x 1440 device
// pixels shows what a 100 % one of 1280 x 720 does.

#include "quorin/controls/digit_field.h"
#include "quorin/main.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "tests/ui/support/ui_test_support.h"

#include <QAbstractScrollArea>
#include <QFontMetricsF>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace quorin;

namespace {

constexpr int timeout = 60000;

// The area the widget takes in `ancestor`'s coordinates.
QRect areaIn(const QWidget *widget, const QWidget *ancestor)
{
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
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
        QTest::qWaitFor([rows] { return !rows->horizontalScrollBar()->isVisible(); }, 1000);
        QVERIFY2(!rows->horizontalScrollBar()->isVisible(),
                 qPrintable(QString("rows %1 wide, content %2, window %3, page %4, range %5")
                                .arg(rows->viewport()->width())
                                .arg(rows->widget()->sizeHint().width())
                                .arg(_session.window()->width())
                                .arg(page->width())
                                .arg(rows->horizontalScrollBar()->maximum())));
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
};

QTEST_MAIN(LegibilityTest)
#include "legibility_test.moc"

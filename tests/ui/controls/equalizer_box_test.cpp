// The band and crossover entry boxes of the equalizer page on their own, with real key, mouse and
// wheel events, on the offscreen platform.

#include "quorin/ui/controls/equalizer_box.h"

#include "control_test_support.h"
#include "quorin/ui/controls/digit_field.h"

#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

using namespace quorin;

// Every slot puts a new box on a plain window and collects what the box reports in a local list.
// Typed values are limited and rounded before they are shown and reported, and text that is no
// number stays as typed without a report. The wheel and the arrow keys differ at the limits: the
// wheel reports the limit again, the keys report nothing.
class EqualizerBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Typing into the entry boxes, with Enter: what shows and what is reported.
    void typedIntoBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<double>>("reported");
        QTest::newRow("gain below the range") << "gain" << 0.0 << "-35"
                                              << "-30.00" << QList<double>{-30};
        // Gain snaps to steps of 0.25: 7.1 is 28.4 steps, so 28 and 7.00; 7.2 is 28.8 steps, so 29
        // and 7.25.
        QTest::newRow("gain down to a quarter") << "gain" << 0.0 << "7.1"
                                                << "7.00" << QList<double>{7};
        QTest::newRow("gain up to a quarter") << "gain" << 0.0 << "7.2"
                                              << "7.25" << QList<double>{7.25};
        QTest::newRow("gain: a letter is skipped, typing goes on")
            << "gain" << 0.0 << "-2a5"
            << "-25.00" << QList<double>{-25};
        QTest::newRow("gain: a lone minus is no number") << "gain" << 1.0 << "-"
                                                         << "-" << QList<double>{};
        // The gain filter lets a second point through, so it is the commit that has to reject the
        // text. It neither corrects the text nor falls back to the old value.
        QTest::newRow("gain: two points are no number") << "gain" << 1.0 << "1.2.3"
                                                        << "1.2.3" << QList<double>{};
        QTest::newRow("gain: the same hundredths are no change") << "gain" << 1.0 << "1.0"
                                                                 << "1.00" << QList<double>{};
        // An empty field does not keep the old 100; it gives 20, which is shown and reported.
        QTest::newRow("frequency left empty") << "frequency" << 100.0 << ""
                                              << "20" << QList<double>{20};
        // The point is dropped like the letter, so 1k2.5 reads as 125 and not as 12.5.
        QTest::newRow("frequency: only digits") << "frequency" << 100.0 << "1k2.5"
                                                << "125" << QList<double>{125};
        // Q is shown and stored in tenths: what is reported is what is shown.
        QTest::newRow("Q rounded down as shown") << "q" << 1.4 << "2.34"
                                                 << "2.3" << QList<double>{2.3};
        // The box already holds 2.3. Cutting 2.37 to tenths would give 2.3 and hide the change;
        // rounding first gives 2.4, which must be reported.
        QTest::newRow("Q rounded up past the same tenth") << "q" << 2.3 << "2.37"
                                                          << "2.4" << QList<double>{2.4};
        QTest::newRow("Q above the range") << "q" << 1.4 << "12"
                                           << "10.0" << QList<double>{10};
        QTest::newRow("crossover above 20000 takes 20000") << "filter" << 20.0 << "25000"
                                                           << "20000" << QList<double>{20000};
    }

    void typedIntoBox()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QList<double>, reported);
        // A kind that matches none of the names falls through to the filter box, so a misspelt
        // name in a row tests the wrong box without an error.
        const EqualizerBoxKind boxKind = kind == "gain"        ? EqualizerBoxKind::gain()
                                         : kind == "frequency" ? EqualizerBoxKind::frequency()
                                         : kind == "q"         ? EqualizerBoxKind::qValue()
                                                               : EqualizerBoxKind::filter();
        // The box's callback holds this list by reference, so it is declared before the window and
        // outlives it.
        QList<double> reports;
        QWidget window;
        auto *box = new EqualizerBox(
            boxKind, value, true, [&reports](double v) { reports.append(v); }, &window);
        // A second widget that can hold the focus, besides the box's field.
        auto *other = new QLineEdit(&window);
        other->move(0, 60);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        controls_test::typeInto(box->field(), typed);
        // Polls instead of checking once, because the focus may leave only after further events
        // are handled. The text and the reports are read after that, when the edit has ended.
        QTRY_VERIFY(!box->field()->hasFocus());
        QCOMPARE(box->field()->text(), shown);
        // Comparing whole lists checks the number of reports too: a value reported twice by one
        // commit fails.
        QCOMPARE(reports, reported);
    }

    void stepping_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("key"); // 0: the wheel, by `notches`
        QTest::addColumn<int>("notches");
        QTest::addColumn<QList<double>>("reported");
        QTest::newRow("wheel up at the top still reports")
            << "gain" << 10.0 << true << 0 << 1 << QList<double>{10};
        QTest::newRow("wheel down") << "gain" << 0.0 << true << 0 << -1 << QList<double>{-0.25};
        QTest::newRow("wheel over a missing band")
            << "gain" << 0.0 << false << 0 << 1 << QList<double>{};
        // The same start as the first wheel row, 10, but with the key: no report here, a repeated
        // 10 there.
        QTest::newRow("arrow up past the top")
            << "gain" << 10.0 << true << int(Qt::Key_Up) << 0 << QList<double>{};
        QTest::newRow("arrow down")
            << "frequency" << 100.0 << true << int(Qt::Key_Down) << 0 << QList<double>{99};
        QTest::newRow("arrow down at the bottom")
            << "filter" << 20.0 << true << int(Qt::Key_Down) << 0 << QList<double>{};
    }

    void stepping()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(bool, enabled);
        QFETCH(int, key);
        QFETCH(int, notches);
        QFETCH(QList<double>, reported);
        // There is no branch for "q" here; a row with that name would get the filter box, so it
        // needs its own branch first.
        const EqualizerBoxKind boxKind = kind == "gain"        ? EqualizerBoxKind::gain()
                                         : kind == "frequency" ? EqualizerBoxKind::frequency()
                                                               : EqualizerBoxKind::filter();
        QList<double> reports;
        QWidget window;
        auto *box = new EqualizerBox(
            boxKind, value, enabled, [&reports](double v) { reports.append(v); }, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Key 0 marks a wheel row. The event is built by hand and sent straight to the field,
        // without a click first. One notch is 120 in the angle delta, so -1 notch sends -120.
        if (key == 0) {
            const QPointF centre = box->field()->rect().center();
            QWheelEvent wheel(centre, box->field()->mapToGlobal(centre), QPoint(),
                              QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(box->field(), &wheel);
        } else {
            QTest::mouseClick(box->field(), Qt::LeftButton);
            // The key test depends on the field having the focus, so it waits for it before
            // sending the key.
            QTRY_VERIFY(box->field()->hasFocus());
            QTest::keyClick(box->field(), Qt::Key(key));
        }
        QCOMPARE(reports, reported);
    }

    void disabledBoxIgnoresTyping()
    {
        QList<double> reports;
        QWidget window;
        auto *box = new EqualizerBox(
            EqualizerBoxKind::gain(), 0, false, [&reports](double v) { reports.append(v); },
            &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(box->field(), Qt::LeftButton);
        QTest::keyClicks(box->field(), "5");
        QTest::keyClick(box->field(), Qt::Key_Return);
        // On an enabled box the 5 with Return would commit 5.00 and Up would step by 0.25; here
        // the text has to stay 0.00 and the list empty.
        QTest::keyClick(box->field(), Qt::Key_Up);
        QCOMPARE(box->field()->text(), QString("0.00"));
        QVERIFY(reports.isEmpty());
    }
};

QTEST_MAIN(EqualizerBoxTest)
#include "equalizer_box_test.moc"

/*
 * Checks the percent entry box, which works in whole numbers from 0 to 100, through real mouse,
 * key and wheel events. A Fixture shows one box, enabled or not, and records what its callback
 * receives. Unlike a box that reports only changes, this one reports whenever its field loses the
 * focus, so a test that clicks into the field and out again must expect that extra value. Steps
 * are reported but not shown; the number changes when setValue hands it in.
 */
#include "quorin/ui/controls/percent_digit_box.h"

#include "control_test_support.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace controls_test;
using Box = quorin::percent::TuningDigitBox;

class PercentDigitBoxTest : public QObject {
    Q_OBJECT

private:
    struct Fixture {
        Reports<int> reports;
        std::unique_ptr<Window> window = std::make_unique<Window>();
        Box *box = nullptr;
        QLineEdit *field = nullptr;

        explicit Fixture(int value, bool enabled = true)
        {
            // The box gets no minimum, maximum or step here; 0, 100 and 1 are its own, and the
            // rows below rely on them.
            box = new Box(value, reports.callback(), enabled);
            field = box->findChild<QLineEdit *>();
            window->show(box);
        }
    };

private slots:
    void typingAndEnter_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<int>>("reports");

        // Enter reports, and the focus loss that follows reports again.
        QTest::newRow("digits") << 5 << "42"
                                << "42" << QList<int>{42, 42};
        QTest::newRow("other characters dropped") << 5 << "a-7.x"
                                                  << "7" << QList<int>{7, 7};
        QTest::newRow("100 accepted") << 5 << "100"
                                      << "100" << QList<int>{100, 100};
        // The filter lets 101 stand in the field; the limit applies only to the value reported.
        QTest::newRow("above 100 is taken as 100") << 5 << "101"
                                                   << "101" << QList<int>{100, 100};
        QTest::newRow("empty is 0") << 5 << ""
                                    << "" << QList<int>{0, 0};
    }

    void typingAndEnter()
    {
        QFETCH(int, value);
        QFETCH(QString, keys);
        Fixture f(value);
        QTest::mouseClick(f.field, Qt::LeftButton);
        QVERIFY(f.field->hasFocus());
        retype(f.field, keys);
        // Read before Enter, so it shows the text as typed, not what a commit makes of it.
        QTEST(f.field->text(), "shown");
        QVERIFY(f.reports.values.isEmpty());
        QTest::keyClick(f.field, Qt::Key_Return);
        QVERIFY(!f.field->hasFocus());
        QTEST(f.reports.values, "reports");
    }

    void focusLossReportsEvenWithoutTyping()
    {
        Fixture f(37);
        QTest::mouseClick(f.field, Qt::LeftButton);
        QTest::mouseClick(f.window->elsewhere, Qt::LeftButton);
        // Nothing was typed, yet the 37 is reported once: there is no comparison with the old
        // value.
        QCOMPARE(f.reports.values, QList<int>{37});
    }

    void buttons_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<int>>("reports");

        QTest::newRow("plus") << 41 << "+" << QList<int>{42};
        QTest::newRow("plus at 99") << 99 << "+" << QList<int>{100};
        // A button at its limit stays silent, while the wheel at 100 reports 100 again.
        QTest::newRow("plus at 100") << 100 << "+" << QList<int>{};
        QTest::newRow("minus") << 41 << "-" << QList<int>{40};
        QTest::newRow("minus at 0") << 0 << "-" << QList<int>{};
    }

    void buttons()
    {
        QFETCH(int, value);
        QFETCH(QString, button);
        Fixture f(value);
        // The fetched variable named button hides the helper of the same name, so the helper needs
        // its namespace. The field is not clicked first, since leaving it would add a report of
        // its own.
        auto *target = controls_test::button(f.box, button);
        QVERIFY(target != nullptr);
        QTest::mouseClick(target, Qt::LeftButton);
        QTEST(f.reports.values, "reports");
        QCOMPARE(f.field->text(), QString::number(value)); // shows only what the page hands it
    }

    void wheel_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("angleDelta");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QList<int>>("reports");

        const int plain = Qt::NoScrollPhase;
        QTest::newRow("notch up") << 50 << 120 << plain << QList<int>{51};
        QTest::newRow("notch down") << 50 << -120 << plain << QList<int>{49};
        QTest::newRow("up at 100 reports 100 again") << 100 << 120 << plain << QList<int>{100};
        QTest::newRow("down at 0 reports 0 again") << 0 << -120 << plain << QList<int>{0};
        // 3 eighths of a degree are 0.375, rounded to 0, and 0 is not up, so 50 becomes 49. From
        // 4, which is 0.5 and rounds to 1, the step goes up.
        QTest::newRow("0.375 degrees rounds to 0: down") << 50 << 3 << plain << QList<int>{49};
        QTest::newRow("0.5 degrees rounds to 1: up") << 50 << 4 << plain << QList<int>{51};
        // Begin and end events of a gesture carry an angle of 0. Without a check of the phase they
        // would count as a step down, as the 0.375 degree row does, and each gesture would lower
        // the value.
        QTest::newRow("gesture begin ignored") << 50 << 0 << int(Qt::ScrollBegin) << QList<int>{};
        QTest::newRow("gesture end ignored") << 50 << 0 << int(Qt::ScrollEnd) << QList<int>{};
    }

    void wheel()
    {
        QFETCH(int, value);
        QFETCH(int, angleDelta);
        QFETCH(int, phase);
        Fixture f(value);
        QTest::mouseClick(f.field, Qt::LeftButton); // the wheel steps a box with the focus
        // Must return true for the ignored gesture rows too: they give no step, but the box still
        // takes the event.
        QVERIFY(sendWheel(f.field, angleDelta, Qt::ScrollPhase(phase)));
        QTEST(f.reports.values, "reports");
    }

    void arrowKeys_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("reports");

        QTest::newRow("up") << 7 << int(Qt::Key_Up) << QList<int>{8};
        QTest::newRow("up at 100") << 100 << int(Qt::Key_Up) << QList<int>{};
        QTest::newRow("down") << 7 << int(Qt::Key_Down) << QList<int>{6};
        QTest::newRow("down at 0") << 0 << int(Qt::Key_Down) << QList<int>{};
    }

    void arrowKeys()
    {
        QFETCH(int, value);
        QFETCH(int, key);
        Fixture f(value);
        QTest::mouseClick(f.field, Qt::LeftButton);
        f.field->setCursorPosition(0);
        // Consumed either way, and the caret stays where it was.
        QVERIFY(sendKey(f.field, Qt::Key(key)));
        // A rewritten text would have moved the caret to the end.
        QCOMPARE(f.field->cursorPosition(), 0);
        QTEST(f.reports.values, "reports");
    }

    void disabledTakesNoInput()
    {
        Fixture f(40, false);
        QTest::mouseClick(controls_test::button(f.box, "+"), Qt::LeftButton);
        QTest::mouseClick(controls_test::button(f.box, "-"), Qt::LeftButton);
        // The enabled box takes the wheel event; the disabled one has to leave it.
        QVERIFY(!sendWheel(f.field, 120));
        QTest::mouseClick(f.field, Qt::LeftButton);
        QVERIFY(!f.field->hasFocus());
        // QTest sends these keys to the field itself, so they reach it although the click gave it
        // no focus.
        QTest::keyClicks(f.field, "7");
        QTest::keyClick(f.field, Qt::Key_Up);
        QTest::keyClick(f.field, Qt::Key_Return);
        QCOMPARE(f.field->text(), QString("40"));
        QVERIFY(f.reports.values.isEmpty());
    }

    void numberIsWhiteOnlyWhenEnabled_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true;
        QTest::newRow("disabled") << false;
    }

    void numberIsWhiteOnlyWhenEnabled()
    {
        QFETCH(bool, enabled);
        Fixture f(88, enabled);
        QCOMPARE(f.box->size(), QSize(68, 18));
        // Inside the black box between the two 15 px buttons: the number and "%".
        const int whitest = whitestIn(render(f.box), QRect(17, 2, 34, 14));
        // The limits lie far apart on purpose: a value from 160 to 230 fails both ways, so a
        // half-dimmed number cannot pass as either state. The message prints the measured value.
        if (enabled)
            QVERIFY2(whitest > 230, qPrintable(QString::number(whitest)));
        else
            QVERIFY2(whitest < 160, qPrintable(QString::number(whitest)));
    }

    void setValueReplacesTypingWithoutReporting()
    {
        Fixture f(10);
        QTest::mouseClick(f.field, Qt::LeftButton);
        retype(f.field, "9");
        f.box->setValue(64);
        QCOMPARE(f.field->text(), QString("64"));
        // The caret stands after the last digit of 64.
        QCOMPARE(f.field->cursorPosition(), 2);
        QVERIFY(f.reports.values.isEmpty());
        // The click on "+" first ends the edit, which reports the value shown.
        QTest::mouseClick(controls_test::button(f.box, "+"), Qt::LeftButton);
        // Losing the focus reports 64, the value handed in and not the typed 9; the button then
        // steps from 64 to 65. The order matters to a page that keeps the last report.
        QCOMPARE(f.reports.values, (QList<int>{64, 65}));
    }
};

QTEST_MAIN(PercentDigitBoxTest)
#include "percent_digit_box_test.moc"

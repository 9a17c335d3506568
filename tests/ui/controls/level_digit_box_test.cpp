/*
 * Checks the level entry box with the ranges, steps and decimals of several pages, and briefly the
 * gain box built on fixed defaults. A Fixture puts one box on a window and records its callback;
 * the slots then type, turn the wheel or press arrow keys and compare text and reports. A commit
 * limits and rounds the typed number, and reports it only if it differs from the value the box
 * holds. That value changes through setValue, not through a reported step, so repeated steps start
 * from the same number until the page answers.
 */
#include "quorin/ui/controls/level_digit_box.h"

#include "control_test_support.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace controls_test;

namespace {

// The boxes of the pages: min, max, step, digits, unit.
struct Kind {
    double min;
    double max;
    double step;
    int digits;
    const char *unit;
};
const Kind masterVolume{-30, 5, 1, 0, "dB"};
const Kind gateThreshold{-90, -50, 1, 0, "dB"};
const Kind gateTime{1, 20, 1, 0, "s"};
const Kind outputVolume{-20, 20, 0.25, 2, "dB"};

} // namespace

// Lets a Kind travel through the test table as a QVariant, as addColumn and QFETCH need. It has to
// stand outside the namespace and before the first use.
Q_DECLARE_METATYPE(Kind)

class LevelDigitBoxTest : public QObject {
    Q_OBJECT

private:
    struct Fixture {
        // Destroyed after the window, since members go in reverse order; the box's callback feeds
        // this list.
        Reports<double> reports;
        std::unique_ptr<Window> window = std::make_unique<Window>();
        quorin::level::TuningDigitBox *box = nullptr;
        QLineEdit *field = nullptr;

        Fixture(const Kind &kind, double value)
        {
            box = new quorin::level::TuningDigitBox(kind.min, kind.max, value, kind.step,
                                                    kind.digits, reports.callback(), kind.unit);
            field = box->findChild<QLineEdit *>();
            window->show(box);
        }

        // Replaces the text and ends the edit, by Enter or by a click on the other widget. A
        // failing QVERIFY in here returns only from this helper: the test is marked as failed, but
        // its caller still runs on.
        void typeAndCommit(const QString &keys, bool byEnter)
        {
            QTest::mouseClick(field, Qt::LeftButton);
            QVERIFY(field->hasFocus());
            retype(field, keys);
            if (byEnter)
                QTest::keyClick(field, Qt::Key_Return);
            else
                QTest::mouseClick(window->elsewhere, Qt::LeftButton);
            QVERIFY(!field->hasFocus());
        }
    };

private slots:
    void typingFilter_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");

        QTest::newRow("minus first") << "-5.5"
                                     << "-5.5";
        // The filter accepts any number of points; whether the text is a number is decided at the
        // commit.
        QTest::newRow("points pass") << "1.2.3"
                                     << "1.2.3";
        // A refused character is skipped; what is typed after it counts.
        QTest::newRow("1, a, 2 gives 12") << "1a2"
                                          << "12";
        QTest::newRow("minus later skipped") << "5-3"
                                             << "53";
        QTest::newRow("second minus skipped") << "-4-4"
                                              << "-44";
        QTest::newRow("letter first skipped") << "x12"
                                              << "12";
        // The Backspace must remove the 2. The skipped a never entered the text, so there is
        // nothing of it to delete, and 3 then follows the 1.
        QTest::newRow("Backspace after a skipped letter") << "12a\b3"
                                                          << "13";
    }

    void typingFilter()
    {
        QFETCH(QString, keys);
        Fixture f(outputVolume, 0);
        QTest::mouseClick(f.field, Qt::LeftButton);
        retype(f.field, keys);
        QTEST(f.field->text(), "kept");
        QVERIFY(f.reports.values.isEmpty());
    }

    void commit_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QList<double>>("reports");

        struct Case {
            const char *name;
            Kind kind;
            double value;
            const char *keys;
            const char *shown;
            QList<double> reports;
        };
        // Typed numbers go to the nearest step, halves away from zero, and into the range. With
        // steps of 0.25, 3.125 is 12.5 steps, so 13 and 3.25; -0.125 is -0.5 steps, so -1 and
        // -0.25. -0.1 is -0.4 steps and gives zero, which must show as 0.00 without a minus. A
        // cleared gate field ends at -50, the upper limit, where a 0 would be limited to as well.
        const Case cases[] = {
            {"master 7 clamps to 5", masterVolume, 0, "7", "5", {5}},
            {"master -30.4 rounds to -30", masterVolume, 0, "-30.4", "-30", {-30}},
            {"master -2.5 rounds away from zero", masterVolume, 0, "-2.5", "-3", {-3}},
            {"gate cleared becomes -50", gateThreshold, -70, "", "-50", {-50}},
            {"gate cleared at -50 reports nothing", gateThreshold, -50, "", "-50", {}},
            {"time 0 clamps to 1", gateTime, 5, "0", "1", {1}},
            {"gain 3.1 shown 3.00", outputVolume, 0, "3.1", "3.00", {3.0}},
            {"gain 3.125 half away to 3.25", outputVolume, 0, "3.125", "3.25", {3.25}},
            {"gain -0.125 half away to -0.25", outputVolume, 0, "-0.125", "-0.25", {-0.25}},
            {"gain 25 clamps to 20", outputVolume, 0, "25", "20.00", {20}},
            {"gain 1a2 is 12", outputVolume, 0, "1a2", "12.00", {12}},
            {"gain -0.1 shows 0.00", outputVolume, 3, "-0.1", "0.00", {0}},
            {"same value reports nothing", outputVolume, 2.5, "2.5", "2.50", {}},
            {"lone minus stays as typed", outputVolume, 2.5, "-", "-", {}},
            {"lone point stays as typed", outputVolume, 2.5, ".", ".", {}},
            {"two points stay as typed", outputVolume, 2.5, "1.2.3", "1.2.3", {}},
        };
        for (const Case &c : cases) {
            // Both ways of committing must leave the same text and the same reports, so every case
            // gets two rows.
            for (const bool byEnter : {true, false}) {
                const QString name = QString("%1, %2").arg(c.name, byEnter ? "Enter" : "leave");
                QTest::newRow(qPrintable(name)) << c.kind << c.value << QString(c.keys) << byEnter
                                                << QString(c.shown) << c.reports;
            }
        }
    }

    // Enter aligns the text and leaves the field; leaving is what reports, once.
    void commit()
    {
        QFETCH(Kind, kind);
        QFETCH(double, value);
        QFETCH(QString, keys);
        QFETCH(bool, byEnter);
        Fixture f(kind, value);
        f.typeAndCommit(keys, byEnter);
        QTEST(f.field->text(), "shown");
        // The whole list is compared, so Enter followed by the loss of focus must not report
        // twice.
        QTEST(f.reports.values, "reports");
    }

    void clickingInAndOutReportsNothing()
    {
        Fixture f(masterVolume, -12);
        QTest::mouseClick(f.field, Qt::LeftButton);
        QTest::mouseClick(f.window->elsewhere, Qt::LeftButton);
        QCOMPARE(f.field->text(), QString("-12"));
        // Leaving compares with the held value, so an untouched -12 is no change.
        QVERIFY(f.reports.values.isEmpty());
    }

    void wheel_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("angleDelta");
        QTest::addColumn<QList<double>>("reports");

        QTest::newRow("up") << masterVolume << -10.0 << 120 << QList<double>{-9};
        QTest::newRow("down") << masterVolume << -10.0 << -120 << QList<double>{-11};
        // The wheel limits its result and reports it even if nothing changed: 5 + 1 is 6, limited
        // to 5.
        QTest::newRow("up at max reports max") << masterVolume << 5.0 << 120 << QList<double>{5};
        QTest::newRow("down at min reports min")
            << gateThreshold << -90.0 << -120 << QList<double>{-90};
        QTest::newRow("gain step") << outputVolume << 1.0 << 120 << QList<double>{1.25};
        // The angle is in eighths of a degree: 3 is 0.375 degrees, which counts as 0 when rounded,
        // and everything not above 0 steps down. 4 is 0.5 degrees, rounds to 1 and steps up.
        QTest::newRow("0.375 degrees steps down")
            << outputVolume << 1.0 << 3 << QList<double>{0.75};
        QTest::newRow("0.5 degrees steps up") << outputVolume << 1.0 << 4 << QList<double>{1.25};
        // A value from a file may lie between the steps: one step from it,
        // not to the grid.
        QTest::newRow("off the grid up") << outputVolume << -3.13 << 120 << QList<double>{-2.88};
        QTest::newRow("off the grid down") << outputVolume << -3.13 << -120 << QList<double>{-3.38};
        // 19.9 + 0.25 is 20.15, which the wheel limits to 20. The arrow key drops the same step.
        QTest::newRow("off the grid up to max") << outputVolume << 19.9 << 120 << QList<double>{20};
    }

    void wheel()
    {
        QFETCH(Kind, kind);
        QFETCH(double, value);
        QFETCH(int, angleDelta);
        Fixture f(kind, value);
        QTest::mouseClick(f.field, Qt::LeftButton); // the wheel steps a box with the focus
        QVERIFY(sendWheel(f.field, angleDelta));
        QTEST(f.reports.values, "reports");
    }

    void arrowKeys_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<double>>("reports");

        QTest::newRow("up") << masterVolume << 4.0 << int(Qt::Key_Up) << QList<double>{5};
        QTest::newRow("up at max") << masterVolume << 5.0 << int(Qt::Key_Up) << QList<double>{};
        QTest::newRow("down") << gateTime << 2.0 << int(Qt::Key_Down) << QList<double>{1};
        QTest::newRow("down at min") << gateTime << 1.0 << int(Qt::Key_Down) << QList<double>{};
        QTest::newRow("gain up to max")
            << outputVolume << 19.75 << int(Qt::Key_Up) << QList<double>{20};
        QTest::newRow("off the grid up")
            << outputVolume << -3.13 << int(Qt::Key_Up) << QList<double>{-2.88};
        QTest::newRow("off the grid down")
            << outputVolume << 0.01 << int(Qt::Key_Down) << QList<double>{-0.24};
        // The step would end at 20.15, above the limit. The key then reports nothing, rather than
        // stopping at 20 as the wheel does; 19.75 reaches exactly 20 and is reported.
        QTest::newRow("off the grid past max")
            << outputVolume << 19.9 << int(Qt::Key_Up) << QList<double>{};
    }

    void arrowKeys()
    {
        QFETCH(Kind, kind);
        QFETCH(double, value);
        QFETCH(int, key);
        Fixture f(kind, value);
        QTest::mouseClick(f.field, Qt::LeftButton);
        // The box only reports a step and leaves its own text alone, so the text before the key is
        // the one expected after it.
        const QString before = f.field->text();
        // Puts the caret where a rewrite of the text would show: QLineEdit::setText moves it to
        // the end.
        f.field->setCursorPosition(0);
        QVERIFY(sendKey(f.field, Qt::Key(key)));
        QCOMPARE(f.field->cursorPosition(), 0);
        QCOMPARE(f.field->text(), before);
        QTEST(f.reports.values, "reports");
    }

    void refreshReplacesTypingWithoutReporting()
    {
        Fixture f(outputVolume, 0);
        QCOMPARE(f.field->text(), QString("0.00"));
        QTest::mouseClick(f.field, Qt::LeftButton);
        retype(f.field, "7");
        // The field still has the focus and an uncommitted 7, which the new value must replace.
        f.box->setValue(-4.5);
        QCOMPARE(f.field->text(), QString("-4.50"));
        // The caret sits after the last of the five characters of -4.50.
        QCOMPARE(f.field->cursorPosition(), 5);
        QVERIFY(f.reports.values.isEmpty());
        // The box now compares with the new value: leaving reports nothing.
        QTest::mouseClick(f.window->elsewhere, Qt::LeftButton);
        QVERIFY(f.reports.values.isEmpty());
    }

    void gainDefaults()
    {
        Reports<double> reports;
        Window window;
        // Only a value and a callback are given, so decimals and step come from the class itself.
        auto *box = new quorin::gain::TuningDigitBox(19.75, reports.callback());
        window.show(box);
        auto *field = box->findChild<QLineEdit *>();
        QCOMPARE(field->text(), QString("19.75"));
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(sendWheel(field, 120));
        // The second turn also starts at 19.75, because the first one was only reported and never
        // handed back with setValue: 19.75 + 0.25 is 20, then 19.75 - 0.25 is 19.5, not 19.75.
        QVERIFY(sendWheel(field, -120));
        // The parentheses keep the comma inside the braces from splitting the macro argument.
        QCOMPARE(reports.values, (QList<double>{20, 19.5}));
    }
};

QTEST_MAIN(LevelDigitBoxTest)
#include "level_digit_box_test.moc"

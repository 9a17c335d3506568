/*
 * Drives the delay entry box with real mouse, key and wheel events and checks two results: the
 * text in its fields and the values its callback receives. A slot with a matching _data slot runs
 * once per row, and each run builds its own Fixture, so no row inherits focus, text or reports
 * from another. Typing must report nothing; a report comes from a commit, by Enter or by clicking
 * elsewhere, or from a step. A value handed in through setValue must change both fields and stay
 * silent.
 */
#include "quorin/ui/controls/delay_digit_box.h"

#include "control_test_support.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace controls_test;
using Box = quorin::delay::TuningDigitBox;

class DelayDigitBoxTest : public QObject {
    Q_OBJECT

private:
    // The delay box of the delay/phase page: 0..20 ms in steps of 0.02, two decimals.
    struct Fixture {
        // Declared before the window, so it is destroyed after it: members go in reverse order,
        // and the callback handed to the box feeds this list.
        Reports<double> reports;
        std::unique_ptr<Window> window = std::make_unique<Window>();
        Box *box = nullptr;
        QLineEdit *milliseconds = nullptr;
        QLineEdit *centimetres = nullptr;

        explicit Fixture(double value)
        {
            box = new Box(0, 20, value, 0.02, 2, reports.callback());
            // The two fields are told apart only by their read-only flag: the read-only one shows
            // centimetres, the editable one milliseconds. A further line edit in the box would
            // silently overwrite one of these pointers.
            for (auto *field : box->findChildren<QLineEdit *>())
                (field->isReadOnly() ? centimetres : milliseconds) = field;
            window->show(box);
        }
    };

private slots:
    void typingFilter_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");

        QTest::newRow("digits and a point") << "12.3"
                                            << "12.3";
        QTest::newRow("other characters removed") << "a1-b5"
                                                  << "15";
        // A value out of the range is taken at the commit, as its nearest limit.
        QTest::newRow("25 kept until the commit") << "25"
                                                  << "25";
        QTest::newRow("12.34 typed in full") << "12.34"
                                             << "12.34";
        // The filter leaves the text as typed and adds no leading zero.
        QTest::newRow("a point first starts a fraction") << ".5"
                                                         << ".5";
        QTest::newRow("second point refused") << "1.."
                                              << "1.";
        QTest::newRow("20 accepted") << "20"
                                     << "20";
    }

    void typingFilter()
    {
        QFETCH(QString, keys);
        Fixture f(3);
        QTest::mouseClick(f.milliseconds, Qt::LeftButton);
        // No Enter and no click elsewhere follow, so the text is what the filter alone let
        // through, and the list of reports has to be still empty.
        retype(f.milliseconds, keys);
        QTEST(f.milliseconds->text(), "kept");
        QVERIFY(f.reports.values.isEmpty());
    }

    void commit_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QList<double>>("reports");

        struct Case {
            const char *name;
            double value;
            const char *keys;
            QList<double> reports;
        };
        // Commits snap to the 0.02 grid. 0.03 is 1.5 steps, which rounds to 2 and gives 0.04; 1.01
        // is 50.5 steps, which rounds to 51 and gives 1.02. An empty list means that no report may
        // come: a lone point holds no number, while an empty field counts as 0.
        const Case cases[] = {
            {"typed value", 3, "12.3", {12.3}},
            {"empty is 0", 3, "", {0}},
            {"half step rounds away from zero", 3, "0.03", {0.04}},
            {"off-grid value rounds", 3, "1.01", {1.02}},
            {"trailing point", 3, "20.", {20}},
            {"unchanged value reports again", 5, "5", {5}},
            {"lone point keeps the value", 5, ".", {}},
        };
        for (const Case &c : cases) {
            // Each case runs with both ways of committing, because Enter and leaving the field
            // must give the same single report.
            for (const bool byEnter : {true, false}) {
                const QString name = QString("%1, %2").arg(c.name, byEnter ? "Enter" : "leave");
                QTest::newRow(qPrintable(name))
                    << c.value << QString(c.keys) << byEnter << c.reports;
            }
        }
    }

    void commit()
    {
        QFETCH(double, value);
        QFETCH(QString, keys);
        QFETCH(bool, byEnter);
        QFETCH(QList<double>, reports);
        Fixture f(value);
        QTest::mouseClick(f.milliseconds, Qt::LeftButton);
        retype(f.milliseconds, keys);
        if (byEnter)
            QTest::keyClick(f.milliseconds, Qt::Key_Return);
        else
            QTest::mouseClick(f.window->elsewhere, Qt::LeftButton);
        // Enter has to give up the focus as well, not only a click elsewhere.
        QVERIFY(!f.milliseconds->hasFocus());
        // The count is checked first: a failed QCOMPARE returns from the slot, so the loop cannot
        // read past the end of the recorded values. Comparing element by element uses the tolerant
        // comparison for doubles, which a sum such as 12.32 + 0.02 may need.
        QCOMPARE(f.reports.values.size(), reports.size());
        for (int i = 0; i < reports.size(); ++i)
            QCOMPARE(f.reports.values.at(i), reports.at(i));
    }

    void stepping_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QList<double>>("reports");

        // Buttons, arrow keys and the wheel step by 0.02; only the wheel reports at the ends.
        QTest::newRow("plus") << 12.32 << "+" << QList<double>{12.34};
        QTest::newRow("plus to max") << 19.98 << "+" << QList<double>{20};
        QTest::newRow("plus at max") << 20.0 << "+" << QList<double>{};
        QTest::newRow("minus") << 0.04 << "-" << QList<double>{0.02};
        QTest::newRow("minus at min") << 0.0 << "-" << QList<double>{};
        QTest::newRow("up key") << 19.98 << "up" << QList<double>{20};
        QTest::newRow("up key at max") << 20.0 << "up" << QList<double>{};
        QTest::newRow("down key at min") << 0.0 << "down" << QList<double>{};
        QTest::newRow("wheel up") << 5.0 << "wheel 120" << QList<double>{5.02};
        // At a limit the wheel reports the limit again, where the button and the arrow key stay
        // silent.
        QTest::newRow("wheel up at max reports max") << 20.0 << "wheel 120" << QList<double>{20};
        QTest::newRow("wheel down at min reports min") << 0.0 << "wheel -120" << QList<double>{0};
        // Wheel angles come in eighths of a degree, so 3 is 0.375 degrees. Such a small positive
        // turn still counts as a step down: 5.00 becomes 4.98.
        QTest::newRow("wheel 0.375 degrees steps down") << 5.0 << "wheel 3" << QList<double>{4.98};
    }

    void stepping()
    {
        QFETCH(double, value);
        QFETCH(QString, input);
        QFETCH(QList<double>, reports);
        Fixture f(value);
        if (input == "+" || input == "-") {
            QTest::mouseClick(button(f.box, input), Qt::LeftButton);
        } else if (input.startsWith("wheel")) {
            QTest::mouseClick(f.milliseconds, Qt::LeftButton); // the wheel steps with the focus
            // The number after the space is the angle, so "wheel -120" sends -120.
            QVERIFY(sendWheel(f.milliseconds, input.section(' ', 1).toInt()));
        } else {
            QTest::mouseClick(f.milliseconds, Qt::LeftButton);
            QVERIFY(sendKey(f.milliseconds, input == "up" ? Qt::Key_Up : Qt::Key_Down));
        }
        QCOMPARE(f.reports.values.size(), reports.size());
        for (int i = 0; i < reports.size(); ++i)
            QCOMPARE(f.reports.values.at(i), reports.at(i));
    }

    void wheelOverCentimetresDoesNothing()
    {
        Fixture f(5);
        sendWheel(f.centimetres, 120);
        QVERIFY(f.reports.values.isEmpty());
    }

    void display_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("milliseconds");
        QTest::addColumn<QString>("centimetres");

        // The centimetres are the milliseconds times 34: 12.34 * 34 = 419.56.
        QTest::newRow("1 ms") << 1.0 << "1.00"
                              << "34.00";
        QTest::newRow("12.34 ms") << 12.34 << "12.34"
                                  << "419.56";
        QTest::newRow("20 ms") << 20.0 << "20.00"
                               << "680.00";
    }

    void display()
    {
        QFETCH(double, value);
        // Starts at 0 and leaves an uncommitted 7 in the field. No row expects either, so the
        // texts checked below can only come from setValue, which must win over unfinished typing.
        Fixture f(0);
        QTest::mouseClick(f.milliseconds, Qt::LeftButton);
        retype(f.milliseconds, "7");
        f.box->setValue(value);
        QTEST(f.milliseconds->text(), "milliseconds");
        QTEST(f.centimetres->text(), "centimetres");
        QCOMPARE(f.milliseconds->cursorPosition(), f.milliseconds->text().size());
        QVERIFY(f.reports.values.isEmpty());
    }
};

// The test class is declared in a .cpp, so its moc output has to be included after it; without
// that the slots cannot be found or linked.
QTEST_MAIN(DelayDigitBoxTest)
#include "delay_digit_box_test.moc"

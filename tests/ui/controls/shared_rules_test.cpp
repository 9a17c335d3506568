// What every digit box and drop-down shares: the wheel acts only on the control that has the
// keyboard focus, and only the vertical wheel steps; a step after typing goes from the typed value;
// an entry out of range is pulled back to the nearest limit; a refused character is skipped and
// typing goes on.

#include "quorin/ui/controls/delay_digit_box.h"
#include "quorin/ui/controls/level_digit_box.h"
#include "quorin/ui/controls/percent_digit_box.h"
#include "quorin/ui/controls/wheel_focus.h"

#include "control_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace controls_test;

namespace {

// Counts the wheel events that reach a widget (passed on by the controls inside it).
class WheelCounter : public QObject {
public:
    int count = 0;

    // Returns false so that the window still handles the event; the filter only watches. Installed
    // on the window, it sees a wheel event only once the control inside has ignored it and Qt has
    // passed it up to the parent.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel)
            ++count;
        return false;
    }
};

// A box as a page holds it: what it reports is stored, and the box is handed the stored value at
// the next turn of the event loop, once however often it reported, as the pages refresh.
struct Page {
    std::unique_ptr<Window> window = std::make_unique<Window>();
    WheelCounter passedOn;
    // The control under test, and the context object of the queued refresh: if it is destroyed
    // first, the refresh is dropped.
    QWidget *box = nullptr;
    // The editable field of the box, the target of clicks, keys and wheel.
    QLineEdit *field = nullptr;
    QList<double> reports;
    // Hands a value to the box whatever its class, since the boxes' setValue functions differ:
    // percent takes an int, the others a double.
    std::function<void(double)> showStored;
    double stored = 0;
    // True from the first report until the queued refresh runs, so that several reports lead to
    // one refresh.
    bool refreshing = false;

    // Builds the box named by kind. The last branch takes whatever name is left, so "output
    // volume" and also a misspelt kind give the gain box. The report callback captures this, so a
    // Page has to stay where it was built.
    Page(const QString &kind, double value)
    {
        const auto report = [this](double reported) { _report(reported); };
        if (kind == "percent") {
            auto *percent = new quorin::percent::TuningDigitBox(static_cast<int>(value), report);
            showStored = [percent](double shown) { percent->setValue(static_cast<int>(shown)); };
            box = percent;
        } else if (kind == "delay") {
            // The box runs from 0 to 20 in steps of 0.02; the rows below rely on it, as 5 stepped
            // up gives 5.02 and an entry of 25 gives 20.
            auto *delay = new quorin::delay::TuningDigitBox(0, 20, value, 0.02, 2, report);
            showStored = [delay](double shown) { delay->setValue(shown); };
            box = delay;
        } else {
            // The gain box is held through the same pointer as the two level boxes, so one setter
            // serves all three. The level boxes differ in their limits: -30 to 5 for the master
            // volume, -90 to -50 for the gate threshold.
            quorin::level::TuningDigitBox *level = nullptr;
            if (kind == "master volume")
                level = new quorin::level::TuningDigitBox(-30, 5, value, 1, 0, report, "dB");
            else if (kind == "gate threshold")
                level = new quorin::level::TuningDigitBox(-90, -50, value, 1, 0, report, "dB");
            else
                level = new quorin::gain::TuningDigitBox(value, report);
            showStored = [level](double shown) { level->setValue(shown); };
            box = level;
        }
        // A delay box also has a read-only centimetre field, which must not be picked. Should a
        // box have several editable fields, the last one found is used.
        for (auto *candidate : box->findChildren<QLineEdit *>()) {
            if (!candidate->isReadOnly())
                field = candidate;
        }
        window->show(box);
        window->window.installEventFilter(&passedOn);
    }

    // Puts the focus in the field by a real click and types the keys, leaving the entry
    // unconfirmed: the tests themselves decide whether a step, a click elsewhere or Tab ends it. A
    // failing QVERIFY leaves only this helper, and the calling test goes on.
    void type(const QString &keys)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        retype(field, keys);
    }

    // Makes one step by the named means. Names other than the two buttons and two keys are taken
    // as wheel turns, and there everything but "wheel up" turns down. 120 is one notch of an
    // ordinary wheel. Key and wheel must be accepted by the field, not merely delivered.
    void step(const QString &how)
    {
        if (how == "+" || how == "-") {
            QTest::mouseClick(button(box, how), Qt::LeftButton);
        } else if (how == "up" || how == "down") {
            QVERIFY(sendKey(field, how == "up" ? Qt::Key_Up : Qt::Key_Down));
        } else {
            QVERIFY(sendWheel(field, how == "wheel up" ? 120 : -120));
        }
    }

private:
    // Records the report at once but puts off the refresh, so a box cannot count on getting its
    // value back before the next input. Reports of 1 and 1.02 in one turn leave stored at 1.02 and
    // cause a single showStored(1.02).
    void _report(double reported)
    {
        reports.append(reported);
        stored = reported;
        // exchange sets the flag and returns its old state: true means a refresh is already
        // queued, and that one will read the newer stored value.
        if (std::exchange(refreshing, true))
            return;
        QTimer::singleShot(0, box, [this] {
            // Cleared before the box is set, so a report made during showStored would queue a
            // refresh of its own instead of being lost.
            refreshing = false;
            showStored(stored);
        });
    }
};

} // namespace

// The tests on digit boxes name a kind of box in each row and build a new Page from it, so no
// focus, text or pending refresh is carried from one row to the next. The drop-down tests use a
// plain Window, as they have no stored value to hand back.
class SharedRulesTest : public QObject {
    Q_OBJECT

private slots:
    void wheelStepsOnlyAFocusedBoxVertically_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QPoint>("angleDelta");
        QTest::addColumn<QList<double>>("reports");

        struct Kind {
            const char *kind;
            double value;
            // The value expected after one notch up: the step is 1 for percent and master volume,
            // 0.25 for output volume and 0.02 for delay.
            double up;
        };
        const Kind kinds[] = {
            {"percent", 50, 51},
            {"master volume", -10, -9},
            {"output volume", 1, 1.25},
            {"delay", 5, 5.02},
        };
        for (const Kind &k : kinds) {
            // Starts a row with the kind and value already filled in; the caller must add the
            // other three columns in the order they were declared. With four kinds and six calls
            // this makes 24 rows.
            const auto row = [&k](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QString("%1, %2").arg(k.kind, name)))
                       << QString(k.kind) << k.value;
            };
            row("not focused") << false << QPoint(0, 120) << QList<double>{};
            row("not focused, down") << false << QPoint(0, -120) << QList<double>{};
            row("focused") << true << QPoint(0, 120) << QList<double>{k.up};
            row("focused, sideways right") << true << QPoint(120, 0) << QList<double>{};
            row("focused, sideways left") << true << QPoint(-120, 0) << QList<double>{};
            // Only the vertical part counts: -60 sideways neither blocks the step nor changes its
            // size.
            row("focused, slanting upward") << true << QPoint(-60, 120) << QList<double>{k.up};
        }
    }

    // A wheel the box does not take goes on to the page, which scrolls.
    void wheelStepsOnlyAFocusedBoxVertically()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(bool, focused);
        QFETCH(QPoint, angleDelta);
        QFETCH(QList<double>, reports);
        Page page(kind, value);
        if (focused) {
            QTest::mouseClick(page.field, Qt::LeftButton);
            QVERIFY(page.field->hasFocus());
        }
        const QString shown = page.field->text();
        // Whether the field accepted the event. Acceptance has to go with a report, because Qt
        // passes an ignored wheel event on to the parent.
        const bool taken = sendWheel(page.field, angleDelta);
        QCOMPARE(page.reports, reports);
        QCOMPARE(taken, !reports.isEmpty());
        QCOMPARE(page.passedOn.count, taken ? 0 : 1);
        // Holds for the focused rows too: the box reports the new value but keeps its old text
        // until the page hands the value back, and the event loop has not turned since the wheel.
        QCOMPARE(page.field->text(), shown);
    }

    // Two reports are expected in each row: the typed value, which the step confirms first, and
    // then the stepped one.
    void stepAfterTypingGoesFromTheTypedValue_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QList<double>>("reports");
        QTest::addColumn<QString>("shown");

        QTest::newRow("delay, plus") << "delay" << 0.0 << "1"
                                     << "+" << QList<double>{1, 1.02} << "1.02";
        // The start value tells the two bases apart: from the typed 1 a step down gives 0.98, from
        // the old 5 it would give 4.98.
        QTest::newRow("delay, minus") << "delay" << 5.0 << "1"
                                      << "-" << QList<double>{1, 0.98} << "0.98";
        QTest::newRow("delay, Up") << "delay" << 0.0 << "1"
                                   << "up" << QList<double>{1, 1.02} << "1.02";
        QTest::newRow("delay, wheel down") << "delay" << 0.0 << "1"
                                           << "wheel down" << QList<double>{1, 0.98} << "0.98";
        QTest::newRow("percent, plus") << "percent" << 10.0 << "30"
                                       << "+" << QList<double>{30, 31} << "31";
        QTest::newRow("percent, minus") << "percent" << 10.0 << "30"
                                        << "-" << QList<double>{30, 29} << "29";
        QTest::newRow("master volume, Up") << "master volume" << 0.0 << "-12"
                                           << "up" << QList<double>{-12, -11} << "-11";
        // The typed 3 plus the step of 0.25.
        QTest::newRow("output volume, wheel up") << "output volume" << 0.0 << "3"
                                                 << "wheel up" << QList<double>{3, 3.25} << "3.25";
    }

    // The page takes a reported value only at its next refresh; a press and release of a button
    // that arrive together come before it.
    void stepAfterTypingGoesFromTheTypedValue()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, keys);
        QFETCH(QString, step);
        QFETCH(QList<double>, reports);
        QFETCH(QString, shown);
        Page page(kind, value);
        page.type(keys);
        page.step(step);
        // Compared before the event loop turns, so the second report cannot come from a value the
        // page has already handed back.
        QCOMPARE(page.reports, reports);
        // Waiting runs the queued refresh, after which the field shows the last stored value.
        QTRY_COMPARE(page.field->text(), shown);
    }

    void outOfRangeEntryIsPulledToTheNearestLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<double>>("reports");

        QTest::newRow("percent 150") << "percent" << 50.0 << "150" << QList<double>{100};
        // Twenty digits do not fit an int, so the entry must count as too large and not as
        // unreadable.
        QTest::newRow("percent too long for an integer")
            << "percent" << 50.0 << "99999999999999999999" << QList<double>{100};
        QTest::newRow("delay 25") << "delay" << 5.0 << "25" << QList<double>{20};
        QTest::newRow("delay 20.5") << "delay" << 5.0 << "20.5" << QList<double>{20};
        // An entry within range must come through unchanged, and its beginnings "1" and "12." must
        // not be rewritten on the way.
        QTest::newRow("delay 12.34 typed in full")
            << "delay" << 5.0 << "12.34" << QList<double>{12.34};
        QTest::newRow("master volume 7") << "master volume" << 0.0 << "7" << QList<double>{5};
        QTest::newRow("master volume -45") << "master volume" << 0.0 << "-45" << QList<double>{-30};
        // Both limits are negative here: -20 lies above the upper limit of -50 and is pulled down
        // to it.
        QTest::newRow("gate threshold -20")
            << "gate threshold" << -70.0 << "-20" << QList<double>{-50};
        QTest::newRow("output volume 25") << "output volume" << 0.0 << "25" << QList<double>{20};
    }

    // Nothing is refused while typing; leaving the field takes the nearest limit.
    void outOfRangeEntryIsPulledToTheNearestLimit()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, keys);
        Page page(kind, value);
        page.type(keys);
        // The text is still as typed, even where it is out of range, because the limits apply only
        // when the entry ends.
        QCOMPARE(page.field->text(), keys);
        // The click moves the focus away, which ends the entry and brings the one expected report.
        QTest::mouseClick(page.window->elsewhere, Qt::LeftButton);
        QTEST(page.reports, "reports");
    }

    void refusedCharacterIsSkipped_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QList<double>>("reports");

        QTest::newRow("master volume -2a5") << "master volume" << 0.0 << "-2a5"
                                            << "-25" << QList<double>{-25};
        QTest::newRow("gate threshold -6a5") << "gate threshold" << -70.0 << "-6a5"
                                             << "-65" << QList<double>{-65};
        QTest::newRow("output volume 1a2") << "output volume" << 0.0 << "1a2"
                                           << "12" << QList<double>{12};
        // A minus is taken only at the front, so the second one is dropped and the digits close up
        // to -12.
        QTest::newRow("output volume, minus inside") << "output volume" << 0.0 << "-1-2"
                                                     << "-12" << QList<double>{-12};
        QTest::newRow("percent 4a5") << "percent" << 50.0 << "4a5"
                                     << "45" << QList<double>{45};
        QTest::newRow("delay 1a.5") << "delay" << 5.0 << "1a.5"
                                    << "1.5" << QList<double>{1.5};
        // The field takes one decimal point; the second is skipped and the 5 after it still
        // counts.
        QTest::newRow("delay second point") << "delay" << 5.0 << "1..5"
                                            << "1.5" << QList<double>{1.5};
        // A missing leading zero is accepted: the text stays ".5" and is read as 0.5.
        QTest::newRow("delay .5") << "delay" << 5.0 << ".5"
                                  << ".5" << QList<double>{0.5};
    }

    void refusedCharacterIsSkipped()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, keys);
        Page page(kind, value);
        page.type(keys);
        // Checked while the field still has the focus, so it shows what typing left there and not
        // a text rewritten on leaving.
        QTEST(page.field->text(), "kept");
        // Tab ends the entry here, where the range test uses a click elsewhere.
        QTest::keyClick(page.field, Qt::Key_Tab);
        QVERIFY(!page.field->hasFocus());
        QTEST(page.reports, "reports");
    }

    void dropDownTakesTheWheelOnlyWithFocus_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<int>("angleDelta");
        QTest::addColumn<int>("index");

        // The list starts at index 2, so there is room to move both ways: down leads to 3, up to
        // 1, and 2 means untouched.
        QTest::newRow("not focused, down") << false << -120 << 2;
        QTest::newRow("not focused, up") << false << 120 << 2;
        QTest::newRow("focused, down") << true << -120 << 3;
        QTest::newRow("focused, up") << true << 120 << 1;
    }

    // A drop-down passed over by the wheel keeps its entry and reports nothing; the page under it
    // gets the wheel. It takes the focus by Tab and by a click, not by the wheel.
    void dropDownTakesTheWheelOnlyWithFocus()
    {
        QFETCH(bool, focused);
        QFETCH(int, angleDelta);
        QFETCH(int, index);
        Window window;
        WheelCounter passedOn;
        window.window.installEventFilter(&passedOn);
        auto *slopes = new QComboBox;
        slopes->addItems({"0dB", "-6dB", "-12dB", "-18dB", "-24dB"});
        slopes->setCurrentIndex(2);
        quorin::wheelOnlyWhenFocused(slopes);
        window.show(slopes);
        // StrongFocus is Tab and click without the wheel. A QComboBox has WheelFocus by default,
        // with which turning the wheel over it would itself bring the focus.
        QCOMPARE(slopes->focusPolicy(), Qt::StrongFocus);
        if (focused) {
            window.elsewhere->setFocus();
            // Going by Tab from the other widget, instead of calling setFocus on the drop-down,
            // also proves that the keyboard reaches it.
            QTest::keyClick(window.elsewhere, Qt::Key_Tab);
            QVERIFY(slopes->hasFocus());
        }
        // The spies are created after setCurrentIndex(2), so they count only what the wheel
        // causes. activated stands for a user's choice, currentIndexChanged for any change of
        // index.
        QSignalSpy activated(slopes, &QComboBox::activated);
        QSignalSpy changed(slopes, &QComboBox::currentIndexChanged);
        sendWheel(slopes, angleDelta);
        QCOMPARE(slopes->currentIndex(), index);
        QCOMPARE(activated.size(), focused ? 1 : 0);
        QCOMPARE(changed.size(), focused ? 1 : 0);
        QCOMPARE(passedOn.count, focused ? 0 : 1);
    }

    // The click half of the focus policy; the Tab half is checked in the test above.
    void dropDownTakesTheFocusByClick()
    {
        Window window;
        auto *modes = new QComboBox;
        modes->addItems({"模式1", "模式2"});
        quorin::wheelOnlyWhenFocused(modes);
        window.show(modes);
        QTest::mouseClick(modes, Qt::LeftButton);
        // The click opens the list; closed again, the focus is on the drop-down.
        modes->hidePopup();
        // Closing the list may give the focus back only through later events, hence the wait.
        QTRY_VERIFY(modes->hasFocus());
    }
};

QTEST_MAIN(SharedRulesTest)
#include "shared_rules_test.moc"

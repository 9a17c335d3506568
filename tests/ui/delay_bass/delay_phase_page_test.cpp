// The delay and phase page against the simulated amplifier: delays and phases through real
// clicks and typing, with and without linked outputs, in the store and in the amplifier.

#include "quorin/core/editing/history.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/phase.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/delay_digit_box.h"
#include "quorin/ui/delay_bass/delay_phase_page.h"
#include "quorin/ui/shared/toast.h"

#include "page_test_support.h"
#include "tests/ui/support/language_check.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>

#include <algorithm>

using namespace quorin;
using namespace page_test;

namespace {

constexpr int delayCode = 33; // + output
constexpr int phaseCode = 49; // + output

// The editable millisecond field and the read-only centimetre field of a delay box.
QLineEdit *field(delay::TuningDigitBox *box, bool readOnly)
{
    for (auto *candidate : box->findChildren<QLineEdit *>()) {
        if (candidate->isReadOnly() == readOnly)
            return candidate;
    }
    return nullptr;
}

// The outputs of the frames with codes code..code + 11, in the order they were sent.
QList<int> outputsOf(const std::vector<int> &codes, int code)
{
    QList<int> outputs;
    for (const int sent : codes) {
        if (sent >= code && sent < code + channelCount)
            outputs << sent - code;
    }
    return outputs;
}

} // namespace

class DelayPhasePageTest : public QObject {
    Q_OBJECT

private:
    Session _session{timeout};
    std::unique_ptr<DelayPhasePage> _page;

    // Sets the links by clicking their boxes.
    void link(const QList<int> &outputs)
    {
        for (const int output : outputs) {
            click(_page->linkBox(output));
            QVERIFY(_page->isLinked(output));
        }
    }

    // Replaces the text of a plain field by typing; text beyond Latin-1 comes as an input
    // method commits it.
    static void type(QLineEdit *field, const QString &text)
    {
        click(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; })) {
            QTest::keyClicks(field, text);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(field, &commit);
        }
        QCOMPARE(field->text(), text);
    }

    bool amplifierDelaysMatch() const
    {
        const auto &store = DataCenter::instance().activeMode.delays;
        const auto &sent = _session.amplifier().workingMode().delays;
        return std::equal(store.begin(), store.end(), sent.begin());
    }

    bool amplifierPhasesMatch() const
    {
        const auto &store = DataCenter::instance().activeMode.phases;
        const auto &sent = _session.amplifier().workingMode().phases;
        return std::equal(store.begin(), store.end(), sent.begin());
    }

private slots:
    void initTestCase()
    {
        _session.start();
        _session.connect();
    }

    void cleanupTestCase()
    {
        _page.reset();
        _session.disconnect();
    }

    // Every test starts from delays of 0 except RR at 5 ms, all phases normal, on both sides,
    // with a new page whose links are all clear.
    void init()
    {
        Channels all;
        for (int output = 0; output < channelCount; ++output)
            all.push_back(output);
        Delay::set(all, 0);
        Delay::set({3}, 2.5);
        Phase::set(all, false);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierDelaysMatch() && amplifierPhasesMatch(), timeout);
        _page = showPage<DelayPhasePage>();
        QVERIFY(_page != nullptr);
        for (int output = 0; output < channelCount; ++output)
            QVERIFY(!_page->isLinked(output));
    }

    void cleanup() { _page.reset(); }

    void delayFollowsLinks_data()
    {
        QTest::addColumn<QList<int>>("links");
        QTest::addColumn<int>("output");
        QTest::addColumn<QString>("entry"); // "+", "-" or typed milliseconds
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<qint64>("stored"); // units of 0.02 ms, in every output sent to

        QTest::newRow("no link: plus on FL") << QList<int>{} << 0 << "+" << QList<int>{0} << 1LL;
        QTest::newRow("no link: typed on FL") << QList<int>{} << 0 << "3" << QList<int>{0} << 150LL;
        QTest::newRow("FL and RR linked: plus on FL sets both to the same absolute delay")
            << QList<int>{0, 3} << 0 << "+" << QList<int>{0, 3} << 1LL;
        QTest::newRow("FL and RR linked: typed on RR goes to FL first")
            << QList<int>{0, 3} << 3 << "12.5" << QList<int>{0, 3} << 625LL;
        QTest::newRow("FL and RR linked: minus on RR")
            << QList<int>{0, 3} << 3 << "-" << QList<int>{0, 3} << 249LL;
        QTest::newRow("FL and RR linked: FR is on its own")
            << QList<int>{0, 3} << 1 << "+" << QList<int>{1} << 1LL;
        QTest::newRow("three linked outputs in ascending order")
            << QList<int>{11, 6, 0} << 6 << "20" << QList<int>{0, 6, 11} << 1000LL;
    }

    void delayFollowsLinks()
    {
        QFETCH(QList<int>, links);
        QFETCH(int, output);
        QFETCH(QString, entry);
        QFETCH(QList<int>, sent);
        QFETCH(qint64, stored);
        link(links);
        const auto before = DataCenter::instance().activeMode.delays;
        auto *box = _page->delayBox(output);
        FrameTap tap;
        if (entry == "+" || entry == "-") {
            click(buttonIn(box, entry));
        } else {
            auto *milliseconds = field(box, false);
            click(milliseconds);
            QTest::keyClick(milliseconds, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(milliseconds, Qt::Key_Backspace);
            QTest::keyClicks(milliseconds, entry);
            QTest::keyClick(milliseconds, Qt::Key_Return);
        }
        QCOMPARE(outputsOf(tap.codes, delayCode), sent);

        auto expected = before;
        for (const int target : sent)
            expected[target] = stored;
        QCOMPARE(DataCenter::instance().activeMode.delays, expected);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierDelaysMatch(), timeout);
        for (int shown = 0; shown < channelCount; ++shown)
            QTRY_COMPARE_WITH_TIMEOUT(_page->delayBox(shown)->value(), expected[shown] / 50.0,
                                      timeout);
    }

    // Distances typed for some outputs (RR, at 5 ms, is the farthest) give those outputs the
    // delays that bring them in time with RR, as the delay frames a user would cause, one
    // history step; the output left empty and those without a change send nothing.
    void alignByDistance()
    {
        click(_page->byDistanceButton());
        QVERIFY(_page->distanceField(0)->isVisible());
        type(_page->distanceField(0), "120"); // FL
        type(_page->distanceField(1), "150"); // FR
        type(_page->distanceField(3), "215"); // RR, the farthest: 0 ms
        type(_page->temperatureField(), "25");
        const auto before = DataCenter::instance().activeMode.delays;
        History::clear();
        FrameTap tap;
        QVERIFY(ui_test::clickText(_page.get(), "计算", timeout));
        // 95 cm and 65 cm at 346.45 m/s: 2.742 ms and 1.876 ms.
        QCOMPARE(outputsOf(tap.codes, delayCode), (QList<int>{0, 1, 3}));
        auto expected = before;
        expected[0] = 137;
        expected[1] = 94;
        expected[3] = 0;
        QCOMPARE(DataCenter::instance().activeMode.delays, expected);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierDelaysMatch(), timeout);
        QCOMPARE(History::instance().undoCount(), std::size_t{1});
        History::undo();
        QCOMPARE(DataCenter::instance().activeMode.delays, before);

        // One distance beyond 680 cm changes nothing at all.
        type(_page->distanceField(2), "700");
        FrameTap refused;
        QVERIFY(ui_test::clickText(_page.get(), "计算", timeout));
        QVERIFY(refused.codes.empty());
        QCOMPARE(DataCenter::instance().activeMode.delays, before);
        // The distances stay while the page is there.
        QCOMPARE(_page->distanceField(0)->text(), QString("120"));

        // And for the next run: a page made afresh shows the distances and the temperature
        // confirmed, but not the distance that was out of range.
        _page = std::make_unique<DelayPhasePage>();
        const QStringList kept{"120", "150", "", "215", ""};
        for (int output = 0; output < static_cast<int>(kept.size()); ++output)
            QCOMPARE(_page->distanceField(output)->text(), kept[output]);
        QCOMPARE(_page->temperatureField()->text(), QString("25"));
    }

    void delayDisplay_data()
    {
        QTest::addColumn<qint64>("stored");   // units of 0.02 ms
        QTest::addColumn<QString>("celsius"); // typed on 按距离 and confirmed; empty: none
        QTest::addColumn<QString>("milliseconds");
        QTest::addColumn<QString>("centimetres");

        // 343.42 m/s at 20 °C, 313.12 m/s at -30 °C, 352.51 m/s at 35 °C.
        QTest::newRow("one unit") << 1LL << ""
                                  << "0.02"
                                  << "0.69";
        QTest::newRow("1 ms") << 50LL << ""
                              << "1.00"
                              << "34.34";
        QTest::newRow("20 ms") << 1000LL << ""
                               << "20.00"
                               << "686.84";
        QTest::newRow("20 ms at -30 °C") << 1000LL << "-30"
                                         << "20.00"
                                         << "626.24";
        QTest::newRow("1 ms at 35,0 °C") << 50LL << "35,0"
                                         << "1.00"
                                         << "35.25";
        QTest::newRow("a temperature out of range is not taken") << 50LL << "61"
                                                                 << "1.00"
                                                                 << "34.34";
    }

    // The page shows twice what Delay hands it as milliseconds, and the distance sound travels
    // in that time at the temperature set on 按距离 (20 °C until one is confirmed).
    void delayDisplay()
    {
        QFETCH(qint64, stored);
        QFETCH(QString, celsius);
        QFETCH(QString, milliseconds);
        QFETCH(QString, centimetres);
        if (!celsius.isEmpty()) {
            click(_page->byDistanceButton());
            type(_page->temperatureField(), celsius);
            QTest::keyClick(_page->temperatureField(), Qt::Key_Return);
        }
        Delay::set({5}, static_cast<double>(stored) / 100);
        QCOMPARE(DataCenter::instance().activeMode.delays[5], stored);
        auto *box = _page->delayBox(5);
        QTRY_COMPARE_WITH_TIMEOUT(field(box, false)->text(), milliseconds, timeout);
        QCOMPARE(field(box, true)->text(), centimetres);
    }

    void distanceEntries_data()
    {
        // Typed on 按距离 for FL, FR and RR, then 计算; FL and FR start at 0, RR at 5 ms.
        QTest::addColumn<QStringList>("distances"); // FL, FR, RR
        QTest::addColumn<QString>("celsius");
        QTest::addColumn<QString>("toast");        // empty: none expected
        QTest::addColumn<QList<qint64>>("delays"); // FL, FR, RR afterwards, units of 0.02 ms

        const QList<qint64> unchanged{0, 0, 250};
        QTest::newRow("not a number") << QStringList{"abc", "", "215"} << "20"
                                      << "FL 的距离不是数字" << unchanged;
        QTest::newRow("two not numbers and one out of range")
            << QStringList{"abc", "1O0", "700"} << "20"
            << "FL、FR 的距离不是数字；RR 的距离应在 0 到 680 cm 之间" << unchanged;
        // 91.5 cm at 343.42 m/s: 2.664 ms.
        QTest::newRow("comma decimal") << QStringList{"123,5", "", "215"} << "20"
                                       << "" << QList<qint64>{133, 0, 0};
        QTest::newRow("full-width digits and comma") << QStringList{"１２３，５", "", "215"} << "20"
                                                     << "" << QList<qint64>{133, 0, 0};
        QTest::newRow("empty fields are left alone") << QStringList{"", "", "215"} << "20"
                                                     << "" << QList<qint64>{0, 0, 0};
        QTest::newRow("out of range") << QStringList{"-5", "", "215"} << "20"
                                      << "FL 的距离应在 0 到 680 cm 之间" << unchanged;
        QTest::newRow("temperature not a number") << QStringList{"123.5", "", "215"} << "abc"
                                                  << "温度不是数字" << unchanged;
        // 91.5 cm at 334.63 m/s (5.5 °C): 2.734 ms.
        QTest::newRow("temperature with a comma") << QStringList{"123.5", "", "215"} << "5,5"
                                                  << "" << QList<qint64>{137, 0, 0};
        // 680 cm at 313.12 m/s take 21.7 ms.
        QTest::newRow("cold air: the outputs cut to 20 ms are named")
            << QStringList{"0", "0", "680"} << "-30"
            << "FL、FR 的延时超出 20 ms，已限制为 20 ms" << QList<qint64>{1000, 1000, 0};
    }

    void distanceEntries()
    {
        QFETCH(QStringList, distances);
        QFETCH(QString, celsius);
        QFETCH(QString, toast);
        QFETCH(QList<qint64>, delays);
        const int outputs[] = {0, 1, 3};
        click(_page->byDistanceButton());
        for (int i = 0; i < 3; ++i)
            type(_page->distanceField(outputs[i]), distances[i]);
        type(_page->temperatureField(), celsius);
        auto expected = DataCenter::instance().activeMode.delays;
        for (int i = 0; i < 3; ++i)
            expected[outputs[i]] = delays[i];
        const bool changes = expected != DataCenter::instance().activeMode.delays;

        FrameTap tap;
        QVERIFY(ui_test::clickText(_page.get(), "计算", timeout));
        if (!toast.isEmpty())
            QTRY_VERIFY2_WITH_TIMEOUT(_session.app()->toasts()->texts().contains(toast),
                                      qPrintable(_session.app()->toasts()->texts().join(" | ")),
                                      timeout);
        QCOMPARE(DataCenter::instance().activeMode.delays, expected);
        QCOMPARE(outputsOf(tap.codes, delayCode).isEmpty(), !changes);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierDelaysMatch(), timeout);
    }

    void phaseFollowsLinks_data()
    {
        QTest::addColumn<QList<int>>("links");
        QTest::addColumn<QList<int>>("invertedBefore");
        QTest::addColumn<QList<int>>("taps"); // outputs whose phase button is tapped, in turn
        QTest::addColumn<QList<int>>("sent");
        QTest::addColumn<QList<int>>("invertedAfter");

        QTest::newRow("no link: FL alone")
            << QList<int>{} << QList<int>{3} << QList<int>{0} << QList<int>{0} << QList<int>{0, 3};
        QTest::newRow("FL and RR linked, RR inverted: one tap on FL inverts both")
            << QList<int>{0, 3} << QList<int>{3} << QList<int>{0} << QList<int>{0, 3}
            << QList<int>{0, 3};
        QTest::newRow("FL and RR linked: a second tap on FL makes both normal")
            << QList<int>{0, 3} << QList<int>{3} << QList<int>{0, 0} << QList<int>{0, 3, 0, 3}
            << QList<int>{};
        QTest::newRow("FL and RR linked, RR inverted: a tap on RR makes both normal")
            << QList<int>{0, 3} << QList<int>{3} << QList<int>{3} << QList<int>{0, 3}
            << QList<int>{};
        QTest::newRow("FL and RR linked: FR is on its own")
            << QList<int>{0, 3} << QList<int>{} << QList<int>{1} << QList<int>{1} << QList<int>{1};
    }

    void phaseFollowsLinks()
    {
        QFETCH(QList<int>, links);
        QFETCH(QList<int>, invertedBefore);
        QFETCH(QList<int>, taps);
        QFETCH(QList<int>, sent);
        QFETCH(QList<int>, invertedAfter);
        for (const int output : invertedBefore)
            Phase::set({output}, true);
        link(links);
        const auto shows = [this](int output) {
            const bool inverted = Phase::instance().get(output);
            auto *button = _page->phaseButton(output);
            return button->isChecked() == inverted &&
                   button->text() == (inverted ? QString("反相") : QString("正相"));
        };
        FrameTap tap;
        for (const int output : taps) {
            // A tap asks for the opposite of what the button shows: wait for the refresh.
            QTRY_VERIFY_WITH_TIMEOUT(shows(output), timeout);
            click(_page->phaseButton(output));
        }
        QCOMPARE(outputsOf(tap.codes, phaseCode), sent);
        for (int output = 0; output < channelCount; ++output) {
            QCOMPARE(Phase::instance().get(output), invertedAfter.contains(output));
            QTRY_VERIFY_WITH_TIMEOUT(shows(output), timeout);
        }
        QTRY_VERIFY_WITH_TIMEOUT(amplifierPhasesMatch(), timeout);
    }

    void followsLanguage_data()
    {
        QTest::addColumn<bool>("byDistance");
        QTest::newRow("delays and phases") << false;
        QTest::newRow("按距离 open, distances typed") << true;
    }

    // The page's texts follow a change of language while it is shown and come back when it is
    // undone: what was typed, the open 按距离 and the phases stay, and nothing is sent. A
    // message made meanwhile is in the new language.
    void followsLanguage()
    {
        QFETCH(bool, byDistance);
        Phase::set({2}, true); // one button reads 反相
        QTRY_VERIFY_WITH_TIMEOUT(amplifierPhasesMatch(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(_page->phaseButton(2)->isChecked(), timeout);
        link({4});
        if (byDistance) {
            click(_page->byDistanceButton());
            type(_page->distanceField(0), "120");
            type(_page->temperatureField(), "25");
        }
        const QStringList chinese = ui_test::shownTexts(_page.get());
        QVERIFY(!ui_test::withChinese(chinese).isEmpty());
        const auto delays = DataCenter::instance().activeMode.delays;
        FrameTap tap;
        auto english = std::make_unique<ui_test::StandInTranslation>();
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::withChinese(ui_test::shownTexts(_page.get())),
                                  QStringList(), timeout);
        QCOMPARE(_page->byDistanceButton()->isChecked(), byDistance);
        QCOMPARE(_page->distanceField(0)->isVisible(), byDistance);
        QVERIFY(_page->phaseButton(2)->isChecked());
        QVERIFY(_page->isLinked(4));
        if (byDistance) {
            QCOMPARE(_page->distanceField(0)->text(), QString("120"));
            QCOMPARE(_page->temperatureField()->text(), QString("25"));
            type(_page->distanceField(1), "abc");
            type(_page->distanceField(3), "x");
            auto *calculate = buttonIn(
                _page.get(), QCoreApplication::translate("quorin::DelayPhasePage", "计算"));
            QVERIFY(calculate != nullptr);
            click(calculate);
            // "FR、RR 的距离不是数字" with each Chinese character, the list's separator too,
            // replaced.
            QTRY_VERIFY2_WITH_TIMEOUT(_session.app()->toasts()->texts().contains("FRxRR xxxxxxx"),
                                      qPrintable(_session.app()->toasts()->texts().join(" | ")),
                                      timeout);
        }
        english.reset();
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::shownTexts(_page.get()), chinese, timeout);
        QVERIFY(tap.codes.empty());
        QCOMPARE(DataCenter::instance().activeMode.delays, delays);
    }

    // The links are the page's own: a new page starts with all of them clear, and clearing one
    // takes that output out of the group.
    void linksBelongToOnePage()
    {
        link({0, 3});
        click(_page->linkBox(3));
        QVERIFY(!_page->isLinked(3));
        FrameTap tap;
        click(buttonIn(_page->delayBox(0), "+"));
        QCOMPARE(outputsOf(tap.codes, delayCode), QList<int>{0});

        _page = showPage<DelayPhasePage>();
        QVERIFY(_page != nullptr);
        for (int output = 0; output < channelCount; ++output) {
            QVERIFY(!_page->isLinked(output));
            QVERIFY(!_page->linkBox(output)->isChecked());
        }
    }
};

QTEST_MAIN(DelayPhasePageTest)
#include "delay_phase_page_test.moc"

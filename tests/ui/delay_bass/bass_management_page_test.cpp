// The bass management page against the simulated amplifier: the switch, the centre-frequency
// buttons and the two sliders through real clicks, in the store and in the amplifier.

#include "quorin/core/models/bass.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/rich_slider.h"
#include "quorin/ui/controls/rounded_check_button.h"
#include "quorin/ui/delay_bass/bass_management_page.h"

#include "page_test_support.h"
#include "tests/ui/support/language_check.h"

#include <QMouseEvent>

#include <algorithm>
#include <array>

using namespace quorin;
using namespace page_test;

namespace {

// The code by which a FrameTap entry is recognised as a bass frame.
constexpr int bassCode = 10;

using BassValues = std::array<std::int64_t, 4>; // on, centre-frequency code, boost, elasticity

// Turns the stored array into the type of the test columns, so that QCOMPARE can compare them and
// print both on a failure.
QList<qint64> listOf(const BassValues &values)
{
    return {values.begin(), values.end()};
}

} // namespace

class BassManagementPageTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests: connected once before the first and disconnected after the last.
    Session _session{timeout};
    std::unique_ptr<BassManagementPage> _page;

    // Sets store and amplifier alike; returns whether the amplifier took it.
    bool start(const QList<qint64> &values)
    {
        // The values go straight into the store, so nothing is sent until Bass::send. The copy
        // does not check the length: the list must hold no more than the four values.
        auto &bass = DataCenter::instance().activeMode.bass;
        std::copy(values.begin(), values.end(), bass.begin());
        Bass::send();
        Bass::notify();
        // Waits with the event loop running until the simulated amplifier holds the same values,
        // and returns false on timeout.
        return QTest::qWaitFor([this] { return amplifierMatches(); }, timeout);
    }

    bool amplifierMatches() const
    {
        const auto &store = DataCenter::instance().activeMode.bass;
        const auto &sent = _session.amplifier().workingMode().bass;
        return std::equal(store.begin(), store.end(), sent.begin());
    }

    // Checks all four frequency buttons and not just the selected one, so a second button left
    // checked counts as a mismatch.
    bool pageShowsStore() const
    {
        const Bass &bass = Bass::instance();
        for (int code = 0; code < 4; ++code) {
            if (_page->frequencyButton(code)->isChecked() != (bass.centerFrequency() == code))
                return false;
        }
        return _page->switchButton()->value() == bass.isOn() &&
               _page->boostSlider()->value() == bass.boost() &&
               _page->elasticitySlider()->value() == bass.elasticity();
    }

    // A click on the slider's track where the scale shows `value`.
    static void clickTrack(RichSlider *slider, double value)
    {
        // The middle of the slider's width, at half a button's height below the headroom, falls on
        // the track between the two buttons.
        QWidget *track = slider->childAt(slider->width() / 2,
                                         RichSlider::scaleHeadroom + RichSlider::buttonSize / 2);
        QVERIFY(track != nullptr);
        // Rounding to a whole pixel moves the point by up to half a pixel. That still reads as the
        // same value as long as one unit is wider than a pixel, since the slider rounds to whole
        // units.
        const QPoint at(qRound(RichSlider::positionOf(value, track->width(), 0, 100)),
                        track->height() / 2);
        QTest::mouseClick(track, Qt::LeftButton, {}, at);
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

    // Runs after each test and each data row, also after a failed one, so that no old page reacts
    // when the next start() notifies.
    void cleanup() { _page.reset(); }

    void controls_data()
    {
        QTest::addColumn<QList<qint64>>("before"); // on, code, boost, elasticity
        QTest::addColumn<QString>("control");
        QTest::addColumn<QList<qint64>>("after");
        QTest::addColumn<bool>("sent");

        // Code 1 is 60Hz; the codes 0 to 3 stand for 40, 60, 100 and 120Hz in the order of the
        // buttons.
        const QList<qint64> off{0, 1, 50, 50};
        const QList<qint64> on{1, 1, 50, 50};
        QTest::newRow("switch on") << off << "switch" << on << true;
        QTest::newRow("switch off") << on << "switch" << off << true;
        // The switch does not lock the other controls: while off they still change the store and
        // send, and on stays 0.
        QTest::newRow("40Hz while off") << off << "40Hz" << QList<qint64>{0, 0, 50, 50} << true;
        QTest::newRow("100Hz") << on << "100Hz" << QList<qint64>{1, 2, 50, 50} << true;
        QTest::newRow("120Hz") << on << "120Hz" << QList<qint64>{1, 3, 50, 50} << true;
        // Choosing the selected frequency again still sends a frame, unlike a slider button at its
        // limit, which reports nothing.
        QTest::newRow("the selected 60Hz sends 1 again") << on << "60Hz" << on << true;
        QTest::newRow("boost plus while off")
            << off << "boost +" << QList<qint64>{0, 1, 51, 50} << true;
        QTest::newRow("boost minus") << on << "boost -" << QList<qint64>{1, 1, 49, 50} << true;
        QTest::newRow("boost plus at 100 reports nothing")
            << QList<qint64>{1, 1, 100, 0} << "boost +" << QList<qint64>{1, 1, 100, 0} << false;
        QTest::newRow("elasticity plus while off")
            << off << "elasticity +" << QList<qint64>{0, 1, 50, 51} << true;
        QTest::newRow("elasticity minus at 0 reports nothing")
            << QList<qint64>{1, 1, 100, 0} << "elasticity -" << QList<qint64>{1, 1, 100, 0}
            << false;
        QTest::newRow("click on the boost track at 73")
            << on << "boost 73" << QList<qint64>{1, 1, 73, 50} << true;
        QTest::newRow("click on the elasticity track at 8")
            << on << "elasticity 8" << QList<qint64>{1, 1, 50, 8} << true;
    }

    void controls()
    {
        QFETCH(QList<qint64>, before);
        QFETCH(QString, control);
        QFETCH(QList<qint64>, after);
        QFETCH(bool, sent);
        // Done before the page and the tap exist, so the frames that set the starting state are
        // not counted.
        QVERIFY(start(before));
        _page = showPage<BassManagementPage>();
        QVERIFY(_page != nullptr);
        QVERIFY(pageShowsStore());

        FrameTap tap;
        // One word is the switch or a frequency label; two words are a slider and what to do
        // there. "boost 73" clicks the track at 73, while "boost +" clicks the button, since toInt
        // fails on a bare sign.
        const QStringList words = control.split(' ');
        if (control == "switch") {
            click(_page->switchButton());
        } else if (words.size() == 1) {
            const auto &labels = BassManagementPage::frequencyLabels;
            // The position of the label in frequencyLabels is also the frequency code.
            const auto found = std::find(labels.begin(), labels.end(), control);
            QVERIFY(found != labels.end());
            click(_page->frequencyButton(static_cast<int>(found - labels.begin())));
        } else {
            auto *slider = words[0] == "boost" ? _page->boostSlider() : _page->elasticitySlider();
            bool isNumber = false;
            const int value = words[1].toInt(&isNumber);
            if (isNumber)
                clickTrack(slider, value);
            else
                click(buttonIn(slider, words[1]));
        }
        const auto bassFrames =
            static_cast<int>(std::count(tap.codes.begin(), tap.codes.end(), bassCode));
        // Not waited for: the frame has to be out when the click returns. Exactly one is expected,
        // so a control that sent twice would fail.
        QCOMPARE(bassFrames, sent ? 1 : 0);
        QCOMPARE(listOf(DataCenter::instance().activeMode.bass), after);
        // The amplifier and the page catch up through the event loop, so these two are waited for,
        // whereas the store must be right at once.
        QTRY_VERIFY_WITH_TIMEOUT(amplifierMatches(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(pageShowsStore(), timeout);
    }

    // Selecting another mode shows that mode's four values at once, and sends nothing.
    void modeSwitchShowsTheNewMode()
    {
        QVERIFY(start({0, 0, 10, 20}));
        _page = showPage<BassManagementPage>();
        QVERIFY(_page != nullptr);
        auto &store = DataCenter::instance();
        // Differs from the starting values in all four places, so a control that missed the
        // refresh would show. The store stays in this mode afterwards; the next test sets its own
        // bass values with start().
        store.modes[2].bass = {1, 3, 77, 66};
        FrameTap tap;
        QVERIFY(store.selectMode(2));
        Bass::notify();
        QTRY_VERIFY_WITH_TIMEOUT(_page->boostSlider()->value() == 77, timeout);
        QVERIFY(pageShowsStore());
        QVERIFY(_page->switchButton()->value());
        QVERIFY(_page->frequencyButton(3)->isChecked());
        QCOMPARE(_page->elasticitySlider()->value(), 66.0);
        // No frame of any code, not just no bass frame.
        QVERIFY(tap.codes.empty());
    }

    // The titles follow a change of language while the page is shown, and come back when it
    // is undone; the values shown stay and nothing is sent.
    void followsLanguage()
    {
        QVERIFY(start({1, 2, 30, 40}));
        _page = showPage<BassManagementPage>();
        QVERIFY(_page != nullptr);
        const QStringList chinese = ui_test::shownTexts(_page.get());
        // Without Chinese text at the start, the wait below for none to be left would pass without
        // proving anything.
        QVERIFY(!ui_test::withChinese(chinese).isEmpty());
        FrameTap tap;
        // The translation is in force as long as this object lives; resetting the pointer further
        // down undoes it.
        auto english = std::make_unique<ui_test::StandInTranslation>();
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::withChinese(ui_test::shownTexts(_page.get())),
                                  QStringList(), timeout);
        QVERIFY(pageShowsStore());
        QVERIFY(_page->frequencyButton(2)->isChecked());
        english.reset();
        // The full list is compared, so the texts must return in the same order and with the same
        // wording.
        QTRY_COMPARE_WITH_TIMEOUT(ui_test::shownTexts(_page.get()), chinese, timeout);
        QVERIFY(tap.codes.empty());
        QCOMPARE(listOf(DataCenter::instance().activeMode.bass), (QList<qint64>{1, 2, 30, 40}));
    }
};

QTEST_MAIN(BassManagementPageTest)
#include "bass_management_page_test.moc"

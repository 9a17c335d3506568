// The equalizer tab against the simulated amplifier, through the real
// plugin channels, with real mouse and key events.

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/device.h"
#include "quorin/core/models/effect.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/controls/digit_field.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
#include "quorin/ui/shared/channel_names.h"
#include "quorin/ui/shared/modal_dialog.h"
#include "tests/ui/controls/control_test_support.h"
#include "tests/ui/support/language_check.h"
#include "tests/ui/support/ui_test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace quorin;
using ui_test::curveGainAt;
using ui_test::findText;

namespace {

// In milliseconds, as the upper limit for each wait on the amplifier. A wait ends as soon as its
// condition holds, so a long limit costs time only when a check fails.
constexpr int timeout = 30000;

} // namespace

// One session, and with it the store and the simulated amplifier, serves the whole run, while each
// data row gets a new page. What a test writes is therefore still there for the next one, so the
// tests either put their values back or set the starting values they depend on.
class EqualizerPageTest : public QObject {
    Q_OBJECT

private:
    ui_test::Session _session{timeout};
    // The window owns the page. _page is a plain pointer into it and is valid only between init()
    // and cleanup().
    std::unique_ptr<QWidget> _pageWindow;
    EqualizerPage *_page = nullptr;

    // Returns a reference to the amplifier's current state. Callers that need a snapshot copy it
    // with `const auto before = amplifierMode()`. Binding a reference instead, as
    // crossOverRecomputesCurve() does, lets a repeated check see later changes.
    const simulated::Mode &amplifierMode() const { return _session.amplifier().workingMode(); }

    // Waits until every frame sent so far has reached the amplifier: the link
    // keeps the order of frames, so a volume frame sent now arrives last.
    bool flushFrames()
    {
        // The value has to differ from the one sent last, or the wait below would be satisfied by
        // the old frame. It lives on between calls and moves by 0.25: 0.25, 0.5 and so on up to
        // 10, then -10, -9.75. Output 11 is given up to this purpose, so a comparison that
        // includes all volumes must not have a flush between its two snapshots.
        static double marker = 0;
        marker = marker >= 10 ? -10 : marker + 0.25;
        Volume::setOutput(11, marker);
        // The amplifier holds volumes in quarters of a decibel, so 0.25 arrives as 1 and -10 as
        // -40. Steps of 0.25 keep this exact.
        const int quarters = static_cast<int>(std::lround(marker * 4));
        return QTest::qWaitFor(
            [&] { return _session.amplifier().workingMode().volumes[11] == quarters; }, timeout);
    }

    // Reads the button, not the store, so that a test can check both. The result is also false
    // when no such button is found.
    bool linkShownOn() const
    {
        auto *link = qobject_cast<QAbstractButton *>(findText(_page, "联动"));
        return link != nullptr && link->isChecked();
    }

    // The question the link asks about a pair whose outputs differ, while it shows.
    ModalDialog *linkQuestion() const
    {
        const auto dialogs = ModalDialog::openDialogs(_pageWindow.get());
        return dialogs.isEmpty() ? nullptr : dialogs.first();
    }

    // Answers the link's question, when it asks, by copying the pair's left output to the
    // right one.
    void copyLeftToRightWhenAsked()
    {
        // Without a question there is nothing to answer: the link is off, or the pair is already
        // equal. Callers can therefore run this after any click that might have linked a pair.
        auto *question = linkQuestion();
        if (!question)
            return;
        // Integer division gives the even, left output of the pair: for channel 3 it is 3 / 2 * 2
        // = 2, so the button is the one that copies output 2 to output 3.
        const int left = DataCenter::currentEqualizerChannel() / 2 * 2;
        auto *button = findText(question, channelNames[left] + " → " + channelNames[left + 1]);
        QVERIFY(button != nullptr);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // The link is set only after the answer has been handled by the event loop, so callers
        // have to wait for it before they rely on a linked pair.
        QTRY_VERIFY(DataCenter::isEqualizerLinked());
    }

    // While the link is on, picking an output of another pair can raise the link's question. It is
    // answered here, so that no dialog covers the page when the caller goes on.
    void clickTile(const QString &name)
    {
        auto *tile = findText(_page, name);
        QVERIFY(tile != nullptr);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        copyLeftToRightWhenAsked();
    }

    void setLink(bool on)
    {
        const auto &store = DataCenter::instance();
        // The button is a toggle, so a click in the wanted state would turn the link the other
        // way. The amplifier's own link counts as on here too.
        if ((store.linkEnabled || DataCenter::isEqualizerLinked()) == on)
            return;
        auto *link = findText(_page, "联动");
        QVERIFY(link != nullptr);
        QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
        copyLeftToRightWhenAsked();
        QTRY_COMPARE(DataCenter::isEqualizerLinked(), on);
    }

private slots:
    // Connect through the shell's dialog, as a user would.
    void initTestCase()
    {
        _session.start();
        // Connecting covers many exchanges with the amplifier, so it gets four times the usual
        // limit, 120 seconds.
        _session.connect(4 * timeout);
    }

    void init()
    {
        // Settings are reset before the page is built, so that nothing it reads while it is
        // constructed comes from the previous test.
        ui_test::freshSettings();
        _pageWindow = std::make_unique<QWidget>();
        _pageWindow->resize(1280, 720);
        _page = new EqualizerPage(_pageWindow.get());
        _page->resize(1280, 720);
        _pageWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(_pageWindow.get()));
        // The curve's control points are where the drags find their markers. They are filled some
        // time after the window shows, so a test that started earlier would have nothing to press.
        QTRY_VERIFY(!_page->curve()->controlPoints().empty());
    }

    void cleanup()
    {
        // Deleting the window deletes the page with it, so the pointer is cleared right after and
        // cannot be used by a later test.
        _pageWindow.reset();
        _page = nullptr;
    }

    void cleanupTestCase()
    {
        _session.disconnect();
        _session.close();
    }

    void dragSendsOnRelease_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("tile");
        // The first target is the output whose tile is clicked, and any others are expected to get
        // the same change through the link. The tests derive the partner from the first entry, so
        // the order matters: FR with the link on is {1, 0}.
        QTest::addColumn<QList<int>>("targets");
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("pairDiffers"); // in another band, before the drag
        QTest::newRow("inside the grid, link off")
            << false << "FL" << QList<int>{0} << 19 << "inside" << false;
        QTest::newRow("below and right of the grid, link on")
            << true << "FR" << QList<int>{1, 0} << 22 << "bottom right" << false;
        QTest::newRow("above and left of the grid, link on")
            << true << "SWL" << QList<int>{6, 7} << 3 << "top left" << false;
        // Only the amplifier's own link holds a pair whose outputs differ.
        QTest::newRow("the amplifier's link on, the pair differs elsewhere")
            << true << "RL" << QList<int>{2, 3} << 10 << "inside" << true;
    }

    void dragSendsOnRelease()
    {
        QFETCH(bool, linked);
        QFETCH(QString, tile);
        QFETCH(QList<int>, targets);
        QFETCH(int, band);
        QFETCH(QString, where);
        QFETCH(bool, pairDiffers);
        auto &store = DataCenter::instance();
        // For the row with the amplifier's link, the page's own link stays off: switching it on
        // would ask the question and make the pair equal, and the difference this row needs would
        // be gone. The flag is written straight to the store instead.
        setLink(linked && !pairDiffers);
        store.linkEnabled = pairDiffers;
        // A failed check returns from the function at once. The guard clears the flag on that way
        // out as well, because the store is shared with the rows and tests that follow.
        const auto amplifierLinkOff = qScopeGuard([&store] { store.linkEnabled = false; });
        clickTile(tile);
        auto *curve = _page->curve();
        const auto marker = ui_test::markerOf(curve, band);
        QVERIFY(marker);
        const QPoint start = *marker;
        const double width = curve->width();
        const double height = curve->height();
        // Aims at 1000 Hz and -6 dB, but a mouse position has whole pixels. The expected values
        // are therefore computed back from the truncated pixel and rounded as the model keeps
        // them: to whole hertz and to quarters of a decibel. A height that reads -5.9 dB gives
        // -23.6 quarters, rounded to -24, which is -6 dB.
        QPoint target(static_cast<int>(curve::x(1000, width)),
                      static_cast<int>(curve::y(-6, height)));
        std::int64_t frequency = std::llround(curve::frequencyAt(target.x(), width));
        double gain = std::round(curve::gainAt(target.y(), height) * 4) / 4;
        if (where == "bottom right") {
            // Two pixels from the widget's edge is outside the grid, which ends 20 pixels before
            // the right edge and 25 before the bottom. The pointer is thus 18 pixels too far right
            // and 23 too low, and the values have to stop at the limits, 20000 Hz and -30 dB.
            target = QPoint(static_cast<int>(width) - 2, static_cast<int>(height) - 2);
            frequency = 20000;
            gain = -30;
        } else if (where == "top left") {
            target = QPoint(2, 2);
            frequency = 20;
            gain = 10;
        }
        // A linked pair that differs is brought in line by the first change;
        // start from a pair in line so that only the drag itself is seen.
        Equalizer::linkedSend();
        // In the row where the pair differs, the partner gets -9 dB in the band next to the
        // dragged one. That makes the two events distinguishable: the dragged band shows the drag
        // itself, the neighbouring band shows when the pair is brought in line.
        const int partner = partnerOf(targets.front());
        if (pairDiffers) // bringing the partner in line must wait for the release
            Equalizer::setGain({partner}, band + 1, -9);
        // The snapshot is taken after a flush. Otherwise frames from the preparation could arrive
        // during the drag and look as if the drag had sent them.
        QVERIFY(flushFrames());
        const auto before = amplifierMode();

        QTest::mousePress(curve, Qt::LeftButton, {}, start);
        QTest::mouseMove(curve, (start + target) / 2);
        QTest::mouseMove(curve, target);
        // The store and the curve follow the pointer; the amplifier does not.
        QCOMPARE(Equalizer::currentGain(band), gain);
        QCOMPARE(Equalizer::currentFrequency(band), frequency);
        QVERIFY(std::abs(curveGainAt(static_cast<double>(frequency)) - gain) < 1.0);
        // This is how the test proves that nothing was sent: a frame caused by the moves would be
        // ahead of the flush's own frame and would have reached the amplifier by now. Checking
        // without the flush could pass merely because a frame was still on its way.
        QVERIFY(flushFrames());
        for (int channel : targets)
            QCOMPARE(amplifierMode().bands[channel][band], before.bands[channel][band]);
        // Compares all bands of the partner, so it also catches an alignment of the neighbouring
        // band that came before the release.
        QCOMPARE(amplifierMode().bands[partner], before.bands[partner]);

        QTest::mouseRelease(curve, Qt::LeftButton, {}, target);
        for (int channel : targets) {
            // The amplifier's gains are quarters of a decibel: -30 dB is -120 and 10 dB is 40. The
            // expected gain is a multiple of 0.25, so the cast loses nothing.
            QTRY_COMPARE_WITH_TIMEOUT(amplifierMode().bands[channel][band].gain,
                                      static_cast<int>(gain * 4), timeout);
            QTRY_COMPARE_WITH_TIMEOUT(amplifierMode().bands[channel][band].frequency,
                                      static_cast<int>(frequency), timeout);
        }
        // With the link off, the partner must not follow. The flush comes first, so that a frame
        // sent to it by the release would be visible in the comparison.
        QVERIFY(flushFrames());
        if (!targets.contains(partner))
            QCOMPARE(amplifierMode().bands[partner][band], before.bands[partner][band]);
        // Once the button is released, the partner takes over the neighbouring band from the
        // dragged output and its -9 dB is gone.
        if (pairDiffers) {
            QCOMPARE(amplifierMode().bands[partner][band + 1].gain,
                     amplifierMode().bands[targets.front()][band + 1].gain);
        }
    }

    void missingBandCannotBeDragged()
    {
        auto &store = DataCenter::instance();
        const auto total = store.eqTotal;
        // With a total of 31, band 8 still has a marker on the curve, but the amplifier has no
        // such band. The press must not pick it up, and the band's gain box must be disabled. The
        // total is put back at the end because later tests use the full set.
        store.eqTotal = 31;
        clickTile("FL");
        auto *curve = _page->curve();
        const auto marker = ui_test::markerOf(curve, 8);
        QVERIFY(marker);
        const QPoint start = *marker;
        const double gain = Equalizer::currentGain(8);
        QTest::mousePress(curve, Qt::LeftButton, {}, start);
        QTest::mouseMove(curve, start + QPoint(40, -40));
        QTest::mouseRelease(curve, Qt::LeftButton, {}, start + QPoint(40, -40));
        // A drag writes to the store while the pointer moves, so comparing the store's gain is
        // enough to show that no drag took place.
        QCOMPARE(Equalizer::currentGain(8), gain);
        QTRY_VERIFY(!_page->gainBox(8)->field()->isEnabled());
        store.eqTotal = total;
    }

    void typedGain_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QList<int>>("targets");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("gain");
        // The gains come from rounding to quarters: -6.1 is -24.4 quarters, rounded to -24, or
        // -6.0 dB, and 7.2 is 28.8, rounded to 29, or 7.25 dB. In the last row -35 is beyond the
        // range and ends at its lower limit, -30.
        QTest::newRow("FR, link off") << false << "FR" << QList<int>{1} << "-6.1" << -6.0;
        QTest::newRow("FR, link on") << true << "FR" << QList<int>{1, 0} << "7.2" << 7.25;
        QTest::newRow("below the range") << true << "RR" << QList<int>{3, 2} << "-35" << -30.0;
    }

    void typedGain()
    {
        QFETCH(bool, linked);
        QFETCH(QString, tile);
        QFETCH(QList<int>, targets);
        QFETCH(QString, typed);
        QFETCH(double, gain);
        constexpr int band = 10;
        setLink(linked);
        clickTile(tile);
        // The gain box edits the selected output, so the selection has to be in place before
        // typing. Otherwise the value would go to the previous output.
        QTRY_COMPARE(DataCenter::currentEqualizerChannel(), targets.front());
        const auto before = amplifierMode();
        controls_test::typeInto(_page->gainBox(band)->field(), typed);

        for (int channel : targets) {
            QTRY_COMPARE_WITH_TIMEOUT(amplifierMode().bands[channel][band].gain,
                                      static_cast<int>(gain * 4), timeout);
        }
        // The box shows the value that was stored, not the text that was typed: "7.2" turns into
        // "7.25", and -6 is shown with two decimals as "-6.00".
        QCOMPARE(_page->gainBox(band)->field()->text(), QString::number(gain, 'f', 2));
        const double frequency = static_cast<double>(Equalizer::currentFrequency(band));
        QVERIFY(std::abs(curveGainAt(frequency) - gain) < 1.0);
        QVERIFY(flushFrames());
        const int partner = partnerOf(targets.front());
        if (!targets.contains(partner))
            QCOMPARE(amplifierMode().bands[partner][band], before.bands[partner][band]);
        // The tiles of the target channels are highlighted.
        for (int channel = 0; channel < channelCount; ++channel) {
            auto *tileWidget = findText(_page, channelNames[channel]);
            // One pixel near the tile's top edge tells the highlight from the normal background by
            // its strong red and weak blue. Comparing with contains() checks both directions:
            // targets must be lit and all other outputs must not.
            const QColor color = tileWidget->grab().toImage().pixelColor(35, 3);
            QCOMPARE(color.red() > 200 && color.blue() < 150, targets.contains(channel));
        }
    }

    void crossOverRecomputesCurve_data()
    {
        QTest::addColumn<bool>("high");
        QTest::addColumn<int>("slopeIndex");
        QTest::addColumn<QString>("frequency");
        QTest::addColumn<double>("probe"); // Hz, far into the stop band
        // The probes are far enough out for a wide margin below -30 dB. From 1000 Hz down to 100
        // Hz is 3.3 octaves, about 80 dB at 24 dB per octave. From 500 Hz up to 10000 Hz is 4.3
        // octaves, about 52 dB at 12 dB per octave.
        QTest::newRow("high-pass -24 dB/oct at 1000 Hz") << true << 4 << "1000" << 100.0;
        QTest::newRow("low-pass -12 dB/oct at 500 Hz") << false << 2 << "500" << 10000.0;
    }

    void crossOverRecomputesCurve()
    {
        QFETCH(bool, high);
        QFETCH(int, slopeIndex);
        QFETCH(QString, frequency);
        QFETCH(double, probe);
        setLink(false);
        clickTile("CL");
        QComboBox *slope = high ? _page->highSlopeBox() : _page->lowSlopeBox();
        slope->setFocus();
        QTRY_VERIFY(slope->hasFocus());
        // Home selects the first entry whatever was selected before, so the number of Down presses
        // equals the index: four presses reach entry 4.
        QTest::keyClick(slope, Qt::Key_Home);
        for (int i = 0; i < slopeIndex; ++i)
            QTest::keyClick(slope, Qt::Key_Down);
        const std::int64_t slopeValue = crossOverSlopes[static_cast<std::size_t>(slopeIndex)];
        QCOMPARE(high ? CrossOver::instance().highSlope(4) : CrossOver::instance().lowSlope(4),
                 slopeValue);
        controls_test::typeInto((high ? _page->highPassBox() : _page->lowPassBox())->field(),
                                frequency);

        // 1 to 2 decades into the stop band of a filter of order 2 or 4.
        QVERIFY(curveGainAt(probe) < -30);
        // A reference, not a copy: the checks below are repeated until the frames arrive, and a
        // copy would keep the old values.
        const auto &crossover = amplifierMode().crossovers[4];
        QTRY_COMPARE_WITH_TIMEOUT(high ? crossover.highSlope : crossover.lowSlope,
                                  static_cast<int>(slopeValue), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(high ? crossover.highFrequency : crossover.lowFrequency,
                                  frequency.toInt(), timeout);

        // Selecting another output shows its own crossover at once.
        clickTile("CR");
        // The curve is checked without waiting, since it has to follow the selection at once,
        // while the drop-down gets time to update. CR has no filter of its own, so its response at
        // the probe stays near 0 dB.
        QVERIFY(curveGainAt(probe) > -1);
        QTRY_COMPARE(slope->currentIndex(), 0);
        clickTile("CL");
        QVERIFY(curveGainAt(probe) < -30);
        QTRY_COMPARE(slope->currentIndex(), slopeIndex);
        // Puts both slopes of CL back to 0, because the store and the amplifier keep them for the
        // next row and the tests after it.
        CrossOver::setHighSlope({4}, 0);
        CrossOver::setLowSlope({4}, 0);
    }

    void volumeAndMuteOfOneOutput()
    {
        setLink(true);
        clickTile("RL");
        auto *mute = findText(_page, "静音 RL");
        QVERIFY(mute != nullptr);
        // The link is on in this test, yet mute and volume belong to one output alone. The
        // partner's values are recorded before each change, so that the end of the test can show
        // they did not follow.
        const int partnerMute = _session.amplifier().globals().mutes[3];
        QTest::mouseClick(mute, Qt::LeftButton, {}, mute->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().globals().mutes[2], 1, timeout);
        QCOMPARE(Mute::instance().get(2), true);
        QTest::mouseClick(mute, Qt::LeftButton, {}, mute->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().globals().mutes[2], 0, timeout);

        // The volume field has no text to search for, so it is found through the output's tile,
        // which has the same parent.
        auto *volume = findText(_page, "RR")->parentWidget()->findChild<QLineEdit *>();
        QVERIFY(volume != nullptr);
        const int partnerVolume = amplifierMode().volumes[2];
        controls_test::typeInto(volume, "3.5");
        // 3.5 dB is 14 quarters. The flush after it makes sure that a volume sent to the partner
        // as well would have arrived before the partner is checked.
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMode().volumes[3], 14, timeout);
        QVERIFY(flushFrames());
        QCOMPARE(amplifierMode().volumes[2], partnerVolume);
        QCOMPARE(_session.amplifier().globals().mutes[3], partnerMute);
    }

    // "独听": one click mutes every other output on the amplifier and lights the toggle;
    // soloing another output and then switching solo off give back exactly the mutes there
    // were (RL, muted by hand before, stays muted). None of it is a step of the edit history.
    void soloOnAndOffRestoresTheMutes()
    {
        // The lambda returns a copy, so the value kept in `before` does not change with the
        // amplifier.
        const auto amplifierMutes = [this] { return _session.amplifier().globals().mutes; };
        // The mutes expected during solo: 1 for all outputs and 0 for the soloed one.
        const auto soloed = [](int channel) {
            simulated::ChannelValues flags;
            flags.fill(1);
            flags[static_cast<std::size_t>(channel)] = 0;
            return flags;
        };
        const auto toggle = [this](int channel) {
            return qobject_cast<QAbstractButton *>(
                findText(_page, QStringLiteral("独听 ") + channelNames[channel]));
        };
        const auto click = [](QWidget *widget) {
            QVERIFY(widget != nullptr);
            QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        };
        const auto litToggles = [&] {
            QList<int> lit;
            for (int channel = 0; channel < channelCount; ++channel) {
                if (toggle(channel) != nullptr && toggle(channel)->isChecked())
                    lit << channel;
            }
            return lit;
        };
        auto *rlMute = findText(_page, "静音 RL");
        // RL is muted by hand first, so that the state to restore is not simply "nothing muted".
        // The step count is read after this click, which leaves only the solo clicks to be
        // measured.
        click(rlMute);
        QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().globals().mutes[2], 1, timeout);
        const auto before = amplifierMutes();
        const auto steps = History::instance().undoCount();

        click(toggle(4)); // CL
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes(), soloed(4), timeout);
        QTRY_COMPARE(litToggles(), QList<int>{4});
        QVERIFY(Mute::instance().get(0) && !Mute::instance().get(4));

        // Solo moves from CL to SWL without being switched off in between. The mutes to restore
        // must remain those from before the first solo. If the second click saved them anew,
        // switching off would bring back CL's solo mutes.
        click(toggle(6)); // SWL
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes(), soloed(6), timeout);
        QTRY_COMPARE(litToggles(), QList<int>{6});

        click(toggle(6));
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes(), before, timeout);
        QTRY_COMPARE(litToggles(), QList<int>{});
        QCOMPARE(History::instance().undoCount(), steps);

        // Lets RL sound again. The next test starts by checking that it does.
        click(rlMute);
        QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().globals().mutes[2], 0, timeout);
    }

    // An undo that lets another output sound while one is soloed ends solo: its toggle goes
    // off and the amplifier gets the mutes of the state the undo went back to, not those from
    // before solo.
    void undoThatLetsAnotherOutputSoundEndsSolo()
    {
        const auto amplifierMutes = [this] { return _session.amplifier().globals().mutes; };
        const auto click = [](QWidget *widget) {
            QVERIFY(widget != nullptr);
            QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        };
        const auto before = amplifierMutes();
        QCOMPARE(before[2], 0);
        // Muting RL is a step of the history and solo is not, so the undo below takes back this
        // mute. The mutes from before solo have RL at 1, those of the state undone to have it at
        // 0, and that difference shows which of the two were sent.
        click(findText(_page, "静音 RL"));
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes()[2], 1, timeout);
        auto *toggle = qobject_cast<QAbstractButton *>(findText(_page, "独听 FL"));
        click(toggle);
        // Output 1 was not muted by hand, so its mute shows that solo has reached the amplifier.
        // The undo must not come earlier.
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes()[1], 1, timeout);
        QVERIFY(toggle->isChecked());

        QVERIFY(ui_test::clickText(_session.app(), "撤销", timeout));
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes(), before, timeout);
        QTRY_VERIFY(!toggle->isChecked());
        QVERIFY(!Solo::active());
        QCOMPARE(Mute::instance().get(2), false);
    }

    void resetClearsGainsOfThePair()
    {
        setLink(true);
        clickTile("FL");
        // 3 dB arrives as 12 quarters. The frequency is moved as well, to show that the reset
        // clears gains and leaves frequencies: 55 must still be there afterwards.
        Equalizer::setGain({0, 1}, 4, 3.0);
        Equalizer::setFrequency({0, 1}, 4, 55);
        for (int channel : {0, 1})
            QTRY_COMPARE_WITH_TIMEOUT(amplifierMode().bands[channel][4].gain, 12, timeout);
        auto *reset = findText(_page, "复位");
        QVERIFY(reset != nullptr);
        QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
        QWidget *confirm = nullptr;
        // The confirmation opens after the click, so the search is repeated until its button
        // exists, and the predicate keeps the button it found for the click below.
        QVERIFY(QTest::qWaitFor(
            [&] { return (confirm = findText(_pageWindow.get(), "确定")) != nullptr; }, timeout));
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
        for (int channel : {0, 1}) {
            QTRY_COMPARE_WITH_TIMEOUT(amplifierMode().bands[channel][4].gain, 0, timeout);
            QCOMPARE(amplifierMode().bands[channel][4].frequency, 55);
            QCOMPARE(Equalizer::instance().gain(channel, 4), 0.0);
        }
        QTRY_COMPARE(_page->gainBox(4)->field()->text(), QString("0.00"));
        QVERIFY(std::abs(curveGainAt(55)) < 0.5);
        QTRY_VERIFY(ModalDialog::openDialogs(_pageWindow.get()).isEmpty());
    }

    void unknownSlopeShowsNoSelection()
    {
        clickTile("FL");
        // A slope that is not among the choices has to give an empty selection, index -1, and not
        // some neighbouring entry. Writing to the store directly informs no view, hence the
        // explicit notification each time.
        DataCenter::instance().activeMode.crossOvers[0].highSlope = -9;
        CrossOver::notify();
        QTRY_COMPARE(_page->highSlopeBox()->currentIndex(), -1);
        DataCenter::instance().activeMode.crossOvers[0].highSlope = 0;
        CrossOver::notify();
        QTRY_COMPARE(_page->highSlopeBox()->currentIndex(), 0);
    }

    // A value typed but neither entered nor left by Tab is committed by a click on something
    // that takes no focus, before that click acts: the tile switches the channel only after
    // the old channel got its value.
    void clickElsewhereCommitsTheTypedValue_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("target");
        QTest::newRow("band gain, then another channel's tile") << "gain-7"
                                                                << "tile";
        QTest::newRow("band frequency, then a mute button") << "frequency-7"
                                                            << "mute";
        QTest::newRow("band Q, then the curve") << "q-7"
                                                << "curve";
        QTest::newRow("high-pass, then empty space") << "high-pass"
                                                     << "space";
    }

    void clickElsewhereCommitsTheTypedValue()
    {
        QFETCH(QString, box);
        QFETCH(QString, target);
        setLink(false);
        clickTile("RL");
        QTRY_COMPARE(DataCenter::currentEqualizerChannel(), 2);
        const auto &mode = DataCenter::instance().activeMode;
        // Reads output 2 by its index, not the selected output. In the row that clicks another
        // tile, this proves that the value went to the old channel.
        const auto stored = [&] {
            if (box == "gain-7")
                return mode.equalizers[2][7].gain;
            if (box == "frequency-7")
                return mode.equalizers[2][7].frequency;
            if (box == "q-7")
                return mode.equalizers[2][7].qValue;
            return mode.crossOvers[2].highFrequency;
        };
        const QString typed = box == "gain-7" ? "-4.5" : box == "q-7" ? "3.3" : "321";
        // The store's units differ by field: gains are hundredths of a decibel (-4.5 is -450), Q
        // is in tenths (3.3 is 33), frequencies are whole hertz. The check on the value before
        // makes sure that there is a change to observe.
        const std::int64_t expected = box == "gain-7" ? -450 : box == "q-7" ? 33 : 321;
        const std::int64_t before = stored();
        QVERIFY(before != expected);

        auto *field = _page->findChild<QLineEdit *>(box);
        QVERIFY(field != nullptr);
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTRY_VERIFY(field->hasFocus());
        // The old text is removed by keys and the new one typed without Enter or Tab, so the value
        // is still uncommitted when the click comes.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        QCOMPARE(stored(), before); // typing alone changes nothing

        QWidget *where = _page;
        QPoint at(_page->width() - 4, _page->height() - 4); // below the crossover bar
        if (target == "tile")
            where = findText(_page, "RR");
        else if (target == "mute")
            where = findText(_page, "静音 RR");
        else if (target == "curve")
            where = _page->curve();
        QVERIFY(where != nullptr);
        if (where != _page)
            at = where->rect().center();
        // The grid starts 30 pixels below the top, at +10 dB, so a click at height 10 hits the
        // curve without picking up a marker.
        if (target == "curve")
            at = QPoint(where->width() / 2, 10); // above every marker
        QTest::mouseClick(where, Qt::LeftButton, {}, at);

        // No waiting here: the value has to be in the store by the time the click returns.
        QCOMPARE(stored(), expected);
        QVERIFY(!field->hasFocus());
        QTRY_COMPARE_WITH_TIMEOUT(box == "high-pass" ? amplifierMode().crossovers[2].highFrequency
                                  : box == "gain-7"  ? amplifierMode().bands[2][7].gain * 25
                                  : box == "q-7"     ? amplifierMode().bands[2][7].q
                                                     : amplifierMode().bands[2][7].frequency,
                                  static_cast<int>(expected), timeout);
        if (target == "tile") // the box now shows the new channel's value
            QTRY_COMPARE(field->text(), QString("0.00"));
        if (target == "mute")
            Mute::set({3}, false);
        // Puts band 7 and the high-pass of RL back for the rows that follow. The Q default is
        // stored in tenths, while the setter takes the plain value, hence the division by 10.
        setLink(false);
        Equalizer::setGain({2}, 7, 0);
        Equalizer::setFrequency({2}, 7, DEFAULT_EQ_FREQUENCIES[7]);
        Equalizer::setQValue({2}, 7, static_cast<double>(DEFAULT_EQ_Q[7]) / 10);
        CrossOver::setHighFrequency({2}, 20);
    }

    // However values reach the store (a load, a mode switch, an import, another view), the
    // curve follows the notification.
    void curveFollowsTheStore_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("written to the store, then every view refreshed") << "refresh";
        QTest::newRow("a mode switch") << "mode";
    }

    void curveFollowsTheStore()
    {
        QFETCH(QString, how);
        clickTile("FL");
        QVERIFY(std::abs(curveGainAt(1000)) < 0.5);
        auto &store = DataCenter::instance();
        const auto saved = store.modes[1];
        if (how == "refresh") {
            // Band 17 gets -9 dB at 1000 Hz, and the high-pass goes to 100 Hz with 24 dB per
            // octave. The two checks below separate them: 1000 Hz is far above the filter and
            // shows the band, while 25 Hz is two octaves below it, about 48 dB down.
            store.activeMode.equalizers[0][17] = {1, -900, 1000, 20};
            store.activeMode.crossOvers[0] = {100, -24, 20000, 0};
            Device::refresh();
        } else {
            store.modes[1].equalizers[0][17] = {1, -900, 1000, 20};
            store.modes[1].crossOvers[0] = {100, -24, 20000, 0};
            Effect::set(1);
        }
        QTRY_VERIFY(std::abs(curveGainAt(1000) - -9) < 1.0);
        QVERIFY(curveGainAt(25) < -30); // the high-pass is in
        QTRY_VERIFY(!_page->curve()->controlPoints().empty());

        // Both modes are put right before the switch, since it is the switch to mode 0 that brings
        // the factory values to the curve. Later tests expect FL to be flat.
        store.modes[1] = saved;
        store.modes[0] = ModeModel();
        Effect::set(0);
        QTRY_VERIFY(std::abs(curveGainAt(1000)) < 0.5);
        QVERIFY(std::abs(curveGainAt(25)) < 0.5);
    }

    // Linking a pair whose outputs differ asks which side to copy to the other: by 联动, or,
    // while linked, by picking an output of another pair. The copy (bands and crossover; the
    // volumes stay each output's own) reaches the amplifier at once as one step of the history.
    void linkAsksWhichSideToCopy_data()
    {
        QTest::addColumn<QString>("tile");   // picked before the question
        QTest::addColumn<bool>("byTile");    // asked by picking the tile while linked
        QTest::addColumn<bool>("differs");   // the pair differs before linking
        QTest::addColumn<QString>("answer"); // empty: a click outside the question
        QTest::addColumn<int>("from");       // the output copied; -1: none
        QTest::newRow("FL → FR") << "FR" << false << true << "FL → FR" << 0;
        QTest::newRow("FR → FL") << "FR" << false << true << "FR → FL" << 1;
        QTest::newRow("取消") << "FL" << false << true << "取消" << -1;
        QTest::newRow("dismissed") << "FL" << false << true << "" << -1;
        QTest::newRow("an equal pair links without a question")
            << "FR" << false << false << "-" << -1;
        QTest::newRow("linked, another pair picked: RR → RL")
            << "RR" << true << true << "RR → RL" << 3;
    }

    void linkAsksWhichSideToCopy()
    {
        QFETCH(QString, tile);
        QFETCH(bool, byTile);
        QFETCH(bool, differs);
        QFETCH(QString, answer);
        QFETCH(int, from);
        auto &store = DataCenter::instance();
        auto &mode = store.activeMode;
        setLink(false);
        // When the question is to come from a tile, the test starts on FL, so that the link can be
        // switched on for that pair first and the tile then belongs to another one.
        clickTile(byTile ? "FL" : tile);
        const int left =
            static_cast<int>(std::find(channelNames.begin(), channelNames.end(), tile) -
                             channelNames.begin()) /
            2 * 2;
        const int right = left + 1;
        // Two outputs that differ in their bands (a +10 dB band on the left one), their
        // crossover and their volume.
        const ModeModel factory;
        // Both outputs start from factory values, because earlier rows leave their changes in the
        // store. Without this the "equal pair" row might not be equal.
        for (int channel : {left, right}) {
            Equalizer::setBands(channel, factory.equalizers[channel]);
            CrossOver::set(channel, factory.crossOvers[channel]);
        }
        if (differs) {
            Equalizer::setGain({left}, 5, 10);
            Equalizer::setQValue({left}, 5, 3.3);
            CrossOver::setHighFrequency({left}, 80);
            CrossOver::setHighSlope({left}, -12);
            Equalizer::setGain({right}, 12, -4);
            Equalizer::setFrequency({right}, 20, 1234);
        }
        // The volumes differ in every row, also where the pair counts as equal. That row therefore
        // shows that different volumes alone raise no question.
        Volume::setOutput(left, -3);
        Volume::setOutput(right, -5);
        // Linking comes after the differences are set, but before the snapshots. What it may copy
        // within the FL and FR pair is then part of the starting state.
        if (byTile)
            setLink(true);
        QVERIFY(flushFrames());
        const auto before = TuningState::of(store);
        const auto amplifierBefore = amplifierMode();
        const auto steps = History::instance().undoCount();

        auto *press = findText(_page, byTile ? tile : "联动");
        QVERIFY(press != nullptr);
        QTest::mouseClick(press, Qt::LeftButton, {}, press->rect().center());
        if (!differs) {
            QVERIFY(linkQuestion() == nullptr);
            QVERIFY(DataCenter::isEqualizerLinked());
            QCOMPARE(TuningState::of(store), before);
            QCOMPARE(History::instance().undoCount(), steps);
            setLink(false);
            return;
        }
        ModalDialog *question = linkQuestion();
        QVERIFY(question != nullptr);
        // This also holds in the row that started linked: picking a pair that differs suspends the
        // link until the question is answered.
        QVERIFY(!DataCenter::isEqualizerLinked()); // not before an answer
        for (const QString &button :
             {channelNames[left] + " → " + channelNames[right],
              channelNames[right] + " → " + channelNames[left], QString("取消")}) {
            QVERIFY2(findText(question, button) != nullptr, qPrintable(button));
        }
        if (answer.isEmpty()) {
            QTest::mouseClick(question, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            auto *button = findText(question, answer);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        QTRY_VERIFY(linkQuestion() == nullptr);

        if (from < 0) {
            QTest::qWait(50); // what an answer would do comes from the event loop
            QVERIFY(!DataCenter::isEqualizerLinked());
            QVERIFY(!linkShownOn());
            // The store and the history are compared before the flush, which itself changes a
            // volume. After it, only bands and crossovers are compared with the earlier snapshot.
            QCOMPARE(TuningState::of(store), before);
            QCOMPARE(History::instance().undoCount(), steps);
            QVERIFY(flushFrames());
            QCOMPARE(amplifierMode().bands, amplifierBefore.bands);
            QCOMPARE(amplifierMode().crossovers, amplifierBefore.crossovers);
            return;
        }
        const int to = partnerOf(from);
        QTRY_VERIFY(DataCenter::isEqualizerLinked());
        // The copy is compared with the source as it was before the answer, and the source with
        // itself. A swap or a copy in the wrong direction would fail one of the two.
        QCOMPARE(mode.equalizers[to], before.mode.equalizers[from]);
        QCOMPARE(mode.crossOvers[to], before.mode.crossOvers[from]);
        QCOMPARE(mode.equalizers[from], before.mode.equalizers[from]);
        QCOMPARE(mode.volumes, before.mode.volumes);
        QCOMPARE(History::instance().undoCount(), steps + 1);
        QCOMPARE(QString::fromStdString(History::undoName()), "联动 " + answer);
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMode().bands[to], amplifierMode().bands[from], timeout);
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMode().crossovers[to], amplifierMode().crossovers[from],
                                  timeout);
        // All volumes can be compared here because no flush has run since the snapshot.
        QCOMPARE(amplifierMode().volumes, amplifierBefore.volumes);
        // What the page shows is the copy.
        QTRY_COMPARE(_page->gainBox(5)->field()->text(),
                     QString::number(mode.equalizers[left][5].gain / 100.0, 'f', 2));

        // Undone, the pair differs again, so it is no longer linked.
        History::undo();
        QCOMPARE(TuningState::of(store), before);
        QTRY_VERIFY(!DataCenter::isEqualizerLinked());
        QTRY_VERIFY(!linkShownOn());
    }

    // A change of language while the page shows re-sets every text of it (the strip, the
    // filters, the file buttons and the smoothing choices, the graph's switches) and back, and
    // changes nothing else: the choices in the drop-downs stay, none of them reports, nothing
    // is sent or recorded.
    void textsFollowTheLanguage()
    {
        clickTile("FL");
        auto *smoothing = _page->fileBar()->smoothingBox();
        smoothing->setFocus();
        QTest::keyClick(smoothing, Qt::Key_End);
        QCOMPARE(smoothing->currentIndex(), 3);
        QVERIFY(flushFrames());
        const auto state = TuningState::of(DataCenter::instance());
        const auto amplifierBefore = amplifierMode();
        const auto steps = History::instance().undoCount();
        const int highSlope = _page->highSlopeBox()->currentIndex();
        std::vector<std::unique_ptr<QSignalSpy>> reports;
        // The spies are attached after the smoothing was chosen by key, so they count only what
        // the change of language causes. Replacing the entries of a drop-down can easily change
        // its index or report a choice.
        for (QComboBox *box : {smoothing, _page->highSlopeBox(), _page->lowSlopeBox()}) {
            reports.push_back(std::make_unique<QSignalSpy>(box, &QComboBox::activated));
            reports.push_back(std::make_unique<QSignalSpy>(box, &QComboBox::currentIndexChanged));
        }
        const QStringList shown = ui_test::shownTexts(_page);
        // Makes sure that there is Chinese text to replace. On an empty list the check for no
        // remaining Chinese would prove nothing.
        QVERIFY(!ui_test::withChinese(shown).isEmpty());
        {
            ui_test::StandInTranslation standIn;
            QTRY_COMPARE(ui_test::withChinese(ui_test::shownTexts(_page)), QStringList());
            QCOMPARE(smoothing->currentText(), QString("1/3 xxx"));
        }
        QTRY_COMPARE(ui_test::shownTexts(_page), shown);
        QCOMPARE(smoothing->currentIndex(), 3);
        QCOMPARE(_page->fileBar()->smoothing(), tuning::Smoothing::thirdOctave);
        QCOMPARE(_page->highSlopeBox()->currentIndex(), highSlope);
        for (const auto &spy : reports)
            QCOMPARE(spy->count(), 0);
        // Compared before the flush below, which changes a volume in order to find out whether
        // anything was sent.
        QCOMPARE(TuningState::of(DataCenter::instance()), state);
        QCOMPARE(History::instance().undoCount(), steps);
        QVERIFY(flushFrames());
        QCOMPARE(amplifierMode().bands, amplifierBefore.bands);
        QCOMPARE(amplifierMode().crossovers, amplifierBefore.crossovers);
    }

    // The crossover and the file buttons share a row when their words leave room, in the
    // language shown now: a window that needs two rows in Chinese takes one row with the
    // (narrower) stand-in words, without being resized, and two again back in Chinese.
    void filesRowFollowsTheLanguage()
    {
        QWidget *files = _page->fileBar();
        QWidget *bar = files->parentWidget();
        const auto parts = bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(parts.size(), 2);
        // The bar has exactly two direct children, so the one that is not the file bar is the
        // filters' part.
        QWidget *filters = parts.front() == files ? parts.back() : parts.front();
        // The width of both parts side by side, 40 pixels apart, once the layouts settled.
        const auto sideBySide = [&] {
            QTest::qWait(50);
            return filters->sizeHint().width() + 40 + files->sizeHint().width();
        };
        const auto oneRow = [&] { return files->geometry().top() == filters->geometry().top(); };
        const int chinese = sideBySide();
        int standIn = 0;
        {
            ui_test::StandInTranslation translation;
            // Asks for at least 20 pixels of difference, so that the width chosen below is at
            // least 10 pixels away from both needs and small rounding cannot decide the result.
            QTRY_VERIFY(sideBySide() < chinese - 20);
            standIn = sideBySide();
        }
        QTRY_COMPARE(sideBySide(), chinese);
        _page->resize(_page->width() - bar->width() + (chinese + standIn) / 2, _page->height());
        QTRY_VERIFY(!oneRow());
        {
            ui_test::StandInTranslation translation;
            QTRY_VERIFY(oneRow());
        }
        QTRY_VERIFY(!oneRow());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included here, after the class.
QTEST_MAIN(EqualizerPageTest)
#include "equalizer_page_test.moc"

// Undo and redo as a user meets them: real clicks, typing, drags and keys on the program's
// window against the simulated amplifier, whose working parameters must follow every undo and
// redo.

#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/files/config.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/controls/check_button.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/delay_digit_box.h"
#include "quorin/ui/controls/digit_field.h"
#include "quorin/ui/controls/rich_slider.h"
#include "quorin/ui/delay_bass/bass_management_page.h"
#include "quorin/ui/delay_bass/delay_phase_page.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
#include "quorin/ui/shared/history_controls.h"
#include "tests/simulated/app_view.h"
#include "tests/ui/support/language_check.h"
#include "tests/ui/support/ui_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <utility>

using namespace quorin;
using ui_test::curveGainAt;

namespace {

// In milliseconds. A waiting check returns as soon as its condition holds, so only a failing one
// takes the full minute.
constexpr int timeout = 60000;

bool clickText(QWidget *root, const QString &text)
{
    return ui_test::clickText(root, text, timeout);
}

// The point is in the widget's own coordinates, as QTest expects, so it works wherever the widget
// stands in the window.
void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Replaces the text of a box and presses Enter, as a user typing a value does.
void typeInto(QLineEdit *field, const QString &text)
{
    // The click comes first because it gives the box the focus and places the cursor, which would
    // drop a selection made earlier. With everything selected, the first key typed replaces the
    // old text.
    click(field);
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

// Qt Test runs the private slots on one object, so _session is shared by the tests; each begins
// with connectAndOpen. The store and the history are reached through static instances, and the
// checks compare three things: the store, the buttons and the amplifier. The store is mostly read
// at once after an action, while buttons and amplifier are waited for.
class HistoryTest : public QObject {
    Q_OBJECT

private:
    ui_test::Session _session{timeout};

    MyHomePage *home() const { return _session.app()->homePage(); }
    // The cast is unchecked: the index has to match the order of the home page's tabs. This file
    // uses 1 for bass management, 2 for the equalizer and 3 for delay and phase.
    EqualizerPage *equalizerPage() const { return static_cast<EqualizerPage *>(home()->page(2)); }
    DelayPhasePage *delayPage() const { return static_cast<DelayPhasePage *>(home()->page(3)); }
    ClickButton *undoButton() const { return home()->history()->undoButton(); }
    ClickButton *redoButton() const { return home()->history()->redoButton(); }

    // Whether the amplifier's working parameters are the program's, with every frame sent
    // by now taken.
    bool amplifierFollows() const
    {
        // A separate store filled from the amplifier's side, so that reading it back doesn't touch
        // the program's own instance.
        DataCenter view;
        std::string reason;
        // A state that can't be read counts as not following yet. Callers poll this method, so it
        // is simply asked again; the reason is not reported.
        if (!simulated::testing::appView(_session.amplifier(), view, &reason))
            return false;
        return TuningState::of(view) == TuningState::of(DataCenter::instance());
    }

    // QVERIFY returns from the function it stands in. A failure here marks the test failed and
    // leaves this helper, but the calling test goes on to its next line; the same holds for the
    // drag helpers below.
    void connectAndOpen(const QString &tab)
    {
        _session.start();
        _session.connect();
        QVERIFY(clickText(_session.app(), tab));
    }

    // Drags band `band`'s marker on the curve to `target` in `moves` moves.
    void dragMarker(int band, QPoint target, int moves)
    {
        auto *curve = equalizerPage()->curve();
        const auto marker = ui_test::markerOf(curve, band);
        QVERIFY(marker);
        // Kept from before the press, since the marker moves with the drag and the steps are
        // measured from where it began.
        const QPoint start = *marker;
        QTest::mousePress(curve, Qt::LeftButton, {}, start);
        // Each point is worked out from the start, so rounding doesn't add up: with 40 moves, move
        // 10 is a quarter of the way, and the last move is exactly the target, where the button is
        // released.
        for (int move = 1; move <= moves; ++move)
            QTest::mouseMove(curve, start + (target - start) * move / moves);
        QTest::mouseRelease(curve, Qt::LeftButton, {}, target);
    }

    // Drags the thumb of `slider` 200 pixels to the right in 20 moves.
    void dragSlider(RichSlider *slider)
    {
        // The height skips the headroom above the track and goes half a button further down, which
        // is the middle of the thumb's row; childAt then finds the widget that takes the mouse
        // there.
        const QPoint middle(slider->width() / 2,
                            RichSlider::scaleHeadroom + RichSlider::buttonSize / 2);
        QWidget *track = slider->childAt(middle);
        QVERIFY(track);
        // The press is at the left end of the scale, so the slider has to stand at its lowest
        // value for the thumb to be under it.
        const QPoint start(ScalePainter::inset, track->height() / 2);
        QTest::mousePress(track, Qt::LeftButton, {}, start);
        // Twenty moves of 10 pixels end at 200, the same point as the release below.
        for (int move = 1; move <= 20; ++move)
            QTest::mouseMove(track, start + QPoint(move * 10, 0));
        QTest::mouseRelease(track, Qt::LeftButton, {}, start + QPoint(200, 0));
    }

private slots:
    void curveDragIsOneStep()
    {
        connectAndOpen("EQ分频");
        QVERIFY(!undoButton()->isEnabled());
        QVERIFY(!redoButton()->isEnabled());
        const auto before = TuningState::of(DataCenter::instance());
        // A quarter of the height from the top lies above the 0 dB line, so the drag has to give a
        // positive gain.
        const QPoint target(equalizerPage()->curve()->width() / 2,
                            equalizerPage()->curve()->height() / 4);
        dragMarker(9, target, 40);
        QVERIFY(Equalizer::currentGain(9) > 0);
        // The 40 moves each may change the band, yet the whole drag has to leave a single entry.
        QCOMPARE(History::instance().undoCount(), std::size_t{1});
        QTRY_VERIFY_WITH_TIMEOUT(undoButton()->isEnabled(), timeout);
        // Bands are counted from 0 in the code and from 1 on the screen: band 9 is named 频段10.
        QCOMPARE(undoButton()->toolTip(), QString("撤销：FL 频段10"));
        // Waiting here shows that the amplifier took the drag. Without it, the same wait after the
        // undo could pass on an amplifier that had never left its first state.
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);

        // Ctrl+Z in the window: the drag goes back as a whole, on the curve too.
        QTest::keyClick(_session.window(), Qt::Key_Z, Qt::ControlModifier);
        // Compared without waiting: the store has to be back when the key event returns. The
        // amplifier and the buttons may take longer and are polled.
        QCOMPARE(TuningState::of(DataCenter::instance()), before);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!undoButton()->isEnabled() && redoButton()->isEnabled(), timeout);
        QCOMPARE(redoButton()->toolTip(), QString("重做：FL 频段10"));
        QVERIFY(std::abs(curveGainAt(static_cast<double>(Equalizer::currentFrequency(9)))) < 0.01);

        // Ctrl+Y and Ctrl+Shift+Z both redo; with the focus in a box not being typed into.
        QTest::keyClick(_session.window(), Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(Equalizer::currentGain(9) > 0);
        // Undone once more so that Ctrl+Shift+Z has a step to bring back.
        QTest::keyClick(_session.window(), Qt::Key_Z, Qt::ControlModifier);
        // Clicked but not typed into, so the box has no typing of its own to redo and the keys
        // must reach the program's history.
        auto *field = equalizerPage()->gainBox(3)->field();
        click(field);
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(Equalizer::currentGain(9) > 0);
        QVERIFY(curveGainAt(static_cast<double>(Equalizer::currentFrequency(9))) > 0);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
    }

    void typingInABoxIsUndoneAsTyping()
    {
        connectAndOpen("EQ分频");
        auto *field = equalizerPage()->gainBox(3)->field();
        typeInto(field, "-6");
        QCOMPARE(Equalizer::currentGain(3), -6.0);
        // Typed but not committed: Ctrl+Z takes back the typing, not the committed -6.
        QTest::keyClicks(field, "5");
        // The box still holds uncommitted typing, so this key belongs to the box: the text returns
        // to the committed -6.00 and the store stays at -6.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QString("-6.00"));
        QCOMPARE(Equalizer::currentGain(3), -6.0);
        // The same key in the same box, now with no typing left, has to reach the history and take
        // the gain from -6 back to 0.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Equalizer::currentGain(3), 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QString("0.00"), timeout);
    }

    void linkedDelayComesBackOnBothOutputs()
    {
        connectAndOpen("延时/相位");
        // Both outputs are ticked, 0 for FL and 1 for FR, so that a value typed for one goes to
        // the other.
        click(delayPage()->linkBox(0));
        click(delayPage()->linkBox(1));
        auto *field = delayPage()->delayBox(0)->findChild<detail::DigitField *>();
        QVERIFY(field);
        typeInto(field, "1.2");
        // A reference into the live store, so the checks after the undo read the new values; a
        // copy would still hold the typed delay.
        const auto &delays = DataCenter::instance().activeMode.delays;
        QVERIFY(delays[0] > 0 && delays[1] == delays[0]);
        QTRY_VERIFY_WITH_TIMEOUT(undoButton()->toolTip() == "撤销：FL/FR 延时", timeout);
        // One click has to clear both outputs, as the linked edit is one step.
        click(undoButton());
        QCOMPARE(delays[0], 0);
        QCOMPARE(delays[1], 0);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QString("0.00"), timeout);
    }

    // The buttons, and the steps they name, follow a change of language while they are shown:
    // the history is asked again, and nothing is undone or redone by it.
    void buttonsFollowALanguageChange()
    {
        connectAndOpen("延时/相位");
        // Two changes and one undo leave a step on each side: RL for undo and RR for redo. Both
        // buttons then have a name to translate.
        click(delayPage()->phaseButton(2));
        click(delayPage()->phaseButton(3));
        QTRY_VERIFY_WITH_TIMEOUT(undoButton()->isEnabled(), timeout);
        click(undoButton());
        QTRY_VERIFY_WITH_TIMEOUT(redoButton()->isEnabled(), timeout);
        // Three texts for undo, then three for redo, so the tooltips with the step names are at
        // index 2 and 5.
        const auto texts = [this] {
            QStringList shown;
            for (auto *button : {undoButton(), redoButton()})
                shown << button->text() << button->accessibleName() << button->toolTip();
            return shown;
        };
        const QStringList chinese = texts();
        QCOMPARE(chinese,
                 (QStringList{"撤销", "撤销", "撤销：RL 相位", "重做", "重做", "重做：RR 相位"}));
        // A copy on purpose: it is compared at the end to show that asking for the names again
        // changed no phase.
        const auto phases = DataCenter::instance().activeMode.phases;
        {
            // The translation lasts as long as this object. Leaving the block ends it, and the
            // wait after the block expects the Chinese texts to return.
            const ui_test::StandInTranslation english;
            QTRY_VERIFY(texts() != chinese);
            const QStringList translated = texts();
            QVERIFY2(ui_test::withChinese(translated).isEmpty(),
                     qPrintable(ui_test::withChinese(translated).join(" | ")));
            // Output names are not words to translate, so RL and RR must still be found in the
            // tooltips.
            QVERIFY2(translated[2].contains("RL") && translated[5].contains("RR"),
                     qPrintable(translated.join(" | ")));
        }
        QTRY_COMPARE(texts(), chinese);
        QCOMPARE(DataCenter::instance().activeMode.phases, phases);
        QCOMPARE(History::instance().undoCount(), std::size_t{1});
        QCOMPARE(History::instance().redoCount(), std::size_t{1});
    }

    void newChangeDropsTheRedoBranch()
    {
        connectAndOpen("延时/相位");
        click(delayPage()->phaseButton(2));
        click(delayPage()->phaseButton(3));
        QTRY_VERIFY_WITH_TIMEOUT(undoButton()->isEnabled(), timeout);
        click(undoButton());
        QTRY_VERIFY_WITH_TIMEOUT(redoButton()->isEnabled(), timeout);
        QCOMPARE(redoButton()->toolTip(), QString("重做：RR 相位"));
        // A new change made while a redo is on offer: RR must be dropped and can't come back.
        click(delayPage()->phaseButton(4));
        QTRY_VERIFY_WITH_TIMEOUT(!redoButton()->isEnabled(), timeout);
        QCOMPARE(redoButton()->toolTip(), QString());
        QCOMPARE(undoButton()->toolTip(), QString("撤销：CL 相位"));
        // The two undos walk back through CL and then RL. RR is not met between them, which shows
        // that its step left the history altogether.
        click(undoButton());
        QTRY_COMPARE_WITH_TIMEOUT(undoButton()->toolTip(), QString("撤销：RL 相位"), timeout);
        click(undoButton());
        const auto &phases = DataCenter::instance().activeMode.phases;
        QCOMPARE(phases[2], 0);
        QCOMPARE(phases[3], 0);
        QCOMPARE(phases[4], 0);
        QTRY_VERIFY_WITH_TIMEOUT(!undoButton()->isEnabled(), timeout);
    }

    void modeSwitchAndImportClearTheHistory()
    {
        connectAndOpen("延时/相位");
        // Gives the history a step, so that its clearing further down can be seen.
        click(delayPage()->phaseButton(2));
        // Writing to a mode is not a step and keeps the history.
        QVERIFY(clickText(_session.app(), "写入DSP"));
        QVERIFY(clickText(_session.app(), "模式2"));
        // 3 is binary 11: the bit for mode 2, just written, stands beside the one for mode 1.
        QTRY_COMPARE_WITH_TIMEOUT(DataCenter::instance().modeMask, 3, timeout);
        QVERIFY(History::canUndo());
        auto *modes = home()->modeSelector();
        auto *model = static_cast<QStandardItemModel *>(modes->model());
        // The Down key passes over a disabled entry, so the mode just written has to be selectable
        // before the key is sent.
        QTRY_VERIFY_WITH_TIMEOUT(model->item(1)->isEnabled(), timeout);
        modes->setFocus();
        QTest::keyClick(modes, Qt::Key_Down);
        QVERIFY(clickText(_session.app(), "放弃修改"));
        // Counted from 0, so 1 is the mode shown as 模式2.
        QTRY_COMPARE_WITH_TIMEOUT(DataCenter::instance().effect, 1, timeout);
        QVERIFY(!History::canUndo());
        QTRY_VERIFY_WITH_TIMEOUT(!undoButton()->isEnabled(), timeout);

        // Offline, a preset file replaces everything too.
        _session.disconnect();
        QTemporaryDir folder;
        const QString path = folder.filePath("saved.tuner");
        // Saved before the phase below is changed, so the file holds 0 for output 5 and the import
        // can be recognised by that value coming back.
        QVERIFY(static_cast<bool>(Config::save(path.toStdString())));
        click(delayPage()->phaseButton(5));
        QTRY_VERIFY_WITH_TIMEOUT(undoButton()->isEnabled(), timeout);
        FilePicker picker;
        // The path is captured by value because the picker keeps the function and calls it later.
        picker.open = [path](QWidget *, const FileQuestion &) {
            return std::optional<QString>(path);
        };
        home()->setFilePicker(picker);
        QVERIFY(clickText(_session.app(), "导入"));
        // The offline change is work no file holds: asked about first.
        QVERIFY(clickText(_session.app(), "放弃修改"));
        QTRY_COMPARE_WITH_TIMEOUT(DataCenter::instance().activeMode.phases[5], 0, timeout);
        QVERIFY(!History::canUndo());
        QTRY_VERIFY_WITH_TIMEOUT(!undoButton()->isEnabled(), timeout);
    }

    void sliderDragIsOneStep()
    {
        connectAndOpen("低音管理");
        dragSlider(static_cast<BassManagementPage *>(home()->page(1))->boostSlider());
        // Shows that the drag really moved the boost, so that the step count and the return to 0
        // below mean something.
        QVERIFY(DataCenter::instance().activeMode.bass[2] > 10);
        QCOMPARE(History::instance().undoCount(), std::size_t{1});
        QTRY_COMPARE_WITH_TIMEOUT(undoButton()->toolTip(), QString("撤销：低音增强幅度"), timeout);
        click(undoButton());
        QCOMPARE(DataCenter::instance().activeMode.bass[2], 0);
        QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
    }

    // The undo button names what the user did, on the output the user edited first.
    void undoTooltipNamesTheStep_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("tooltip");
        // The first text is both the row's name and the action that the test below chooses by; the
        // second is the whole tooltip expected. A new row needs a branch there, unless its text is
        // the label of a button on the bass tab.
        const std::pair<const char *, const char *> rows[] = {
            // On the equalizer tab:
            {"linked FR gain", "撤销：FR/FL 频段8 增益"},
            {"linked FR drag", "撤销：FR/FL 频段10"},
            {"linked FR high-pass", "撤销：FR/FL 高通滤波器"},
            // FL's other bands brought in line too, under the amplifier's own link.
            {"amplifier-linked FR gain", "撤销：FR 频段8 增益 等"},
            {"import", "撤销：导入EQ FL"},
            {"linked FR import", "撤销：导入EQ FR/FL"},
            {"link copy", "撤销：联动 FL → FR"},
            {"linked FR reset", "撤销：复位 FR/FL"},
            // On the bass tab:
            {"boost", "撤销：低音增强幅度"},
            {"elasticity", "撤销：低音弹性幅度"},
            {"100Hz", "撤销：低音管理 中心频点"},
        };
        for (const auto &[action, tooltip] : rows)
            QTest::newRow(action) << QString(action) << QString(tooltip);
    }

    void undoTooltipNamesTheStep()
    {
        QFETCH(QString, action);
        QFETCH(QString, tooltip);
        const bool onBassTab = action == "boost" || action == "elasticity" || action == "100Hz";
        connectAndOpen(onBassTab ? "低音管理" : "EQ分频");
        auto *bass = static_cast<BassManagementPage *>(home()->page(1));
        auto *page = equalizerPage();
        // Matches the rows that begin with these words only. "amplifier-linked FR gain" and "link
        // copy" set up their links in their own branches.
        const bool linkedFromFR = action.startsWith("linked FR");
        if (linkedFromFR) {
            QVERIFY(clickText(_session.app(), "联动"));
            // FR is selected after linking, so the edit starts there and the tooltip must say
            // FR/FL, not FL/FR.
            QVERIFY(clickText(_session.app(), "FR"));
            QTRY_VERIFY_WITH_TIMEOUT(DataCenter::isEqualizerLinked(), timeout);
        }
        // Declared outside the branch so that the folder and its file last until the tooltip has
        // been checked; the destructor removes them.
        QTemporaryDir folder;
        // Covers both "import" and "linked FR import"; the set-up above makes the difference.
        if (action.endsWith("import")) {
            const QString path = folder.filePath("room.txt");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Filter 1: ON PK Fc 1000 Hz Gain -3 dB Q 1\n");
            // Closed before the import so that the buffered line is in the file when the program
            // reads it.
            file.close();
            FilePicker picker;
            picker.open = [path](QWidget *, const FileQuestion &) { return std::optional(path); };
            page->fileBar()->setPicker(picker);
            QVERIFY(clickText(_session.app(), "导入EQ"));
        } else if (action == "linked FR gain") {
            typeInto(page->gainBox(7)->field(), "-4");
        } else if (action == "amplifier-linked FR gain") {
            Equalizer::setGain({0}, 3, 6); // FL differs in another band
            // Sets the flag in the store directly, unlike the 联动 button. FL's band 3 differs by
            // then, so the edit on FR brings more than band 8 into line and the tooltip ends in 等.
            DataCenter::instance().linkEnabled = true;
            QVERIFY(clickText(_session.app(), "FR"));
            typeInto(page->gainBox(7)->field(), "-4");
        } else if (action == "linked FR drag") {
            dragMarker(9, QPoint(page->curve()->width() / 2, page->curve()->height() / 4), 10);
        } else if (action == "linked FR high-pass") {
            typeInto(page->highPassBox()->field(), "80");
        } else if (action == "link copy") {
            // Makes the two outputs differ, so that linking has to ask which one is copied to the
            // other.
            Equalizer::setGain({0}, 5, 10);
            QVERIFY(clickText(_session.app(), "联动"));
            QVERIFY(clickText(_session.app(), "FL → FR"));
            QTRY_VERIFY_WITH_TIMEOUT(DataCenter::isEqualizerLinked(), timeout);
        } else if (action == "linked FR reset") {
            // Moves a band away from flat first, so the reset has something to change and becomes
            // a step of its own on top of this one.
            typeInto(page->gainBox(7)->field(), "-4");
            QVERIFY(clickText(_session.app(), "复位"));
            QVERIFY(clickText(_session.app(), "确定"));
        } else if (action == "boost") {
            dragSlider(bass->boostSlider());
        } else if (action == "elasticity") {
            dragSlider(bass->elasticitySlider());
        } else {
            // The remaining action, "100Hz", is itself the label to click.
            QVERIFY(clickText(_session.app(), action));
        }
        QTRY_COMPARE_WITH_TIMEOUT(undoButton()->toolTip(), tooltip, 10000);
        // The store is shared by the rows, so the flag set in one branch is put back for those
        // that follow.
        DataCenter::instance().linkEnabled = false;
    }

    void amplifierFollowsARandomSequence()
    {
        connectAndOpen("EQ分频");
        // A fixed seed gives the same numbers on each run with one build, so a failing sequence
        // can be repeated. Another compiler or standard library may deal them out differently.
        std::mt19937 random(20261215);
        const auto pick = [&random](int count) {
            // Both ends of the distribution are included, hence count - 1: pick(7) gives 0 to 6,
            // and 6 falls to the default branch below.
            return std::uniform_int_distribution<int>(0, count - 1)(random);
        };
        for (int action = 0; action < 200; ++action) {
            switch (pick(7)) {
            case 0:
                // Whole gains from -30 to 9, as pick(40) gives 0 to 39.
                typeInto(equalizerPage()->gainBox(pick(bandCount))->field(),
                         QString::number(pick(40) - 30));
                break;
            case 1: {
                auto *field = equalizerPage()->qValueBox(pick(bandCount))->field();
                click(field);
                QTest::keyClick(field, pick(2) ? Qt::Key_Up : Qt::Key_Down);
                break;
            }
            case 2:
                // Targets lie between 50 and 949 across and between 20 and 169 down, so drags go
                // up as well as down and may cross other markers.
                dragMarker(pick(bandCount), QPoint(50 + pick(900), 20 + pick(150)), 5);
                break;
            case 3:
                // There may be nothing to undo at this point; the check after the step has to hold
                // then too.
                QTest::keyClick(_session.window(), Qt::Key_Z, Qt::ControlModifier);
                break;
            case 4:
                QTest::keyClick(_session.window(), Qt::Key_Y, Qt::ControlModifier);
                break;
            case 5: {
                const auto name = outputNames[static_cast<std::size_t>(pick(channelCount))];
                // The length is passed along with the pointer, so the name needs no terminating
                // zero.
                QVERIFY(clickText(_session.app(), QString::fromLatin1(name.data(), name.size())));
                break;
            }
            default:
                click(pick(2) ? undoButton() : redoButton());
                break;
            }
            // After each step: a later frame about the same output would hide a missing one.
            QTRY_VERIFY_WITH_TIMEOUT(amplifierFollows(), timeout);
        }
        // Guards against a run that passes because no action was ever recorded.
        QVERIFY(History::instance().undoCount() + History::instance().redoCount() > 0);
    }
};

// Supplies main with a QApplication and runs the slots. The class is defined in this source file,
// so its moc output is included at the end.
QTEST_MAIN(HistoryTest)
#include "history_test.moc"

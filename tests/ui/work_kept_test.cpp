// What the user changed stays theirs: the program asks before a mode switch, a disconnection or
// the end of the program would drop changes not yet written to a mode, a typed value is kept
// whatever the user clicks next, and an import that ends early or runs without an amplifier
// leaves screens that show the store and a message that says what the amplifier holds. Real
// widgets and events, against the simulated amplifier.

#include "quorin/core/files/config.h"
#include "quorin/core/models/mute.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/app/unsaved_changes.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/controls/delay_digit_box.h"
#include "quorin/ui/controls/digit_field.h"
#include "quorin/ui/delay_bass/delay_phase_page.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/shared/device_dialog.h"
#include "quorin/ui/shared/file_result_text.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/progress_dialogs.h"
#include "quorin/ui/shared/toast.h"
#include "tests/ui/support/language_check.h"
#include "tests/ui/support/ui_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace quorin;
using ui_test::findText;
using ui_test::openDialog;

namespace {

// In milliseconds, so one minute. It bounds a single step; waits that span a whole import or a
// reload use twice as much.
constexpr int timeout = 60000;

bool clickText(QWidget *root, const QString &text)
{
    return ui_test::clickText(root, text, timeout);
}

using ui_test::topDialogText;

// Goes by the object name, which stays the same whatever language the dialog's text is in.
ModalDialog *unsavedChangesDialog(QWidget *app)
{
    for (auto *dialog : ModalDialog::openDialogs(app)) {
        if (dialog->objectName() == "unsavedChangesDialog")
            return dialog;
    }
    return nullptr;
}

} // namespace

class WorkKeptTest : public QObject {
    Q_OBJECT

private:
    // Gives each test a new program and a file picker that answers from `_files` and `_saveTo`
    // instead of opening a system dialog. A test sets those strings just before it taps "导入" or
    // "保存".
    void start(const QString &options)
    {
        _session.start(options);
        // New strings on each start, so a path picked by an earlier test is not picked again.
        _files = std::make_shared<QString>();
        _saveTo = std::make_shared<QString>();
        // The callbacks hold the shared strings rather than `this`. A test that later writes to
        // *_files changes what the picker returns, and the strings live as long as the picker
        // does.
        auto files = _files;
        auto saveTo = _saveTo;
        FilePicker picker;
        // An empty string stands for a user who closes the picker without choosing.
        picker.open = [files](QWidget *, const FileQuestion &) -> std::optional<QString> {
            return files->isEmpty() ? std::nullopt : std::optional<QString>(*files);
        };
        // Saving picks `_saveTo`, or the same file as opening when it is empty.
        picker.save = [files, saveTo](QWidget *, const FileQuestion &) -> std::optional<QString> {
            const QString path = saveTo->isEmpty() ? *files : *saveTo;
            return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        };
        _session.app()->homePage()->setFilePicker(picker);
        // The plugin reports Bluetooth only after events have run. Waiting here lets a test tap
        // "连接" without first going through the state where a tap merely asks.
        QTRY_VERIFY_WITH_TIMEOUT(ui_test::bluetoothShownAvailable(_session.app()), timeout);
    }

    MyHomePage *home() const { return _session.app()->homePage(); }

    // Waits for the unsaved-changes question and answers it: "write", "discard", "cancel" or
    // "escape".
    void answer(const QString &how)
    {
        // The condition of the wait also assigns `dialog`, so the pointer used below comes from
        // the poll that found the question open.
        ModalDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = unsavedChangesDialog(_session.app())) != nullptr,
                                 timeout);
        // The write button names its mode, so "write" works only while mode 1 is the current one.
        // Any word other than "write", "discard" and "escape" presses "取消".
        if (how == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QVERIFY(clickText(dialog, how == "write"     ? "写入模式1"
                                      : how == "discard" ? "放弃修改"
                                                         : "取消"));
        // Returning only once the question has gone lets the caller check its outcome, and keeps a
        // following answer() from finding the old dialog.
        QTRY_VERIFY_WITH_TIMEOUT(unsavedChangesDialog(_session.app()) == nullptr, timeout);
    }

    // A preset file whose mode 1 has band 4 of FL at -4.5 dB and FL at -4 dB, with the master
    // volume at -10 dB.
    QString presetFile(const QString &name)
    {
        // Starts from a copy of the current store, so whatever is not set below has the value it
        // had when the file was made. Tests therefore call this before they make the changes they
        // want to tell apart from the file.
        DataCenter file = DataCenter::instance();
        // Both the stored mode 1 and the working mode are changed, so the file holds these values
        // for mode 1 whichever of the two the save takes. This assumes that mode 1 is the current
        // mode.
        for (ModeModel *mode : {&file.modes[0], &file.activeMode}) {
            mode->equalizers[0][3].gain = -450;
            mode->volumes[0] = -400;
        }
        file.masterVolume = -10;
        // Config::save() with only a path writes the singleton, so the singleton is replaced for
        // the length of the call. It is put back before the result is looked at, so a failed save
        // leaves the store as it was too.
        const DataCenter saved = DataCenter::instance();
        DataCenter::instance() = file;
        const QString path = _folder.filePath(name);
        const bool written = static_cast<bool>(Config::save(path.toStdString()));
        DataCenter::instance() = saved;
        return written ? path : QString();
    }

    // Whether the equalizer page shows what the store holds for FL.
    bool equalizerPageShowsTheStore() const
    {
        // The index follows the order of the pages on the home page, and the cast is unchecked: if
        // the pages are reordered, this number has to move with them.
        auto *page = static_cast<EqualizerPage *>(home()->page(2));
        const auto &mode = DataCenter::instance().activeMode;
        // Compares one box, band 4, as text with two decimals: a stored -450 must read "-4.50".
        // That band is the one presetFile() changes, so the box tells the file's values from the
        // amplifier's.
        return page->gainBox(3)->field()->text() ==
               QString::number(static_cast<double>(mode.equalizers[0][3].gain) / 100, 'f', 2);
    }

    // Waits for the question `objectName` and presses its button `button` ("" dismisses it
    // by a click outside).
    void answerDialog(const QString &objectName, const QString &button)
    {
        ModalDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = namedDialog(objectName)) != nullptr, timeout);
        // The point (5, 5) is in the corner of the dialog widget, away from its content, which
        // counts as a click outside.
        if (button.isEmpty())
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        else
            QVERIFY(clickText(dialog, button));
        QTRY_VERIFY_WITH_TIMEOUT(namedDialog(objectName) == nullptr, timeout);
    }

    // The waits use this in both directions: non-null once a question is open, null once it has
    // been answered.
    ModalDialog *namedDialog(const QString &objectName) const
    {
        for (auto *dialog : ModalDialog::openDialogs(_session.app())) {
            if (dialog->objectName() == objectName)
                return dialog;
        }
        return nullptr;
    }

    // The preset file at `path` as a store.
    static DataCenter readPreset(const QString &path)
    {
        std::vector<std::uint8_t> bytes;
        DataCenter file;
        // A failed decode may have filled part of `file`, so a new store is returned instead of a
        // half-read one.
        if (!Config::readFile(path.toStdString(), bytes) || !Config::decode(bytes, file))
            return DataCenter();
        return file;
    }

    bool toastShown(const QString &text) const
    {
        return _session.app()->toasts()->texts().contains(text);
    }

    // One session serves the whole class; start() replaces what is inside it. It is also why
    // cleanup() has to leave no link and no open dialog behind.
    ui_test::Session _session{timeout};
    std::shared_ptr<QString> _files;
    std::shared_ptr<QString> _saveTo;
    // Shared by all tests and data rows, so files of earlier rows are still there. A test that
    // checks whether a file was written removes that file first.
    QTemporaryDir _folder;

private slots:
    // Closing the window is part of the tests; the program goes on.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Runs after each data row, including one that failed halfway. Open dialogs are ended without
    // an answer before the link goes, because the transport belongs to the process and would
    // otherwise carry its state into the next start().
    void cleanup()
    {
        if (_session.app() == nullptr)
            return; // a test without the program's window
        for (auto *dialog : ModalDialog::openDialogs(_session.app()))
            dialog->done(std::nullopt);
        _session.disconnect();
    }

    void cleanupTestCase() { _session.close(); }

    void modeSwitchAsksAboutUnsavedChanges_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("write them to the current mode, then switch") << "write";
        QTest::newRow("discard them and switch") << "discard";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("Escape cancels") << "escape";
    }

    // Stores different volumes for FL in modes 1 and 2 and leaves a third value unwritten, so that
    // the final volume shows which one won: 0 dB is the old mode 1, -3 dB is mode 2 and -6 dB is
    // the unsaved work.
    void modeSwitchAsksAboutUnsavedChanges()
    {
        QFETCH(QString, how);
        start("");
        _session.connect();
        // Stays valid across the mode switch, since the singleton is changed in place.
        auto &store = DataCenter::instance();
        // Mode 2 holds FL at -3 dB; then FL goes to -6 dB, unsaved in mode 1.
        Volume::setOutput(0, -3);
        // The first tap opens the choice of modes, the second picks the mode to write to.
        QVERIFY(clickText(_session.app(), "写入DSP"));
        QVERIFY(clickText(_session.app(), "模式2"));
        // One bit per mode that holds something: the mask is 1 with mode 1 alone, and writing mode
        // 2 makes it 1 + 2 = 3. The switch below needs mode 2 to be available.
        QTRY_COMPARE_WITH_TIMEOUT(store.modeMask, 3, timeout);
        // The mark follows the difference from the stored mode, not the fact that something was
        // touched. Back at 0 dB the working mode equals mode 1 again and the mark clears; -6 dB
        // then sets it.
        Volume::setOutput(0, 0);
        QTRY_VERIFY(!home()->saveDspButton()->isMarked());
        Volume::setOutput(0, -6);
        QTRY_VERIFY(home()->saveDspButton()->isMarked());

        auto *modes = home()->modeSelector();
        modes->setFocus();
        // With the focus on the closed list, the Down key asks for the next entry, which is mode
        // 2.
        QTest::keyClick(modes, Qt::Key_Down);
        QTRY_VERIFY(unsavedChangesDialog(_session.app()) != nullptr);
        QCOMPARE(topDialogText(_session.app()),
                 QString("模式1有尚未写入DSP的修改。\n切换模式前要先写入模式1吗？"));
        QCOMPARE(store.activeMode.volumes[0], -600); // nothing is dropped while asking
        // The selector must keep showing mode 1 until the answer; moving ahead would name a mode
        // that is not playing.
        QCOMPARE(modes->currentIndex(), 0);
        answer(how);

        if (how == "write" || how == "discard") {
            QTRY_COMPARE_WITH_TIMEOUT(store.effect, 1, timeout);
            QCOMPARE(store.activeMode.volumes[0], -300);
            QTRY_COMPARE(modes->currentIndex(), 1);
            // The amplifier counts quarter dB: mode 2's -300 in the store is -300 / 25 = -12 here.
            // In the next check -600 / 25 = -24 is the written work, and 0 shows that discarding
            // left the stored mode alone.
            QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().workingMode().volumes[0], -12, timeout);
            QCOMPARE(_session.amplifier().storedModes()[0].volumes[0], how == "write" ? -24 : 0);
            QCOMPARE(store.modes[0].volumes[0], how == "write" ? -600 : 0);
            // The working mode is now a plain copy of mode 2, so nothing is left to write after
            // either answer.
            QTRY_VERIFY(!home()->saveDspButton()->isMarked());
        } else {
            // Cancel and Escape have to leave everything as it was before the key press: the mode,
            // the unsaved volume, the selector and the mark.
            QCOMPARE(store.effect, 0);
            QCOMPARE(store.activeMode.volumes[0], -600);
            QCOMPARE(modes->currentIndex(), 0);
            QVERIFY(home()->saveDspButton()->isMarked());
        }
    }

    void unavailableModeCannotBePicked()
    {
        start("");
        _session.connect();
        // An unsaved change is made on purpose: if the grey item did start a switch, the question
        // about it would open and the check for dialogs would catch it.
        Volume::setOutput(0, -6);
        auto *modes = home()->modeSelector();
        // Only bit 0 is set, so modes 2 to 4 hold nothing and are grey.
        QCOMPARE(DataCenter::instance().modeMask, 1);
        // A click on the grey item of mode 4 picks nothing; the list stays open.
        modes->showPopup();
        auto *view = modes->view();
        QTRY_VERIFY(view->isVisible());
        // The list ignores a release that may still belong to the click that opened it.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        // Rows count from 0, so row 3 is mode 4.
        const QPoint item = view->visualRect(modes->model()->index(3, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
        // There is no event to wait for when nothing should happen; the short wait gives a wrong
        // pick time to close the list.
        QTest::qWait(50);
        QVERIFY(view->isVisible());
        modes->hidePopup();
        QVERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
        QCOMPARE(DataCenter::instance().effect, 0);
        QCOMPARE(DataCenter::instance().activeMode.volumes[0], -600);
        QCOMPARE(modes->currentIndex(), 0);
    }

    void disconnectAsksAboutUnsavedChanges()
    {
        start("");
        _session.connect();
        Volume::setOutput(0, -6);
        // The button that read "连接" reads "断开" while the link is up.
        QVERIFY(clickText(_session.app(), "断开"));
        answer("cancel");
        // Cancelling the question also cancels the disconnection; the same tap afterwards has to
        // ask again, since the change is still unwritten.
        QVERIFY(DataCenter::instance().connected);

        QVERIFY(clickText(_session.app(), "断开"));
        answer("write");
        // The link may go only after the frames of the mode have left. If it went first, the
        // amplifier would keep 0 in mode 1 instead of the -24 checked below.
        QTRY_VERIFY_WITH_TIMEOUT(!DataCenter::instance().connected, timeout);
        // The mode was written before the link went, and "写入DSP" says so.
        QCOMPARE(_session.amplifier().storedModes()[0].volumes[0], -24);
        QTRY_VERIFY(!home()->saveDspButton()->isMarked());
    }

    // Disconnecting or closing the window while an output is soloed gives every output its
    // mute back first: the frames reach the amplifier before the link or the program goes.
    void soloEndsBeforeTheLinkOrTheWindow_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("断开") << false;
        QTest::newRow("closing the window") << true;
    }

    // RL is muted by the user before CL is soloed, so giving back the mutes is more than clearing
    // them all: RL must end muted and the others not.
    void soloEndsBeforeTheLinkOrTheWindow()
    {
        QFETCH(bool, closing);
        start("");
        _session.connect();
        // Reads the amplifier anew on each call, so the waits below see frames as they arrive.
        const auto amplifierMutes = [this] { return _session.amplifier().globals().mutes; };
        Mute::set({2}, true); // RL, muted before solo
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes()[2], 1, timeout);
        // Taken only after RL's mute has reached the amplifier; an earlier copy would lack it and
        // the last comparison would be wrong.
        const auto before = amplifierMutes();
        QVERIFY(clickText(_session.app(), "EQ分频"));
        QVERIFY(clickText(_session.app(), "独听 CL"));
        // FL had no mute of its own, so a 1 here can come only from the solo of CL.
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes()[0], 1, timeout);

        if (closing) {
            // close() returns false because the window first sends the mutes back. It then closes
            // by itself, which the next line waits for.
            QVERIFY(!_session.window()->close()); // not before the mutes have left
            QTRY_VERIFY_WITH_TIMEOUT(!_session.window()->isVisible(), timeout);
            // Closing the window leaves the link up, so the amplifier can still be compared;
            // cleanup() ends the link.
            QVERIFY(DataCenter::instance().connected);
        } else {
            QVERIFY(clickText(_session.app(), "断开"));
            QTRY_VERIFY_WITH_TIMEOUT(!DataCenter::instance().connected, timeout);
        }
        QCOMPARE(amplifierMutes(), before);
        QCOMPARE(DataCenter::instance().mutes[2], 1);
        QVERIFY(!Solo::active());
    }

    // A link lost while an output is soloed leaves the amplifier soloed; connecting to it
    // again gives it the mutes the user had, with no question, and the screen agrees.
    void soloMutesComeBackAfterALostLink()
    {
        start("");
        _session.connect();
        const auto amplifierMutes = [this] { return _session.amplifier().globals().mutes; };
        QVERIFY(clickText(_session.app(), "EQ分频"));
        QVERIFY(clickText(_session.app(), "静音 RL"));
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes()[2], 1, timeout);
        const auto before = amplifierMutes();
        QVERIFY(clickText(_session.app(), "独听 FL"));
        // Soloing FL mutes every other output: all values 1, except 0 at index 0.
        simulated::ChannelValues soloed;
        soloed.fill(1);
        soloed[0] = 0;
        // Waits for the whole set and not one output, because the link is cut next and each mute
        // has to have arrived by then.
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes(), soloed, timeout);

        _session.disconnect(); // the link is lost: nothing asks first
        // The program ends its solo with the link although the amplifier cannot be told: it keeps
        // the soloed mutes, as the next line checks.
        QVERIFY(!Solo::active());
        QCOMPARE(amplifierMutes(), soloed);

        _session.connect();
        // `before` holds RL muted and the rest as they were, so this passes only if the remembered
        // mutes are sent after the new load. Taking over the amplifier's own mutes would leave
        // everything but FL silent.
        QTRY_COMPARE_WITH_TIMEOUT(amplifierMutes(), before, timeout);
        for (std::size_t c = 0; c < before.size(); ++c)
            QCOMPARE(DataCenter::instance().mutes[c], before[c]);
        QVERIFY(!Solo::active());
        // Looked up after the second connection, since the views may have been rebuilt and an
        // older pointer could be gone.
        auto *toggle = qobject_cast<QAbstractButton *>(findText(_session.app(), "独听 FL"));
        QVERIFY(toggle != nullptr);
        QTRY_VERIFY(!toggle->isChecked());
        // The mutes differ from the user's only because of the solo. That must not be taken for a
        // change somebody made meanwhile, so neither a question nor the toast below may appear.
        QVERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
        QVERIFY(!_session.app()->toasts()->texts().contains(
            "放大器的静音在断线期间被改过，已保留放大器现有的静音"));
    }

    // What waits for the written frames before a disconnection or closing: whichever comes
    // first of the last frame leaving and the upper bound runs it, once; nothing runs once
    // the page that waits is gone.
    void waitForFramesRunsOnce_data()
    {
        QTest::addColumn<int>("bound"); // ms
        QTest::addColumn<bool>("contextGone");
        QTest::addColumn<QList<bool>>("runs"); // each run: whether the frames had left
        QTest::newRow("the frames leave first") << 2000 << false << QList<bool>{true};
        QTest::newRow("the upper bound comes first") << 0 << false << QList<bool>{false};
        QTest::newRow("the page is gone") << 0 << true << QList<bool>{};
    }

    // Each run of the callback is recorded with whether the frames had left at that moment. The
    // resulting list shows at once how often it ran and what set it off.
    void waitForFramesRunsOnce()
    {
        QFETCH(int, bound);
        QFETCH(bool, contextGone);
        QFETCH(QList<bool>, runs);
        start("");
        _session.connect();
        const auto &transport = BluetoothLECommunicator::instance();
        // Both conditions are needed: an empty queue alone does not mean that the transport has
        // finished its work.
        const auto framesLeft = [&transport] {
            return !transport.busy() && transport.pendingFrames() == 0;
        };
        // Twelve frames take at least twelve piece intervals.
        for (int channel = 0; channel < channelCount; ++channel)
            Volume::setOutput(channel, -channel);
        // The rows with a bound of 0 rest on this: if the frames were already gone, they could not
        // show the bound coming first.
        QVERIFY(!framesLeft());
        auto context = std::make_unique<QObject>();
        QList<bool> seen;
        // The callback refers to local variables, which is why the function stays until the bound
        // has passed and the frames are gone.
        home::afterFramesSent(
            context.get(), [&] { seen << framesLeft(); }, std::chrono::milliseconds(bound));
        // No events have run since the call above, so the callback cannot have run yet; with its
        // context gone it must never do so.
        if (contextGone)
            context.reset();
        bool boundPassed = false;
        // Runs 100 ms after the bound, for example at 2100 ms for a bound of 2000. Waiting for
        // this as well as for the frames gives both triggers their chance, so a second run would
        // show up in `seen`.
        QTimer::singleShot(bound + 100, this, [&] { boundPassed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(boundPassed && framesLeft(), timeout);
        QApplication::processEvents(); // a call the transport queued last
        // One entry means one run: true when the frames had left, false when the bound came first.
        // An empty list means that it never ran.
        QCOMPARE(seen, runs);
    }

    // A value typed on the delay page and never entered: a tab switch commits it, and so does
    // closing the window, which then asks about the unsaved change.
    void typedValueSurvivesATabSwitchAndClosing()
    {
        start("");
        _session.connect();
        QVERIFY(clickText(_session.app(), "延时/相位"));
        // As with the equalizer page, the index and the unchecked cast depend on the order of the
        // pages.
        auto *delayPage = static_cast<DelayPhasePage *>(home()->page(3));
        QLineEdit *fields[] = {delayPage->delayBox(0)->findChild<QLineEdit *>(),
                               delayPage->delayBox(1)->findChild<QLineEdit *>()};
        QVERIFY(fields[0] != nullptr && fields[1] != nullptr);
        // Types the way a user does but never presses Enter, so the value is still only in the
        // field when the lambda ends. The wait for the focus matters, because keys sent before it
        // may not reach the field's editing.
        const auto type = [](QLineEdit *field, const QString &text) {
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
            QTRY_VERIFY(field->hasFocus());
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        };
        type(fields[0], "1.5");
        // Leaving the page is what has to commit the value. A delay counts steps of 0.02 ms, so
        // 1.5 ms is 1.5 / 0.02 = 75 in the next check.
        QVERIFY(clickText(_session.app(), "EQ分频"));
        QCOMPARE(DataCenter::instance().activeMode.delays[0], 75);

        QVERIFY(clickText(_session.app(), "延时/相位"));
        type(fields[1], "2");
        // The typed value must be committed before the program decides whether there is unsaved
        // work; otherwise the window would close at once and lose it. 2 ms is 2 / 0.02 = 100.
        QVERIFY(!_session.window()->close()); // refused while asking
        QCOMPARE(DataCenter::instance().activeMode.delays[1], 100);
        answer("cancel");
        QVERIFY(_session.window()->isVisible());

        // After the cancelled attempt a second one asks again; nothing of the first answer may be
        // remembered.
        QVERIFY(!_session.window()->close());
        answer("write");
        QTRY_VERIFY_WITH_TIMEOUT(!_session.window()->isVisible(), timeout);
        // The amplifier uses the same delay steps as the store, so the number is not converted.
        QCOMPARE(_session.amplifier().storedModes()[0].delays[1], 100);
    }

    // An import that ends early while the link is up reads the amplifier's parameters again,
    // so that every screen shows what it holds; when the link is gone the file's values stay
    // as offline work.
    void importEndingEarlyLeavesScreensShowingWhatTheAmplifierHolds_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        const QString readAgain = "\n已重新读取放大器的参数，各页面显示的是放大器现有的参数。";
        // Slices count from 0 and each of the first ones carries a mode: with slice 3
        // unacknowledged, slices 0 to 2 are known to have arrived, hence modes 1 to 3. With slice
        // 0 unacknowledged nothing is known to have arrived.
        QTest::newRow("acknowledgement of slice 3 lost")
            << "drop-ack=3"
            << "wait"
            << "导入失败：放大器只收到了模式1–3" + readAgain;
        QTest::newRow("acknowledgement of slice 0 lost")
            << "drop-ack=0"
            << "wait"
            << "导入失败：放大器没有收到任何数据" + readAgain;
        QTest::newRow("dismissed after the first acknowledgement")
            << ""
            << "dismiss"
            << "导入已中断：放大器只收到了模式1" + readAgain;
        // Only the end of the message is given, and the test compares with endsWith(), because the
        // number of modes that got through before the link went is not fixed.
        QTest::newRow("link lost") << ""
                                   << "unplug"
                                   << "\n连接已断开，程序中的参数作为离线修改保留。";
    }

    // The file holds a master volume of -10 dB and the amplifier 0 dB. The globals do not arrive
    // in any of these rows, so the master volume at the end tells whose values the store shows.
    void importEndingEarlyLeavesScreensShowingWhatTheAmplifierHolds()
    {
        QFETCH(QString, options);
        QFETCH(QString, how);
        QFETCH(QString, message);
        start(options);
        _session.connect();
        // Created after the connection, so the dialog of the first load is not counted and only a
        // reload shows up here. Polling for the dialog could miss a fast one.
        ui_test::ShownDialogs<InitDialog> loads;
        *_files = presetFile("failing.tuner");
        QVERIFY(!_files->isEmpty());
        QVERIFY(clickText(_session.app(), "导入"));
        ImportDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<ImportDialog>(_session.app())) != nullptr,
                                 timeout);
        // The screens show the file at once, whatever becomes of the transfer.
        QTRY_VERIFY(equalizerPageShowsTheStore());
        QCOMPARE(DataCenter::instance().activeMode.equalizers[0][3].gain, -450);
        QCOMPARE(DataCenter::instance().masterVolume, -10);
        // Progress above 0 means that at least one acknowledgement has come, so the interruption
        // below falls inside the transfer and not before it.
        if (how != "wait")
            QTRY_VERIFY_WITH_TIMEOUT(dialog->progress() > 0, timeout);
        if (how == "dismiss")
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        // Drops the link directly and not through the "断开" button, so no question comes in
        // between.
        if (how == "unplug")
            _session.disconnect();
        // Twice the usual bound, since the time until a lost acknowledgement is given up and the
        // reload that follows both fall into this wait.
        QTRY_VERIFY_WITH_TIMEOUT(topDialogText(_session.app()).endsWith(message), 2 * timeout);
        QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
        QVERIFY(equalizerPageShowsTheStore());
        // Without a link there is nothing to read again, so the file's values stay. With a link
        // exactly one reload has to happen.
        if (how == "unplug") {
            QCOMPARE(DataCenter::instance().masterVolume, -10);
            QVERIFY(loads.dialogs().isEmpty());
        } else {
            // The amplifier never got the globals: the screens show its own master volume.
            QCOMPARE(loads.dialogs().size(), 1);
            QCOMPARE(DataCenter::instance().masterVolume,
                     _session.amplifier().globals().masterVolume);
            // States the number as well: the comparison above would also pass if both sides held
            // the file's -10.
            QCOMPARE(DataCenter::instance().masterVolume, 0);
            QVERIFY(DataCenter::instance().connected);
        }
        QVERIFY(clickText(_session.app(), "确定"));
        QTRY_VERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
    }

    // Refused before anything is loaded or sent, named in the screens' words.
    void fileWithAValueTheAmplifierRefusesIsNotLoaded()
    {
        // The bad value sits in mode 2 while mode 1 is current, so the check has to cover the
        // stored modes and not only the one that plays.
        start("");
        _session.connect();
        DataCenter bad = DataCenter::instance();
        // -4000 is -40.00 dB, below the lowest allowed gain of -32.12 dB. Indexes count from 0, so
        // [1], [0] and [7] are named in the message as mode 2, FL and band 8.
        bad.modes[1].equalizers[0][7].gain = -4000;
        const DataCenter before = DataCenter::instance();
        // The bad store is in place only while it is saved. It is taken out again before the
        // import, so that the later comparison can show that nothing was loaded.
        DataCenter::instance() = bad;
        *_files = _folder.filePath("bad.tuner");
        QVERIFY(Config::save(_files->toStdString()));
        DataCenter::instance() = before;

        QVERIFY(clickText(_session.app(), "导入"));
        QTRY_COMPARE_WITH_TIMEOUT(topDialogText(_session.app()),
                                  QString("不能导入 bad.tuner：数值超出范围：模式2 FL 频段8 增益 "
                                          "-40.00 dB，允许 -32.12 dB…31.87 dB"),
                                  timeout);
        // No transfer dialog means that the refusal came before anything was sent.
        QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
        QCOMPARE(DataCenter::instance().modes, before.modes);
        QVERIFY(clickText(_session.app(), "确定"));
    }

    // A value that fits the file but not the amplifier (a delay of 1.3 s): refused for sending,
    // loaded and pointed out offline, and offline work holding it is not offered for sending.
    void valueTheAmplifierCannotUseIsNotSent_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("offline") << false;
        QTest::newRow("connected") << true;
    }

    // The same file is treated in two ways: with a link it is refused as a whole, without one it
    // is loaded unchanged and the value is pointed out, since it can still be corrected before
    // sending.
    void valueTheAmplifierCannotUseIsNotSent()
    {
        QFETCH(bool, connected);
        start("");
        if (connected)
            _session.connect();
        DataCenter file = DataCenter::instance();
        // The largest value that 16 bits can hold: 65535 * 0.02 ms = 1310.70 ms, against a limit
        // of 20.00 ms, which is 1000 steps.
        file.modes[0].delays[0] = 65535;
        *_files = _folder.filePath("far.tuner");
        // With a store as second argument the save writes that store, so the singleton need not be
        // swapped as in presetFile().
        QVERIFY(Config::save(_files->toStdString(), file));
        const DataCenter before = DataCenter::instance();

        QVERIFY(clickText(_session.app(), "导入"));
        const QString value = "模式1 FL 延时 1310.70 ms，允许 0.00 ms…20.00 ms";
        if (connected) {
            QTRY_COMPARE_WITH_TIMEOUT(topDialogText(_session.app()),
                                      "不能导入 far.tuner：数值超出范围：" + value, timeout);
            QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
            QCOMPARE(DataCenter::instance().modes, before.modes);
            // Both sides count the same delay steps, so the values can be compared directly.
            QCOMPARE(_session.amplifier().storedModes()[0].delays[0], before.modes[0].delays[0]);
            QVERIFY(clickText(_session.app(), "确定"));
            QTRY_VERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(namedDialog("unusableValueDialog") != nullptr, timeout);
        QCOMPARE(topDialogText(_session.app()),
                 "far.tuner 中有放大器不能使用的数值：\n" + value +
                     "\n可以离线查看和修改，改正之前不能发送到放大器。");
        // Offline the value is kept as it is in the file, not cut to the limit; the user sees what
        // the file holds.
        QCOMPARE(DataCenter::instance().modes[0].delays[0], 65535);
        answerDialog("unusableValueDialog", "确定");

        // pickAmplifier() and not connect(), because connect() waits until all dialogs are closed,
        // and the question about the offline work would keep it waiting until it timed out.
        QVERIFY(_session.pickAmplifier() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(namedDialog("offlineWorkDialog") != nullptr, 2 * timeout);
        QVERIFY(topDialogText(_session.app()).contains("其中有放大器不能使用的数值（" + value));
        // The other ways out stay on offer; only sending is missing, because the amplifier could
        // not use the value.
        QVERIFY(findText(namedDialog("offlineWorkDialog"), "发送到放大器") == nullptr);
        answerDialog("offlineWorkDialog", "载入放大器参数");
        QTRY_VERIFY_WITH_TIMEOUT(toastShown("已载入放大器的参数"), timeout);
        QCOMPARE(_session.amplifier().storedModes()[0].delays[0], 0);
    }

    // What a file failure says is Chinese through and through; the English
    // reason is only in the log.
    void fileFailuresAreSaidInTheScreensWords_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // Not "不是同一机型": it is no preset of any model.
        QTest::newRow("import a text file") << "导入"
                                            << "notes.txt"
                                            << "不能导入 notes.txt：不是预设文件";
        QTest::newRow("import a folder") << "导入"
                                         << "folder"
                                         << "不能导入 folder：无法打开文件";
        QTest::newRow("export into a missing folder")
            << "保存"
            << "missing/x.tuner"
            << "保存失败：无法写入文件（请检查文件夹、写入权限和磁盘空间）";
    }

    void fileFailuresAreSaidInTheScreensWords()
    {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(QString, message);
        start("");
        _session.connect();
        // A readable text file whose content is a filter line: it opens without trouble and fails
        // only when it is decoded as a preset.
        QFile notes(_folder.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41\n");
        notes.close();
        // A folder exists under the chosen name but cannot be opened as a file, which gives the
        // other reason for a failed import.
        QVERIFY(QDir(_folder.path()).mkpath("folder"));
        const DataCenter before = DataCenter::instance();

        *_files = _folder.filePath(file);
        // The export row works with the same string: `_saveTo` is empty after start(), so the
        // picker returns *_files for saving as well. Its folder "missing" is never created.
        QVERIFY(clickText(_session.app(), button));
        QTRY_COMPARE_WITH_TIMEOUT(topDialogText(_session.app()), message, timeout);
        QCOMPARE(DataCenter::instance().modes, before.modes);
        QVERIFY(clickText(_session.app(), "确定"));
        QTRY_VERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
    }

    // Every message about a file reads in the language the program speaks, whatever it names:
    // each field of a preset file, each kind of problem of a preset, equalizer, measurement or
    // target file and of the automatic equalizer.
    void fileMessagesSpeakTheProgramsLanguage()
    {
        // Not used by name: it is here for the translation that holds while it is in scope, so it
        // must be created before the texts are.
        const ui_test::StandInTranslation english;
        QStringList texts;
        // Runs from 0 to the last enumerator by number. A field added after modeMask would be left
        // out, so the end of the loop has to move with the enumeration; the same goes for the
        // loops over kinds below.
        for (int field = 0; field <= static_cast<int>(ParameterField::modeMask); ++field) {
            OutOfRange problem;
            problem.field = static_cast<ParameterField>(field);
            problem.mode = 1;
            problem.output = 2;
            problem.band = 7;
            problem.index = 1;
            problem.value = 40;
            problem.maximum = 30;
            texts << outOfRangeText(problem) << movedOntoStepText({problem, 25});
            // With a list of allowed values the text is built a second time, since a field limited
            // to certain values has to name them and not a range.
            problem.allowedValues = {0, 6, 12};
            texts << outOfRangeText(problem);
        }
        OutOfRange global;
        global.field = ParameterField::masterVolume;
        for (const auto problem :
             {FileProblem::cannotOpen, FileProblem::notPreset, FileProblem::newerFormat,
              FileProblem::outOfRange, FileProblem::cannotWrite}) {
            // Each problem is worded twice, first without details and then with a value out of
            // range, because the two can take different paths through the text.
            auto result = FileResult::failure(problem, "reason");
            texts << fileProblemText(result);
            result.outOfRange = global;
            texts << fileProblemText(result);
        }
        for (const int line : {0, 3}) {
            for (int kind = 0; kind <= static_cast<int>(tuning::PeqProblem::Kind::noFilters);
                 ++kind) {
                texts << peqProblemText({.kind = static_cast<tuning::PeqProblem::Kind>(kind),
                                         .line = line,
                                         .detail = {}});
            }
            // Measurement and target files share one type of problem but have their own wording,
            // so each kind goes through both functions.
            for (int kind = 0;
                 kind <= static_cast<int>(tuning::MeasurementProblem::Kind::ambiguousCommas);
                 ++kind) {
                const tuning::MeasurementProblem problem{
                    .kind = static_cast<tuning::MeasurementProblem::Kind>(kind),
                    .line = line,
                    .detail = {}};
                texts << measurementProblemText(problem) << targetProblemText(problem);
            }
        }
        using Clamp = tuning::PeqClamp;
        // Four fields times three reasons give twelve texts, one for each combination.
        for (const auto field :
             {Clamp::Field::gain, Clamp::Field::frequency, Clamp::Field::q, Clamp::Field::volume}) {
            for (const auto reason :
                 {Clamp::Reason::range, Clamp::Reason::grid, Clamp::Reason::dropped}) {
                texts << peqClampText(
                    {.line = 2, .field = field, .from = 1.3, .to = 1.25, .reason = reason});
            }
        }
        for (int kind = 0; kind <= static_cast<int>(autoeq::Problem::Kind::noUsableBands); ++kind) {
            autoeq::Problem problem;
            problem.kind = static_cast<autoeq::Problem::Kind>(kind);
            texts << autoEqProblemText(problem, autoeq::Limits{});
        }
        // On failure the message lists the offending texts, so the missing translation can be seen
        // without a debugger.
        QVERIFY2(ui_test::withChinese(texts).isEmpty(),
                 qPrintable(ui_test::withChinese(texts).join(" | ")));
        // An empty text contains no Chinese and would pass the check above, so a kind that has no
        // wording at all is caught here.
        QVERIFY(!texts.contains(QString()));
    }

    // A question or message opens in the language the program speaks, with all it quotes
    // (modes, values, what the amplifier holds).
    void questionsSpeakTheProgramsLanguage_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("options");
        QTest::newRow("unwritten changes, then disconnecting") << "unsavedChangesDialog"
                                                               << "";
        QTest::newRow("offline work, then closing") << "saveWorkDialog"
                                                    << "";
        QTest::newRow("offline work, then connecting") << "offlineWorkDialog"
                                                       << "";
        QTest::newRow("closing during an import") << "closeDuringImportDialog"
                                                  << "";
        QTest::newRow("values moved onto steps") << "movedOntoStepsDialog"
                                                 << "";
        QTest::newRow("a value the amplifier cannot use") << "unusableValueDialog"
                                                          << "";
        QTest::newRow("an import that ended early") << "importEndedEarlyDialog"
                                                    << "drop-ack=2";
        QTest::newRow("a file that is no preset") << "refusal"
                                                  << "";
    }

    // Brings about each situation in Chinese, switches the language, and only then triggers the
    // question. What is tested is thus a dialog that opens after the switch, not one that is
    // translated while open.
    void questionsSpeakTheProgramsLanguage()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, options);
        start(options);
        QWidget *app = _session.app();
        // These three need a link: one asks before disconnecting, the other two belong to a
        // running import. The remaining questions arise offline.
        const bool connected = dialog == "unsavedChangesDialog" ||
                               dialog == "closeDuringImportDialog" ||
                               dialog == "importEndedEarlyDialog";
        if (connected)
            _session.connect();
        // An unwritten change is what makes the program ask in these three cases; for the others
        // it would bring up a different question first.
        if (dialog == "unsavedChangesDialog" || dialog == "saveWorkDialog" ||
            dialog == "offlineWorkDialog")
            Volume::setOutput(0, -6);
        DataCenter file = DataCenter::instance();
        // -6.13 dB is no multiple of 0.25 dB, so loading the file has to move the value and report
        // it. Rows that look for another dialog find theirs by name.
        file.modes[1].equalizers[2][5].gain = -613;
        if (dialog == "unusableValueDialog")
            file.modes[0].delays[0] = 65535;
        *_files = _folder.filePath(dialog == "refusal" ? "notes.txt" : "file.tuner");
        if (dialog == "refusal")
            QVERIFY(ui_test::writeFile(_folder, "notes.txt", "Filter 1: ON PK Fc 100 Hz\n") ==
                    *_files);
        else
            QVERIFY(Config::save(_files->toStdString(), file));
        // Found by its Chinese name, so this has to happen before the translation below changes
        // the names. The pointer is used after the switch.
        QWidget *importButton = findText(app, "导入");
        QVERIFY(importButton != nullptr);

        const ui_test::StandInTranslation english;
        // Lets the widgets take in the change of language before anything is clicked.
        QCoreApplication::processEvents();
        // Clicks the widget itself, because clickText() searches by Chinese text and would find
        // nothing now.
        const auto click = [](QWidget *button) {
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        };
        if (dialog == "unsavedChangesDialog") {
            click(app->findChild<QWidget *>("connectButton"));
        } else if (dialog == "saveWorkDialog") {
            QVERIFY(!_session.window()->close());
        } else if (dialog == "offlineWorkDialog") {
            click(app->findChild<QWidget *>("connectButton"));
            // Repeats the steps of pickAmplifier(), which looks for "连接" and so cannot be used in
            // another language.
            DeviceDialog *devices = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((devices = openDialog<DeviceDialog>(app)) != nullptr &&
                                         devices->list()->count() == 1,
                                     timeout);
            QTest::mouseClick(devices->list()->viewport(), Qt::LeftButton, {},
                              devices->list()->visualItemRect(devices->list()->item(0)).center());
        } else {
            click(importButton);
            if (dialog == "closeDuringImportDialog") {
                // The import has to be running before the window is closed, or the question about
                // it would not come up.
                QTRY_VERIFY_WITH_TIMEOUT(openDialog<ImportDialog>(app) != nullptr, timeout);
                QVERIFY(!_session.window()->close());
            }
        }
        ModalDialog *shown = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((shown = dialog == "refusal" ? openDialog<MessageDialog>(app)
                                                              : namedDialog(dialog)) != nullptr,
                                 2 * timeout);
        const QStringList texts = ui_test::shownTexts(shown);
        // A dialog whose texts could not be collected would pass the language check below with
        // nothing to check.
        QVERIFY(texts.size() > 1); // the text and its buttons
        QVERIFY2(ui_test::withChinese(texts).isEmpty(),
                 qPrintable(ui_test::withChinese(texts).join(" | ")));
    }

    // presetFile() sets FL to -4 dB and band 4 to -4.5 dB, so both the store and the equalizer
    // page show that the file was loaded although nothing could be sent.
    void loadingWithoutAnAmplifierIsOfflineEditing()
    {
        start("");
        *_files = presetFile("offline.tuner");
        QVERIFY(clickText(_session.app(), "导入"));
        QTRY_VERIFY_WITH_TIMEOUT(_session.app()->toasts()->texts().contains("已载入 offline.tuner"),
                                 timeout);
        QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
        QCOMPARE(DataCenter::instance().activeMode.volumes[0], -400);
        QTRY_VERIFY(equalizerPageShowsTheStore());
    }

    // "保存" writes what the user hears: the working mode in its mode's slot, written to the
    // amplifier's mode or not; the amplifier's stored modes stay as they are.
    void exportHoldsWhatTheUserHears_data()
    {
        QTest::addColumn<bool>("unwritten");
        QTest::addColumn<QString>("toast");
        QTest::newRow("with changes not yet written")
            << true << "已导出 heard.tuner（含尚未写入DSP的修改）";
        QTest::newRow("all written") << false << "已导出 heard.tuner";
    }

    // In both rows the file must hold -6 dB for mode 1. What differs is whether the store's mode 1
    // and the amplifier's hold it too, and the toast has to say which case it is.
    void exportHoldsWhatTheUserHears()
    {
        QFETCH(bool, unwritten);
        QFETCH(QString, toast);
        start("");
        _session.connect();
        Volume::setOutput(0, -6);
        QTRY_VERIFY(home()->saveDspButton()->isMarked());
        // Writing to mode 1 takes two taps, the button and then the mode. The toast is awaited so
        // that the export does not start while the mode is still being written.
        if (!unwritten) {
            QVERIFY(clickText(_session.app(), "写入DSP"));
            QVERIFY(clickText(_session.app(), "模式1"));
            QTRY_VERIFY_WITH_TIMEOUT(toastShown("已写入模式1"), timeout);
        }
        *_files = _folder.filePath("heard.tuner");
        QVERIFY(clickText(_session.app(), "保存"));
        QTRY_VERIFY_WITH_TIMEOUT(toastShown(toast), timeout);
        QCOMPARE(readPreset(*_files).modes[0].volumes[0], -600);
        // Exporting must not write the mode as a side effect: without the write, mode 1 stays at 0
        // in the store and in the amplifier. After it they hold -600 and -600 / 25 = -24.
        QCOMPARE(DataCenter::instance().modes[0].volumes[0], unwritten ? 0 : -600);
        QCOMPARE(_session.amplifier().storedModes()[0].volumes[0], unwritten ? 0 : -24);
    }

    // "导入" replaces every mode: changes not yet written are asked about first, and the
    // way to keep them is a file.
    void importAsksBeforeReplacingUnwrittenChanges_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("save them to a file first") << "保存到文件";
        QTest::newRow("discard them") << "放弃修改";
        QTest::newRow("cancel") << "取消";
        QTest::newRow("dismissed") << "";
    }

    void importAsksBeforeReplacingUnwrittenChanges()
    {
        QFETCH(QString, button);
        start("");
        _session.connect();
        *_files = presetFile("incoming.tuner");
        *_saveTo = _folder.filePath("kept.tuner");
        // An earlier row may have written this file into the shared folder, and the check at the
        // end is whether it exists.
        QFile::remove(*_saveTo);
        // Made after the preset was saved, so the file holds FR at 0 dB and FL at -4 dB. The two
        // volumes then tell the file's values from the user's.
        Volume::setOutput(1, -6); // FR, unwritten
        QVERIFY(clickText(_session.app(), "导入"));
        QTRY_VERIFY_WITH_TIMEOUT(namedDialog("saveWorkDialog") != nullptr, timeout);
        QCOMPARE(DataCenter::instance().activeMode.volumes[1], -600); // nothing lost while asking
        // The transfer must not start behind the question, since the first slices would already
        // replace modes in the amplifier.
        QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
        answerDialog("saveWorkDialog", button);
        const bool imported = button == "保存到文件" || button == "放弃修改";
        if (imported) {
            QTRY_VERIFY_WITH_TIMEOUT(toastShown("已导入 incoming.tuner"), 2 * timeout);
            QCOMPARE(DataCenter::instance().activeMode.volumes[1], 0);
            QCOMPARE(DataCenter::instance().activeMode.volumes[0], -400);
        } else {
            // An import that should not happen gives no signal to wait for; 200 ms let one that
            // started wrongly become visible.
            QTest::qWait(200);
            QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
            QCOMPARE(DataCenter::instance().activeMode.volumes[1], -600);
            QCOMPARE(DataCenter::instance().activeMode.volumes[0], 0);
        }
        // Saving is the one answer that may create the file. Discarding, cancelling and dismissing
        // must not leave one behind.
        QCOMPARE(QFile::exists(*_saveTo), button == "保存到文件");
        if (button == "保存到文件")
            QCOMPARE(readPreset(*_saveTo).modes[0].volumes[1], -600);
    }

    // Work done without an amplifier is not replaced by the amplifier's parameters unasked:
    // after the load the user sends it, keeps it in a file, discards it, or cancels the
    // connection and has it back.
    void offlineWorkIsAskedAboutOnConnecting_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("button");
        QTest::newRow("edits, sent") << "edits"
                                     << "发送到放大器";
        QTest::newRow("edits, saved to a file") << "edits"
                                                << "保存到文件后载入放大器参数";
        QTest::newRow("edits, discarded") << "edits"
                                          << "放弃离线修改";
        QTest::newRow("edits, connection cancelled") << "edits"
                                                     << "取消连接";
        QTest::newRow("edits, question dismissed") << "edits"
                                                   << "";
        QTest::newRow("a loaded preset, sent") << "preset"
                                               << "发送到放大器";
        QTest::newRow("a loaded preset, amplifier's kept") << "preset"
                                                           << "载入放大器参数";
    }

    // The load finishes before the question comes, so the store already holds the amplifier's
    // values while the offline work is kept aside. Each answer decides which of the two ends up in
    // the store, the amplifier and the file.
    void offlineWorkIsAskedAboutOnConnecting()
    {
        QFETCH(QString, work);
        QFETCH(QString, button);
        start("");
        auto &store = DataCenter::instance();
        // Both kinds of work end with FL at -4 dB and the master volume at -10 dB, so one set of
        // checks serves them both.
        if (work == "edits") {
            // Tuned offline in mode 1 without writing it to a mode.
            Volume::setOutput(0, -4);
            store.masterVolume = -10;
        } else {
            *_files = presetFile("offline.tuner");
            QVERIFY(clickText(_session.app(), "导入"));
            QTRY_VERIFY_WITH_TIMEOUT(toastShown("已载入 offline.tuner"), timeout);
        }
        *_saveTo = _folder.filePath("offline-work.tuner");
        QFile::remove(*_saveTo);
        // connect() would wait for all dialogs to close and so never get past the question; only
        // the pick is done here, and the load is awaited separately.
        QVERIFY(_session.pickAmplifier() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(store.inited, timeout);
        answerDialog("offlineWorkDialog", button);

        const auto &amplifier = _session.amplifier();
        if (button == "发送到放大器") {
            QTRY_VERIFY_WITH_TIMEOUT(toastShown("离线修改已发送到放大器"), 2 * timeout);
            // -4 dB is -400 / 25 = -16 in the amplifier. Both the working mode and the stored mode
            // 1 must have it, so nothing is left to write and the button stays unmarked. The
            // master volume is sent in whole dB.
            QCOMPARE(amplifier.workingMode().volumes[0], -16);
            QCOMPARE(amplifier.storedModes()[0].volumes[0], -16);
            QCOMPARE(amplifier.globals().masterVolume, -10);
            QCOMPARE(store.activeMode.volumes[0], -400);
            QVERIFY(!home()->saveDspButton()->isMarked());
        } else if (button == "取消连接" || button.isEmpty()) {
            // Dismissing counts as cancelling the connection. The link goes first and the work
            // comes back after it, hence the second wait.
            QTRY_VERIFY_WITH_TIMEOUT(!store.connected, timeout);
            QTRY_COMPARE(store.activeMode.volumes[0], -400);
            QCOMPARE(store.masterVolume, -10);
            // The restored work must still count as unsaved, or the next connection or closing
            // would drop it without asking.
            QVERIFY(home()->hasOfflineWork());
        } else {
            // Three answers end here: saving to a file first, discarding, and keeping the
            // amplifier's parameters. The store shows the amplifier's zeros in each case.
            QTRY_VERIFY_WITH_TIMEOUT(toastShown("已载入放大器的参数"), timeout);
            QCOMPARE(store.activeMode.volumes[0], 0);
            QCOMPARE(store.masterVolume, 0);
            QCOMPARE(amplifier.globals().masterVolume, 0);
        }
        QCOMPARE(QFile::exists(*_saveTo), button == "保存到文件后载入放大器参数");
        if (QFile::exists(*_saveTo)) {
            // Reads the file back, since its existence alone would not show that it holds the
            // offline work and not the amplifier's parameters loaded in between.
            const DataCenter kept = readPreset(*_saveTo);
            QCOMPARE(kept.modes[0].volumes[0], -400);
            QCOMPARE(kept.masterVolume, -10);
        }
        QTRY_VERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
    }

    // Closing without an amplifier asks to save work that no file holds.
    void closingOfflineAsksToSaveTheWork_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("closes");
        QTest::newRow("nothing changed") << "none"
                                         << "" << true;
        QTest::newRow("a preset loaded, unchanged") << "preset"
                                                    << "" << true;
        QTest::newRow("edits, saved") << "edits"
                                      << "保存到文件" << true;
        QTest::newRow("edits, discarded") << "edits"
                                          << "放弃修改" << true;
        QTest::newRow("edits, cancelled") << "edits"
                                          << "取消" << false;
        QTest::newRow("after disconnecting, edits") << "disconnected"
                                                    << "放弃修改" << true;
    }

    // What counts is whether some file or the amplifier already holds the work. An unchanged
    // preset is in its file, and changes sent before a disconnection are in the amplifier, so
    // neither leads to a question.
    void closingOfflineAsksToSaveTheWork()
    {
        QFETCH(QString, work);
        QFETCH(QString, button);
        QFETCH(bool, closes);
        start("");
        if (work == "preset") {
            *_files = presetFile("offline.tuner");
            QVERIFY(clickText(_session.app(), "导入"));
            QTRY_VERIFY_WITH_TIMEOUT(toastShown("已载入 offline.tuner"), timeout);
        } else if (work == "disconnected") {
            _session.connect();
            Volume::setOutput(0, -3); // sent: the amplifier has it
            _session.disconnect();
            // The change to -3 dB reached the amplifier while the link was up. Only the change to
            // -4 dB made afterwards turns it into offline work.
            QVERIFY(!home()->hasOfflineWork());
        }
        if (work == "edits" || work == "disconnected")
            Volume::setOutput(0, -4);
        *_saveTo = _folder.filePath("closing.tuner");
        QFile::remove(*_saveTo);
        // A row without a button expects no question.
        const bool asks = !button.isEmpty();
        // close() returns true when the window closes at once and false when the program holds it
        // back to ask.
        QCOMPARE(_session.window()->close(), !asks);
        if (asks)
            answerDialog("saveWorkDialog", button);
        // After "取消" the window has to be still there; after the other answers it closes by
        // itself, without a second close().
        QTRY_COMPARE_WITH_TIMEOUT(_session.window()->isVisible(), !closes, timeout);
        QCOMPARE(QFile::exists(*_saveTo), button == "保存到文件");
        if (button == "保存到文件")
            QCOMPARE(readPreset(*_saveTo).modes[0].volumes[0], -400);
    }

    // Closing while an import runs would leave the amplifier with part of the file: asked
    // first.
    void closingDuringAnImportAsksFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("wait for the import, then close") << "等导入完成后关闭";
        QTest::newRow("stop it and close") << "停止导入并关闭";
        QTest::newRow("dismissed: the import goes on") << "";
    }

    // The presence of the master volume in the amplifier shows that the import ran to its end,
    // because an import that stops early does not deliver it.
    void closingDuringAnImportAsksFirst()
    {
        QFETCH(QString, button);
        start("");
        _session.connect();
        *_files = presetFile("closing.tuner");
        QVERIFY(clickText(_session.app(), "导入"));
        ImportDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<ImportDialog>(_session.app())) != nullptr,
                                 timeout);
        QVERIFY(!_session.window()->close());
        QVERIFY(_session.window()->isVisible());
        answerDialog("closeDuringImportDialog", button);
        if (button == "停止导入并关闭") {
            QTRY_VERIFY_WITH_TIMEOUT(!_session.window()->isVisible(), timeout);
            // The stopped transfer must not go on in the background of the closed window.
            QVERIFY(!home()->importRunning());
            return;
        }
        // Neither of the remaining answers closes the window yet: one waits for the import to end,
        // the other goes back to it.
        QVERIFY(_session.window()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(toastShown("已导入 closing.tuner"), 2 * timeout);
        QCOMPARE(_session.amplifier().globals().masterVolume, -10);
        // Dismissing the question also withdraws the request to close, so the window is expected
        // to stay visible just for the empty button.
        QTRY_COMPARE_WITH_TIMEOUT(_session.window()->isVisible(), button.isEmpty(), timeout);
    }

    // A preset file's volumes and gains between the amplifier's quarter-dB steps are moved
    // onto the step the amplifier gets, and listed: the screens show what it plays.
    void presetValuesBetweenStepsAreMovedOntoThem_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("offline") << false;
        QTest::newRow("sent to the amplifier") << true;
    }

    void presetValuesBetweenStepsAreMovedOntoThem()
    {
        QFETCH(bool, connected);
        start("");
        if (connected)
            _session.connect();
        DataCenter file = DataCenter::instance();
        // The steps are 25 hundredths apart. -610 lies 10 from -600 and 15 from -625, so it moves
        // up to -600.
        file.modes[0].volumes[0] = -610;            // FL, mode 1
        // -613 lies 13 from -600 and 12 from -625, so it moves down to -625. Together with the
        // line above this covers rounding in both directions, and a mode that is not current.
        file.modes[1].equalizers[2][5].gain = -613; // RL band 6, mode 2
        *_files = _folder.filePath("steps.tuner");
        QVERIFY(Config::save(_files->toStdString(), file));

        QVERIFY(clickText(_session.app(), "导入"));
        QTRY_VERIFY_WITH_TIMEOUT(namedDialog("movedOntoStepsDialog") != nullptr, 2 * timeout);
        QCOMPARE(topDialogText(_session.app()),
                 QString("steps.tuner 中有2个数值不在放大器的 0.25 dB 步进上，已改为最近的步进：\n"
                         "模式1 FL 音量 -6.10 dB → -6.00 dB\n"
                         "模式2 RL 频段6 增益 -6.13 dB → -6.25 dB"));
        const auto &store = DataCenter::instance();
        // The working mode gets the moved value too, since mode 1 is the current one; otherwise
        // the screens would differ from the stored mode at once.
        QCOMPARE(store.activeMode.volumes[0], -600);
        QCOMPARE(store.modes[0].volumes[0], -600);
        QCOMPARE(store.modes[1].equalizers[2][5].gain, -625);
        if (connected) {
            // -600 / 25 = -24 and, in the next line, -625 / 25 = -25: the amplifier gets whole
            // steps that match what the store shows.
            QCOMPARE(_session.amplifier().storedModes()[0].volumes[0], -24);
            QCOMPARE(_session.amplifier().storedModes()[1].bands[2][5].gain, -25);
        }
        answerDialog("movedOntoStepsDialog", "确定");
    }
};

// Creates the QApplication before the test object, whose session needs it. The class with Q_OBJECT
// is declared in a source file, so its generated moc code has to be included after it.
QTEST_MAIN(WorkKeptTest)
#include "work_kept_test.moc"

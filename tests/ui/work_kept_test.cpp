// What the user changed stays theirs: the program asks before a mode switch, a disconnection or
// the end of the program would drop changes not yet written to a mode, a typed value is kept
// whatever the user clicks next, and an import that ends early or runs without an amplifier
// leaves screens that show the store and a message that says what the amplifier holds. Real
// widgets and events, against the simulated amplifier.

#include "quorin/config.h"
#include "quorin/controls/click_button.h"
#include "quorin/controls/delay_digit_box.h"
#include "quorin/controls/digit_field.h"
#include "quorin/data_center.h"
#include "quorin/main.h"
#include "quorin/models/volume.h"
#include "quorin/ui/delay_bass/delay_phase_page.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/progress_dialogs.h"
#include "quorin/ui/toast.h"
#include "tests/ui/support/ui_test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorin;
using ui_test::findText;
using ui_test::openDialog;

namespace {

constexpr int timeout = 60000;

bool clickText(QWidget *root, const QString &text)
{
    return ui_test::clickText(root, text, timeout);
}

// The text of the topmost open dialog's first label; empty without a dialog.
QString topDialogText(QWidget *app)
{
    const auto dialogs = ModalDialog::openDialogs(app);
    if (dialogs.isEmpty())
        return {};
    const auto labels = dialogs.first()->findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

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
    void start(const QString &options)
    {
        _session.start(options);
        _files = std::make_shared<QString>();
        auto files = _files;
        FilePicker picker;
        picker.openPreset = [files](QWidget *) -> std::optional<QString> {
            return files->isEmpty() ? std::nullopt : std::optional<QString>(*files);
        };
        picker.savePreset = picker.openPreset;
        _session.app()->homePage()->setFilePicker(picker);
        QTRY_VERIFY_WITH_TIMEOUT(ui_test::bluetoothShownAvailable(_session.app()), timeout);
    }

    MyHomePage *home() const { return _session.app()->homePage(); }

    // Waits for the unsaved-changes question and answers it: "write", "discard", "cancel" or
    // "escape".
    void answer(const QString &how)
    {
        ModalDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = unsavedChangesDialog(_session.app())) != nullptr,
                                 timeout);
        if (how == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QVERIFY(clickText(dialog, how == "write"     ? "写入模式1"
                                      : how == "discard" ? "放弃修改"
                                                         : "取消"));
        QTRY_VERIFY_WITH_TIMEOUT(unsavedChangesDialog(_session.app()) == nullptr, timeout);
    }

    // A preset file whose mode 1 has band 4 of FL at -4.5 dB and FL at -4 dB.
    QString presetFile(const QString &name)
    {
        DataCenter file = DataCenter::instance();
        for (ModeModel *mode : {&file.modes[0], &file.activeMode}) {
            mode->equalizers[0][3].gain = -450;
            mode->volumes[0] = -400;
        }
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
        auto *page = static_cast<EqualizerPage *>(home()->page(2));
        const auto &mode = DataCenter::instance().activeMode;
        return page->gainBox(3)->field()->text() ==
               QString::number(static_cast<double>(mode.equalizers[0][3].gain) / 100, 'f', 2);
    }

    ui_test::Session _session{timeout};
    std::shared_ptr<QString> _files;
    QTemporaryDir _folder;

private slots:
    // Closing the window is part of the tests; the program goes on.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void cleanup()
    {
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

    void modeSwitchAsksAboutUnsavedChanges()
    {
        QFETCH(QString, how);
        start("");
        _session.connect();
        auto &store = DataCenter::instance();
        // Mode 2 holds FL at -3 dB; then FL goes to -6 dB, unsaved in mode 1.
        Volume::setOutput(0, -3);
        QVERIFY(clickText(_session.app(), "写入DSP"));
        QVERIFY(clickText(_session.app(), "模式2"));
        QTRY_COMPARE_WITH_TIMEOUT(store.modeMask, 3, timeout);
        Volume::setOutput(0, 0);
        QTRY_VERIFY(!home()->saveDspButton()->isMarked());
        Volume::setOutput(0, -6);
        QTRY_VERIFY(home()->saveDspButton()->isMarked());

        auto *modes = home()->modeSelector();
        modes->setFocus();
        QTest::keyClick(modes, Qt::Key_Down);
        QTRY_VERIFY(unsavedChangesDialog(_session.app()) != nullptr);
        QCOMPARE(topDialogText(_session.app()),
                 QString("模式1有尚未写入DSP的修改。\n切换模式前要先写入模式1吗？"));
        QCOMPARE(store.activeMode.volumes[0], -600); // nothing is dropped while asking
        QCOMPARE(modes->currentIndex(), 0);
        answer(how);

        if (how == "write" || how == "discard") {
            QTRY_COMPARE_WITH_TIMEOUT(store.effect, 1, timeout);
            QCOMPARE(store.activeMode.volumes[0], -300);
            QTRY_COMPARE(modes->currentIndex(), 1);
            QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().workingMode().volumes[0], -12, timeout);
            QCOMPARE(_session.amplifier().storedModes()[0].volumes[0], how == "write" ? -24 : 0);
            QCOMPARE(store.modes[0].volumes[0], how == "write" ? -600 : 0);
            QTRY_VERIFY(!home()->saveDspButton()->isMarked());
        } else {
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
        Volume::setOutput(0, -6);
        auto *modes = home()->modeSelector();
        QCOMPARE(DataCenter::instance().modeMask, 1);
        // A click on the grey item of mode 4 picks nothing; the list stays open.
        modes->showPopup();
        auto *view = modes->view();
        QTRY_VERIFY(view->isVisible());
        // The list ignores a release that may still belong to the click that opened it.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        const QPoint item = view->visualRect(modes->model()->index(3, 0)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item);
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
        QVERIFY(clickText(_session.app(), "断开"));
        answer("cancel");
        QVERIFY(DataCenter::instance().connected);

        QVERIFY(clickText(_session.app(), "断开"));
        answer("write");
        QTRY_VERIFY_WITH_TIMEOUT(!DataCenter::instance().connected, timeout);
        // The mode was written before the link went.
        QCOMPARE(_session.amplifier().storedModes()[0].volumes[0], -24);
    }

    // A value typed on the delay page and never entered: a tab switch commits it, and so does
    // closing the window, which then asks about the unsaved change.
    void typedValueSurvivesATabSwitchAndClosing()
    {
        start("");
        _session.connect();
        QVERIFY(clickText(_session.app(), "延时/相位"));
        auto *delayPage = static_cast<DelayPhasePage *>(home()->page(3));
        QLineEdit *fields[] = {delayPage->delayBox(0)->findChild<QLineEdit *>(),
                               delayPage->delayBox(1)->findChild<QLineEdit *>()};
        QVERIFY(fields[0] != nullptr && fields[1] != nullptr);
        const auto type = [](QLineEdit *field, const QString &text) {
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
            QTRY_VERIFY(field->hasFocus());
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
        };
        type(fields[0], "1.5");
        QVERIFY(clickText(_session.app(), "EQ分频"));
        QCOMPARE(DataCenter::instance().activeMode.delays[0], 75);

        QVERIFY(clickText(_session.app(), "延时/相位"));
        type(fields[1], "2");
        QVERIFY(!_session.window()->close()); // refused while asking
        QCOMPARE(DataCenter::instance().activeMode.delays[1], 100);
        answer("cancel");
        QVERIFY(_session.window()->isVisible());

        QVERIFY(!_session.window()->close());
        answer("write");
        QTRY_VERIFY_WITH_TIMEOUT(!_session.window()->isVisible(), timeout);
        QCOMPARE(_session.amplifier().storedModes()[0].delays[1], 100);
    }

    void failedImportLeavesScreensShowingTheStoreAndSaysWhatTheAmplifierHolds_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("acknowledgement of slice 3 lost") << "drop-ack=3"
                                                         << "wait"
                                                         << "导入失败：放大器只收到了模式1–3";
        QTest::newRow("acknowledgement of slice 0 lost") << "drop-ack=0"
                                                         << "wait"
                                                         << "导入失败：放大器没有收到任何数据";
        QTest::newRow("dismissed after the first acknowledgement")
            << ""
            << "dismiss"
            << "导入已中断：放大器只收到了模式1";
    }

    void failedImportLeavesScreensShowingTheStoreAndSaysWhatTheAmplifierHolds()
    {
        QFETCH(QString, options);
        QFETCH(QString, how);
        QFETCH(QString, message);
        start(options);
        _session.connect();
        *_files = presetFile("failing.tuner");
        QVERIFY(!_files->isEmpty());
        QVERIFY(clickText(_session.app(), "导入"));
        ImportDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<ImportDialog>(_session.app())) != nullptr,
                                 timeout);
        // The screens show the file at once, whatever becomes of the transfer.
        QTRY_VERIFY(equalizerPageShowsTheStore());
        QCOMPARE(DataCenter::instance().activeMode.equalizers[0][3].gain, -450);
        if (how == "dismiss") {
            QTRY_VERIFY_WITH_TIMEOUT(dialog->progress() > 0, timeout);
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        }
        QTRY_COMPARE_WITH_TIMEOUT(topDialogText(_session.app()), message, 2 * timeout);
        QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
        QVERIFY(equalizerPageShowsTheStore());
        QVERIFY(clickText(_session.app(), "确定"));
        QTRY_VERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
    }

    // Refused before anything is loaded or sent, named in the screens' words.
    void fileWithAValueTheAmplifierRefusesIsNotLoaded()
    {
        start("");
        _session.connect();
        DataCenter bad = DataCenter::instance();
        bad.modes[1].equalizers[0][7].gain = -4000;
        const DataCenter before = DataCenter::instance();
        DataCenter::instance() = bad;
        *_files = _folder.filePath("bad.tuner");
        QVERIFY(Config::save(_files->toStdString()));
        DataCenter::instance() = before;

        QVERIFY(clickText(_session.app(), "导入"));
        QTRY_COMPARE_WITH_TIMEOUT(topDialogText(_session.app()),
                                  QString("不能导入 bad.tuner：数值超出范围：模式2 FL 频段8 增益 "
                                          "-40.00 dB，允许 -32.12 dB…31.87 dB"),
                                  timeout);
        QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
        QCOMPARE(DataCenter::instance().modes, before.modes);
        QVERIFY(clickText(_session.app(), "确定"));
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
        QFile notes(_folder.filePath("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41\n");
        notes.close();
        QVERIFY(QDir(_folder.path()).mkpath("folder"));
        const DataCenter before = DataCenter::instance();

        *_files = _folder.filePath(file);
        QVERIFY(clickText(_session.app(), button));
        QTRY_COMPARE_WITH_TIMEOUT(topDialogText(_session.app()), message, timeout);
        QCOMPARE(DataCenter::instance().modes, before.modes);
        QVERIFY(clickText(_session.app(), "确定"));
        QTRY_VERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
    }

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
};

QTEST_MAIN(WorkKeptTest)
#include "work_kept_test.moc"

// The application shell against the simulated amplifier, through the real
// plugin channels, with real mouse and key events on real widgets.

#include "quorin/core/files/config.h"
#include "quorin/core/models/bass.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/device.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/mix.h"
#include "quorin/core/models/noise.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/equalizer/panels/tuning_file_bar.h"
#include "quorin/ui/shared/about_page.h"
#include "quorin/ui/shared/device_dialog.h"
#include "quorin/ui/shared/history_controls.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/progress_dialogs.h"
#include "quorin/ui/shared/toast.h"
#include "tests/ui/delay_bass/page_test_support.h"
#include "tests/ui/support/language_check.h"
#include "tests/ui/support/ui_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace quorin;
using ui_test::findText;
using ui_test::hasAction;
using ui_test::openDialog;

namespace {

// Generous: the machines running the tests are shared and loaded; waits end
// as soon as their condition holds.
constexpr int timeout = 60000;

constexpr int passwordCode = 241;

// Waits for the widget named `text` to take taps and clicks it once; false when it never does.
bool clickText(QWidget *root, const QString &text)
{
    return ui_test::clickText(root, text, timeout);
}

// The texts shown under `root`, sorted (views made anew come last among their siblings), once
// the event loop has no more turns that change them: a change of language arrives as a posted
// event, and views made anew show in the turn after.
QStringList settledTexts(QWidget *root)
{
    const auto sorted = [root] {
        QStringList texts = ui_test::shownTexts(root);
        texts.sort();
        return texts;
    };
    QStringList texts = sorted();
    for (int turn = 0; turn < 100; ++turn) {
        QCoreApplication::processEvents();
        const QStringList now = sorted();
        if (now == texts)
            break;
        texts = now;
    }
    return texts;
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private:
    // A fresh program against an amplifier configured by `options`; waits
    // until the plugin said that Bluetooth is there, unless told otherwise.
    void start(const QString &options, bool waitForBluetooth = true)
    {
        _session.start(options);
        _files = std::make_shared<std::pair<QString, QString>>();
        auto files = _files;
        FilePicker picker;
        picker.open = [files](QWidget *, const FileQuestion &) -> std::optional<QString> {
            return files->first.isEmpty() ? std::nullopt : std::optional<QString>(files->first);
        };
        picker.save = [files](QWidget *, const FileQuestion &) -> std::optional<QString> {
            return files->second.isEmpty() ? std::nullopt : std::optional<QString>(files->second);
        };
        _session.app()->homePage()->setFilePicker(picker);
        if (waitForBluetooth)
            QTRY_VERIFY_WITH_TIMEOUT(ui_test::bluetoothShownAvailable(_session.app()), timeout);
    }

    // Whether the field paints its hint: its grey text, against the same
    // field without a hint.
    static bool hintPainted(QLineEdit *field)
    {
        const auto greyPixels = [field] {
            const QImage image = field->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor colour = image.pixelColor(x, y);
                    if (colour.lightness() > 60 && colour.lightness() < 220)
                        ++count;
                }
            }
            return count;
        };
        const int withHint = greyPixels();
        const QString hint = field->placeholderText();
        field->setPlaceholderText({});
        const int without = greyPixels();
        field->setPlaceholderText(hint);
        return withHint > without + 20;
    }

    // Whether the toast showing `text` is one line high (its style gives it
    // 10 px of padding above and below).
    bool toastIsOneLine(const QString &text) const
    {
        for (auto *label : _session.app()->toasts()->findChildren<QLabel *>()) {
            if (label->text() == text)
                return label->height() < 2 * label->fontMetrics().lineSpacing() + 20 &&
                       label->width() > label->fontMetrics().horizontalAdvance(text);
        }
        return false;
    }

    ui_test::Session _session{timeout};
    std::shared_ptr<std::pair<QString, QString>> _files;
    QTemporaryDir _folder;

private slots:
    // Leave the process-wide transport without a link for the next test.
    void cleanup() { _session.disconnect(); }

    void cleanupTestCase() { _session.close(); }

    void connectionWithPasswordWrongThenRight()
    {
        start("password=123456,model=NV-TEST,firmware=FW-2.1,activation=2020-01-10");
        auto *dialog = _session.pickAmplifier();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->pendingIndex(), 0);
        QVERIFY(!dialog->list()->isEnabled()); // locked while the attempt is pending

        QTRY_VERIFY_WITH_TIMEOUT(dialog->passwordField()->isVisible(), timeout);
        // Focused and empty, the field still shows its hint.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->passwordField()->hasFocus(), timeout);
        QVERIFY(hintPainted(dialog->passwordField()));
        QTest::keyClicks(dialog->passwordField(), "12345");
        QVERIFY(dialog->passwordField()->isVisible()); // five digits send nothing
        QTest::keyClicks(dialog->passwordField(), "9");
        QVERIFY(!dialog->passwordField()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(
            _session.app()->toasts()->texts().contains("密码错误，请重新输入！"), timeout);
        QVERIFY(toastIsOneLine("密码错误，请重新输入！"));
        QTRY_VERIFY_WITH_TIMEOUT(!DataCenter::instance().connected, timeout);
        QVERIFY(openDialog<DeviceDialog>(_session.app()) == dialog); // stays open
        // The rows stay locked, and the dialog says for how long.
        const QRegularExpression secondsLeft("密码错误，([0-9]+)秒后可重新连接");
        const auto shown = secondsLeft.match(dialog->statusText());
        QVERIFY2(shown.hasMatch(), qPrintable(dialog->statusText()));
        QVERIFY2(shown.captured(1).toInt() >= 1 && shown.captured(1).toInt() <= 10,
                 qPrintable(dialog->statusText()));
        QCOMPARE(dialog->pendingIndex(), 0);

        // The rows unlock when the ten seconds are over; then a new tap.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->pendingIndex() == -1, timeout);
        QCOMPARE(dialog->statusText(), QString("请点选要连接的放大器"));
        QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                          dialog->list()->visualItemRect(dialog->list()->item(0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->passwordField()->isVisible(), timeout);
        // Accepted: the device dialog closes, the init dialog shows the load, however fast it
        // goes.
        ui_test::ShownDialogs<InitDialog> init;
        QList<int> shownProgress;
        init.onShown = [&shownProgress](InitDialog *opened) {
            QObject::connect(opened->progressBar(), &QProgressBar::valueChanged, opened,
                             [&shownProgress](int value) { shownProgress << value; });
        };
        QTest::keyClicks(dialog->passwordField(), "123456");

        QTRY_VERIFY_WITH_TIMEOUT(DataCenter::instance().inited, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_session.app()).isEmpty(), timeout);
        QCOMPARE(init.dialogs().size(), 1);
        QVERIFY2(std::any_of(shownProgress.begin(), shownProgress.end(),
                             [](int value) { return value > 100 && value < 900; }),
                 "the bar shows the load under way");
        QVERIFY(std::is_sorted(shownProgress.begin(), shownProgress.end()));
        QTRY_VERIFY_WITH_TIMEOUT(init.dialogs().first().isNull(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(hasAction(findText(_session.app(), "断开")), timeout);
        auto *about = qobject_cast<AboutPage *>(_session.app()->homePage()->page(4));
        QTRY_COMPARE_WITH_TIMEOUT(about->lines(),
                                  // An amplifier with a password sends no identity.
                                  (QStringList{"软件版本：v1.0_20220625", "机型：未知",
                                               "固件：未知", "激活日期：2020-01-10（已过保修期）"}),
                                  timeout);
    }

    // The amplifier's identity is corrupted on the way: the parameter image
    // that follows proves the login, and the dialogs move on.
    void lostIdentityReplyStillConnects()
    {
        start("corrupt=2");
        ui_test::ShownDialogs<InitDialog> init;
        QVERIFY(_session.pickAmplifier() != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(DataCenter::instance().inited, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_session.app()).isEmpty(), timeout);
        QCOMPARE(init.dialogs().size(), 1);
        QVERIFY(hasAction(findText(_session.app(), "断开")));
    }

    // Bluetooth is off when the program starts and switched on later.
    void bluetoothSwitchedOnLaterIsNoticed()
    {
        start("adapter-off-for=3000", false);
        QTRY_VERIFY_WITH_TIMEOUT(findText(_session.app(), "连接") != nullptr &&
                                     !ui_test::bluetoothShownAvailable(_session.app()),
                                 timeout);
        // Pressed while it is off: asked again, and told why nothing opens.
        QVERIFY(clickText(_session.app(), "连接"));
        QTRY_VERIFY_WITH_TIMEOUT(
            _session.app()->toasts()->texts().contains("蓝牙不可用，请打开蓝牙后重试"), timeout);
        QVERIFY(openDialog<DeviceDialog>(_session.app()) == nullptr);

        // Switched on: the adapter's report brings the header round, no
        // restart and no polling.
        QTRY_VERIFY_WITH_TIMEOUT(ui_test::bluetoothShownAvailable(_session.app()), timeout);
        QVERIFY(clickText(_session.app(), "连接"));
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<DeviceDialog>(_session.app()) != nullptr, timeout);
        openDialog<DeviceDialog>(_session.app())->done(0);
    }

    void connectionDialogSaysWhatHappens()
    {
        start("reachable=no");
        QVERIFY(clickText(_session.app(), "连接"));
        DeviceDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<DeviceDialog>(_session.app())) != nullptr,
                                 timeout);
        QCOMPARE(dialog->statusText(), QString("正在搜索放大器…"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->statusText(),
                                  QString("未找到放大器，请确认放大器已通电并在附近"), timeout);
        dialog->done(0);

        // The link goes before the login: said, and the rows take taps at once.
        start("password=123456");
        dialog = _session.pickAmplifier();
        QVERIFY(dialog != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->passwordField()->isVisible(), timeout);
        QCOMPARE(dialog->statusText(), QString("请输入放大器的连接密码"));
        BluetoothLECommunicator::instance().disconnect();
        QTRY_COMPARE_WITH_TIMEOUT(dialog->statusText(), QString("连接失败，请重试"), timeout);
        QCOMPARE(dialog->pendingIndex(), -1);
        QVERIFY(!dialog->passwordField()->isVisible());
        dialog->done(0);
    }

    void disconnectFromTheConnectButton()
    {
        start("model=NV-TEST,firmware=FW-2.1,activation=2026-06-01");
        _session.connect();
        auto *about = qobject_cast<AboutPage *>(_session.app()->homePage()->page(4));
        QTRY_COMPARE_WITH_TIMEOUT(about->lines(),
                                  (QStringList{"软件版本：v1.0_20220625", "机型：NV-TEST",
                                               "固件：FW-2.1", "激活日期：2026-06-01"}),
                                  timeout);
        // The information lines have the look of the command buttons.
        QVERIFY(clickText(_session.app(), "关于"));
        for (auto *label : about->findChildren<QLabel *>("labelButton")) {
            QImage painted(label->size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::transparent);
            label->render(&painted, {}, {}, QWidget::DrawChildren);
            QImage button(label->size(), QImage::Format_ARGB32_Premultiplied);
            button.fill(Qt::transparent);
            QPainter painter(&button);
            ClickButton::paint(painter, label->size(), label->text());
            painter.end();
            QVERIFY2(painted == button, qPrintable(label->text()));
        }
        QVERIFY(clickText(_session.app(), "断开"));
        QTRY_VERIFY_WITH_TIMEOUT(!DataCenter::instance().connected, timeout);
        QVERIFY(!DataCenter::instance().inited);
        QTRY_VERIFY_WITH_TIMEOUT(findText(_session.app(), "连接") != nullptr, timeout);
        QVERIFY(ModalDialog::openDialogs(_session.app()).isEmpty());
    }

    void modeSelectorAndSaveToTheAmplifier()
    {
        start("");
        _session.connect();
        auto *modes = _session.app()->homePage()->modeSelector();
        auto *model = static_cast<QStandardItemModel *>(modes->model());
        QCOMPARE(DataCenter::instance().modeMask, 1);
        QTRY_VERIFY_WITH_TIMEOUT(model->item(0)->isEnabled(), timeout);
        QVERIFY(!model->item(3)->isEnabled());

        QVERIFY(clickText(_session.app(), "写入DSP"));
        QTRY_VERIFY_WITH_TIMEOUT(findText(_session.app(), "模式4") != nullptr, timeout);
        QVERIFY(clickText(_session.app(), "模式4"));
        QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().modeMask(), 9, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(_session.app()->toasts()->texts().contains("已写入模式4"),
                                 timeout);
        QCOMPARE(DataCenter::instance().modeMask, 9);
        QCOMPARE(DataCenter::instance().effect, 0);
        QTRY_VERIFY_WITH_TIMEOUT(model->item(3)->isEnabled(), timeout);
        QCOMPARE(modes->currentIndex(), 0);

        // Dismissing the dialog by a click outside it sends nothing.
        QVERIFY(clickText(_session.app(), "写入DSP"));
        QTRY_VERIFY_WITH_TIMEOUT(!ModalDialog::openDialogs(_session.app()).isEmpty(), timeout);
        QTest::mouseClick(ModalDialog::openDialogs(_session.app()).first(), Qt::LeftButton, {},
                          QPoint(5, 5));
        QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_session.app()).isEmpty(), timeout);
        QCOMPARE(DataCenter::instance().modeMask, 9);
    }

    // Each file dialog asks for its own kind of file: preset files on the toolbar, text files
    // on the equalizer page.
    void fileDialogsAskForTheirKindOfFile_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suggestedName");
        const QString textFiles = "文本文件 (*.txt *.csv *.frd);;所有文件 (*)";
        QTest::newRow("import a preset") << "导入"
                                         << ""
                                         << "tuner (*.tuner)"
                                         << "";
        QTest::newRow("export a preset") << "保存"
                                         << "保存预设文件"
                                         << ""
                                         << "a.tuner";
        QTest::newRow("import EQ") << "导入EQ"
                                   << "导入EQ" << textFiles << "";
        QTest::newRow("export EQ") << "导出EQ"
                                   << "导出EQ"
                                   << "文本文件 (*.txt)"
                                   << "FL.txt";
        QTest::newRow("load a measurement") << "加载测量"
                                            << "加载测量" << textFiles << "";
    }

    void fileDialogsAskForTheirKindOfFile()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        QFETCH(QString, suggestedName);
        start("");
        auto asked = std::make_shared<QList<FileQuestion>>();
        const auto cancel = [asked](QWidget *, const FileQuestion &question) {
            *asked << question;
            return std::optional<QString>();
        };
        auto *home = _session.app()->homePage();
        home->setFilePicker({.open = cancel, .save = cancel});
        static_cast<EqualizerPage *>(home->page(2))
            ->fileBar()
            ->setPicker({.open = cancel, .save = cancel});
        if (button.endsWith("EQ") || button == "加载测量")
            QVERIFY(clickText(_session.app(), "EQ分频"));

        QVERIFY(clickText(_session.app(), button));
        QTRY_COMPARE_WITH_TIMEOUT(asked->size(), 1, timeout);
        QCOMPARE(asked->first().title, title);
        QCOMPARE(asked->first().filter, filter);
        QCOMPARE(asked->first().suggestedName, suggestedName);
        QVERIFY(ModalDialog::openDialogs(_session.app()).isEmpty()); // cancelled: nothing else
    }

    void exportThenImportAPresetFile()
    {
        start("allowances=36:36:36:36:24:24");
        _session.connect();
        const QString path = _folder.filePath("exported");
        _files->second = path;
        QVERIFY(clickText(_session.app(), "保存"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), timeout); // exactly the typed name
        QTRY_VERIFY_WITH_TIMEOUT(_session.app()->toasts()->texts().contains("已导出 exported"),
                                 timeout);

        // A file of another model is refused with the dialog.
        DataCenter other;
        other.eqValidNumbers.fill(36);
        DataCenter saved = DataCenter::instance();
        DataCenter::instance() = other;
        QVERIFY(Config::save(_folder.filePath("other.tuner").toStdString()));
        DataCenter::instance() = saved;
        _files->first = _folder.filePath("other.tuner");
        QVERIFY(clickText(_session.app(), "导入"));
        QTRY_VERIFY_WITH_TIMEOUT(findText(_session.app(), "确定") != nullptr, timeout);
        QVERIFY(clickText(_session.app(), "确定"));
        QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_session.app()).isEmpty(), timeout);

        // The exported file imports: eight slices reach the amplifier.
        DataCenter::instance().modes[2].volumes[1] = -500;
        Config::save(path.toStdString());
        DataCenter::instance().modes[2].volumes[1] = 0;
        _files->first = path;
        QVERIFY(clickText(_session.app(), "导入"));
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<ImportDialog>(_session.app()) != nullptr, timeout);
        // Eight slices of up to 1919 bytes at 20 bytes per 10 ms take a while.
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<ImportDialog>(_session.app()) == nullptr, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(_session.app()->toasts()->texts().contains("已导入 exported"),
                                 timeout);
        QTRY_COMPARE_WITH_TIMEOUT(_session.amplifier().storedModes()[2].volumes[1], -20, timeout);
        QCOMPARE(DataCenter::instance().modes[2].volumes[1], -500);
    }

    void droppedLinkClosesTheInitDialog()
    {
        start("drop-link-after=4000");
        ui_test::ShownDialogs<InitDialog> init;
        QVERIFY(_session.pickAmplifier() != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(init.dialogs().size(), 1, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!DataCenter::instance().connected, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_session.app()).isEmpty(), timeout);
        QTRY_VERIFY_WITH_TIMEOUT(init.dialogs().first().isNull(), timeout);
        QVERIFY(!DataCenter::instance().inited);
        QVERIFY(_session.app()->toasts()->texts().contains("连接已断开，参数没有载入完整"));
    }

    void importWithoutAcknowledgementFails()
    {
        start("drop-ack=2");
        _session.connect();
        DataCenter::instance().modes[4].volumes[0] = -300;
        const QString path = _folder.filePath("unacknowledged.tuner");
        QVERIFY(Config::save(path.toStdString()));
        DataCenter::instance().modes[4].volumes[0] = 0;
        _files->first = path;
        QVERIFY(clickText(_session.app(), "导入"));
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<ImportDialog>(_session.app()) != nullptr, timeout);
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<MessageDialog>(_session.app()) != nullptr, timeout);
        QVERIFY(openDialog<ImportDialog>(_session.app()) == nullptr);
        QVERIFY(clickText(_session.app(), "确定"));
        // The amplifier's parameters were read again: mode 5 never reached it.
        QCOMPARE(DataCenter::instance().modes[4].volumes[0], 0);
        QCOMPARE(_session.amplifier().storedModes()[4].volumes[0], 0);
    }

    void factoryReset()
    {
        start("");
        _session.connect();
        DataCenter::instance().masterVolume = -12;
        QVERIFY(clickText(_session.app(), "关于"));
        QVERIFY(clickText(_session.app(), "还原出厂配置"));
        QTRY_VERIFY_WITH_TIMEOUT(findText(_session.app(), "取消") != nullptr, timeout);
        QVERIFY(clickText(_session.app(), "取消"));
        QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_session.app()).isEmpty(), timeout);
        QCOMPARE(DataCenter::instance().masterVolume, -12);

        QVERIFY(clickText(_session.app(), "还原出厂配置"));
        QTRY_VERIFY_WITH_TIMEOUT(findText(_session.app(), "确定") != nullptr, timeout);
        QVERIFY(clickText(_session.app(), "确定"));
        QTRY_COMPARE_WITH_TIMEOUT(DataCenter::instance().masterVolume, 0, timeout);
        // The amplifier sends its image again; the init dialog closes with it.
        QTRY_VERIFY_WITH_TIMEOUT(ModalDialog::openDialogs(_session.app()).isEmpty(), timeout);
        QVERIFY(DataCenter::instance().inited);
    }

    // The home page, the About page and the dialogs a user may have open follow a change of
    // language at once and come back as they were; nothing typed, picked or sent changes.
    void screensFollowALanguageChange_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("options");
        QTest::newRow("offline") << "offline"
                                 << "";
        QTest::newRow("Bluetooth off") << "Bluetooth off"
                                       << "adapter-off-for=600000";
        QTest::newRow("connected, a change to undo and to write")
            << "connected"
            << "model=NV-TEST,activation=2020-01-10";
        QTest::newRow("connection dialog asking for the password") << "connecting"
                                                                   << "password=123456";
        QTest::newRow("password change") << "password change"
                                         << "";
        QTest::newRow("import under way") << "importing"
                                          << "drop-ack=2";
    }

    void screensFollowALanguageChange()
    {
        QFETCH(QString, state);
        QFETCH(QString, options);
        start(options, state != "Bluetooth off");
        QWidget *app = _session.app();
        if (state == "Bluetooth off") {
            QTRY_VERIFY_WITH_TIMEOUT(!ui_test::bluetoothShownAvailable(app), timeout);
        } else if (state == "connecting") {
            auto *dialog = _session.pickAmplifier();
            QVERIFY(dialog != nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(dialog->passwordField()->isVisible(), timeout);
        } else if (state != "offline") {
            _session.connect();
        }
        if (state != "connecting" && state != "importing")
            QVERIFY(clickText(app, "关于")); // the other pages have suites of their own
        QLineEdit *typing = nullptr;
        if (state == "connected") {
            Volume::setOutput(0, -6);
            QTRY_VERIFY_WITH_TIMEOUT(
                !_session.app()->homePage()->history()->undoButton()->toolTip().isEmpty(), timeout);
            QVERIFY(!_session.app()->homePage()->saveDspButton()->toolTip().isEmpty());
        } else if (state == "password change") {
            QVERIFY(clickText(app, "设置连接密码"));
            ChangePasswordDialog *dialog = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = openDialog<ChangePasswordDialog>(app)) != nullptr,
                                     timeout);
            typing = dialog->newPassword();
            QTest::keyClicks(typing, "123");
        } else if (state == "importing") {
            _files->first = _folder.filePath("slow.tuner");
            QVERIFY(Config::save(_files->first.toStdString()));
            QVERIFY(clickText(app, "导入"));
            QTRY_VERIFY_WITH_TIMEOUT(openDialog<ImportDialog>(app) != nullptr, timeout);
        }
        // Toasts already shown need not change: the check starts without any.
        QTRY_VERIFY_WITH_TIMEOUT(_session.app()->toasts()->texts().isEmpty(), timeout);
        const QStringList chinese = settledTexts(app);
        const int mode = _session.app()->homePage()->modeSelector()->currentIndex();
        const auto dialogs = ModalDialog::openDialogs(app);
        page_test::FrameTap tap;
        {
            ui_test::StandInTranslation english;
            const QStringList translated = settledTexts(app);
            QCOMPARE(translated.size(), chinese.size());
            // The language buttons name each language in its own words.
            const QStringList left = ui_test::withChinese(translated)
                                         .filter(QRegularExpression("^(?!QAbstractButton: 中文$)"));
            QVERIFY2(left.isEmpty(), qPrintable(left.join(" | ")));
        }
        QCOMPARE(settledTexts(app), chinese);
        QCOMPARE(_session.app()->homePage()->modeSelector()->currentIndex(), mode);
        QCOMPARE(ModalDialog::openDialogs(app), dialogs);
        if (typing != nullptr)
            QCOMPARE(typing->text(), QString("123"));
        if (state != "importing")
            QCOMPARE(tap.codes, std::vector<int>());
        for (auto *dialog : dialogs)
            dialog->done(std::nullopt);
    }

    // A question whose words are longer than its size was chosen for (another language) grows
    // to show them whole, within the window.
    void longerWordsWidenAQuestion()
    {
        start("");
        auto *dialog = new MessageDialog(
            _session.app(),
            QString("A sentence much longer than the panel was sized for. ").repeated(5),
            {"Save to file, then load amplifier", "Discard offline changes", "Cancel connection",
             "Send to amplifier"},
            QSize(300, 100));
        dialog->open();
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), timeout);
        QCOMPARE(ui_test::clippedTexts(dialog), QStringList());
        const auto *label = dialog->panel()->findChild<QLabel *>();
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(dialog->rect().contains(dialog->panel()->geometry()));
        dialog->done(std::nullopt);
    }

    void passwordChange()
    {
        start("");
        _session.connect();
        QVERIFY(clickText(_session.app(), "关于"));
        QVERIFY(clickText(_session.app(), "设置连接密码"));
        ChangePasswordDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (dialog = openDialog<ChangePasswordDialog>(_session.app())) != nullptr, timeout);
        // Typing at once goes into the new password.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->newPassword()->hasFocus(), timeout);
        QTest::keyClicks(QApplication::focusWidget(), "1234567");
        QCOMPARE(dialog->newPassword()->text(), QString("123456")); // a seventh digit is refused
        QTest::keyClicks(dialog->confirmation(), "12345x");
        QCOMPARE(dialog->confirmation()->text(), QString("12345"));

        // Refused with a toast that says why, the dialog open and nothing sent: the login asks
        // for exactly six digits, so a shorter password would lock the user out.
        const struct {
            QString first;
            QString second;
            QString toast;
        } refused[] = {
            {"123456", "12345", "请确认密码是一致的！"},
            {"12345", "123456", "请确认密码是一致的！"},
            {"12345", "12345", "密码应为6位数字！"},
            {"1", "1", "密码应为6位数字！"},
            {"", "", "密码应为6位数字！"},
        };
        const auto typeInto = [](QLineEdit *field, const QString &text) {
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, text);
            QCOMPARE(field->text(), text);
        };
        page_test::FrameTap tap;
        for (const auto &entries : refused) {
            // The same toast of the case before must be gone to tell this one.
            QTRY_VERIFY_WITH_TIMEOUT(!_session.app()->toasts()->texts().contains(entries.toast),
                                     timeout);
            typeInto(dialog->newPassword(), entries.first);
            typeInto(dialog->confirmation(), entries.second);
            QVERIFY(clickText(dialog, "确定"));
            QTRY_VERIFY2_WITH_TIMEOUT(_session.app()->toasts()->texts().contains(entries.toast),
                                      qPrintable(entries.first + " / " + entries.second), timeout);
            QVERIFY(openDialog<ChangePasswordDialog>(_session.app()) == dialog);
            QCOMPARE(dialog->newPassword()->text(), entries.first); // both texts stay
            QCOMPARE(dialog->confirmation()->text(), entries.second);
        }
        QVERIFY2(std::find(tap.codes.begin(), tap.codes.end(), passwordCode) == tap.codes.end(),
                 "a refused password is not sent");
        QVERIFY(!_session.amplifier().password().has_value());

        typeInto(dialog->newPassword(), "123456");
        typeInto(dialog->confirmation(), "123456");
        QVERIFY(clickText(dialog, "确定"));
        QTRY_VERIFY_WITH_TIMEOUT(_session.amplifier().password() == 123456U, timeout);
        QVERIFY(_session.app()->toasts()->texts().contains("新密码已设置，下次连接时使用"));
        QTRY_VERIFY_WITH_TIMEOUT(openDialog<ChangePasswordDialog>(_session.app()) == nullptr,
                                 timeout);
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"

#include "quorin/main.h"

#include "bluetoothle/bluetoothle.h"
#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/bluetooth_le_communicator.h"
#include "quorin/config.h"
#include "quorin/controls/click_button.h"
#include "quorin/data_center.h"
#include "quorin/message/save_message.h"
#include "quorin/models/bass.h"
#include "quorin/models/bluetooth.h"
#include "quorin/models/cross_over.h"
#include "quorin/models/delay.h"
#include "quorin/models/device.h"
#include "quorin/models/effect.h"
#include "quorin/models/equalizer.h"
#include "quorin/models/phase.h"
#include "quorin/models/volume.h"
#include "quorin/ui/about_page.h"
#include "quorin/ui/delay_bass/bass_management_page.h"
#include "quorin/ui/delay_bass/delay_phase_page.h"
#include "quorin/ui/device_dialog.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/file_result_text.h"
#include "quorin/ui/history_controls.h"
#include "quorin/ui/input_output/input_output_page.h"
#include "quorin/ui/notifier_watch.h"
#include "quorin/ui/progress_dialogs.h"
#include "quorin/ui/style.h"
#include "quorin/ui/toast.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace quorin {
namespace {

namespace bus = broadcast_receiver;

enum class LinkIcon { blocked, connected, idle };

// The Bluetooth rune, or a blocked sign while Bluetooth is unavailable.
QPixmap statusPixmap(LinkIcon icon)
{
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(0x8a, 0x8d, 0x93);
    if (icon == LinkIcon::blocked) {
        painter.setPen(QPen(grey, 2.5));
        painter.drawEllipse(QRectF(4, 4, 20, 20));
        painter.drawLine(QPointF(7.5, 20.5), QPointF(20.5, 7.5));
        return pixmap;
    }
    painter.setPen(QPen(icon == LinkIcon::connected ? style::accent : grey, 2.2, Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    QPainterPath rune;
    rune.moveTo(8, 9);
    rune.lineTo(19, 18.5);
    rune.lineTo(14, 23);
    rune.lineTo(14, 5);
    rune.lineTo(19, 9.5);
    rune.lineTo(8, 19);
    painter.drawPath(rune);
    if (icon == LinkIcon::connected) {
        painter.drawPoint(QPointF(4.5, 14));
        painter.drawPoint(QPointF(23.5, 14));
    }
    return pixmap;
}

// The page of tab `index`, in tab order.
QWidget *makePage(int index, QWidget *parent)
{
    switch (index) {
    case 0:
        return new InputOutputPage(parent);
    case 1:
        return new BassManagementPage(parent);
    case 2:
        return new EqualizerPage(parent);
    case 3:
        return new DelayPhasePage(parent);
    default:
        return new AboutPage(parent);
    }
}

// Draws each item of the mode selector in its own foreground, the grey of an
// unavailable mode included (the drop-down's own menu look ignores it), at a
// comfortable height.
class ModeItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), 26));
        return size;
    }
};

// Stores the working parameters in mode `mode` (0..5), in the store and in
// the amplifier.
void writeWorkingModeTo(int mode)
{
    Effect::saveTo(mode);
    SaveMessage(mode).send();
}

// Runs `then` once every frame queued so far has left for the amplifier (at
// once without a link; after five seconds at the latest), so that a
// disconnection or the end of the program does not cut them off.
void afterFramesSent(QObject *context, std::function<void()> then)
{
    constexpr qint64 longestWait = 5000; // ms
    auto *poll = new QTimer(context);
    poll->setInterval(10);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    const auto check = [poll, waited, then = std::move(then)] {
        const auto &transport = BluetoothLECommunicator::instance();
        const bool sent = !transport.busy() && transport.pendingFrames() == 0;
        if (!sent && waited->elapsed() < longestWait)
            return;
        poll->stop();
        poll->deleteLater();
        then();
    };
    QObject::connect(poll, &QTimer::timeout, context, check);
    poll->start();
}

} // namespace

FilePicker FilePicker::nativeDialogs()
{
    FilePicker picker;
    picker.openPreset = [](QWidget *parent) -> std::optional<QString> {
        const QString path =
            QFileDialog::getOpenFileName(parent, QString(), QString(), "tuner (*.tuner)");
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    picker.savePreset = [](QWidget *parent) -> std::optional<QString> {
        const QString path =
            QFileDialog::getSaveFileName(parent, "Please select an output file:", "a.tuner");
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    };
    return picker;
}

MyHomePage::MyHomePage(QWidget *parent)
    : QWidget(parent)
{
    QPointer<MyHomePage> self(this);
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicInitStarted, [self](int value) {
        if (self)
            self->_handleInitStarted(value);
    });
    bluetoothle::BluetoothLE::init();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(0);

    auto *titleBar = new QHBoxLayout;
    _buildTitleBar(titleBar);
    layout->addLayout(titleBar);

    auto *toolbar = new QWidget(this);
    toolbar->setFixedHeight(60);
    auto *tools = new QHBoxLayout(toolbar);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(8);
    tools->addWidget(makeClickButton(
        "导入", [this] { importPreset(); }, toolbar));
    tools->addWidget(makeClickButton(
        "保存", [this] { exportPreset(); }, toolbar));
    _history = new HistoryControls(this, tools);
    tools->addStretch();
    _tabButtons = new QHBoxLayout;
    _tabButtons->setSpacing(8);
    tools->addLayout(_tabButtons);
    tools->addStretch();
    auto *modeLabel = new QLabel("模式", toolbar);
    modeLabel->setStyleSheet("color: white; font-size: 15px;");
    tools->addWidget(modeLabel);
    _modes = new QComboBox(toolbar);
    styleDropDown(_modes);
    _modes->setItemDelegate(new ModeItemDelegate(_modes));
    // A click on an unavailable mode picks nothing: the list stays open
    // (the drop-down would otherwise report the shown mode as picked).
    _modes->view()->viewport()->installEventFilter(this);
    auto *model = new QStandardItemModel(_modes);
    for (int mode = 0; mode < modeCount; ++mode)
        model->appendRow(new QStandardItem(QString("模式%1").arg(mode + 1)));
    _modes->setModel(model);
    connect(_modes, &QComboBox::activated, this, &MyHomePage::_pickMode);
    tools->addWidget(_modes);
    _saveDsp = static_cast<ClickButton *>(makeClickButton(
        "写入DSP", [this] { saveDsp(); }, toolbar));
    _saveDsp->setObjectName("saveDspButton");
    tools->addWidget(_saveDsp);
    layout->addWidget(toolbar);

    _tabController = new QStackedWidget(this);
    for (int index = 0; index < tabLabels.size(); ++index)
        _tabController->addWidget(makePage(index, _tabController));
    layout->addWidget(_tabController, 1);

    auto *connectionWatch = new NotifierWatch(this, [this] { _rebuildConnection(); });
    connectionWatch->watch(Bluetooth::instance()).watch(Device::instance(), [] {
        return std::to_string(DataCenter::instance().connected);
    });
    auto *toolbarWatch = new NotifierWatch(this, [this] { _rebuildToolbar(); });
    toolbarWatch->watch(Device::instance(),
                        [] { return std::to_string(DataCenter::instance().bassEnabled); });
    auto *modeWatch = new NotifierWatch(this, [this] { _rebuildModes(); });
    modeWatch->watch(Effect::instance());
    // "写入DSP" is marked while the working mode holds changes not yet
    // written; every notifier of a per-mode value may change that.
    auto *unsavedWatch = new NotifierWatch(this, [this] {
        const bool unsaved = DataCenter::instance().hasUnsavedChanges();
        _saveDsp->setMarked(unsaved);
        _saveDsp->setToolTip(unsaved ? QString("有尚未写入DSP的修改") : QString());
    });
    const auto unsaved = [] { return std::to_string(DataCenter::instance().hasUnsavedChanges()); };
    for (ChangeNotifier *notifier : std::initializer_list<ChangeNotifier *>{
             &Volume::instance(), &Delay::instance(), &Phase::instance(), &Equalizer::instance(),
             &CrossOver::instance(), &Bass::instance(), &Effect::instance(), &Device::instance()})
        unsavedWatch->watch(*notifier, unsaved);
    unsavedWatch->rebuildNow();
    _rebuildConnection();
    _rebuildToolbar();
    _rebuildModes();
}

bool MyHomePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _modes->view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto position = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = _modes->view()->indexAt(position);
        if (index.isValid() && !(index.flags() & Qt::ItemIsEnabled))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

MyHomePage::~MyHomePage()
{
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicInitStarted);
}

void MyHomePage::_buildTitleBar(QHBoxLayout *bar)
{
    auto *logo = new QLabel(this);
    logo->setPixmap(
        QPixmap(":/assets/images/logo.png").scaledToHeight(50, Qt::SmoothTransformation));
    logo->setFixedHeight(50);
    bar->addWidget(logo);
    bar->addStretch();
    _connectionGroup = new QHBoxLayout;
    _connectionGroup->setSpacing(8);
    bar->addLayout(_connectionGroup);
}

int MyHomePage::currentTab() const
{
    return _tabController->currentIndex();
}

QWidget *MyHomePage::page(int index) const
{
    return _tabController->widget(index);
}

void MyHomePage::_changeTab(int index)
{
    _tabController->setCurrentIndex(index);
    // The strip is rebuilt in the next turn: the tapped button is still
    // handling its tap.
    QMetaObject::invokeMethod(
        this, [this] { _rebuildToolbar(); }, Qt::QueuedConnection);
}

void MyHomePage::_rebuildConnection()
{
    while (auto *item = _connectionGroup->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto &bluetooth = Bluetooth::instance();
    // Reading the flag starts another check while Bluetooth is unavailable.
    const bool available = bluetooth.isAvailable();
    const bool connected = DataCenter::instance().connected;
    auto *statusIcon = new QLabel(this);
    statusIcon->setObjectName("statusIcon");
    statusIcon->setPixmap(statusPixmap(!available  ? LinkIcon::blocked
                                       : connected ? LinkIcon::connected
                                                   : LinkIcon::idle));
    _connectionGroup->addWidget(statusIcon);
    auto *button = makeClickButton(
        connected ? "断开" : "连接",
        [this, available] { available ? connectAction() : _connectOnceBluetoothAnswers(); }, this);
    button->setObjectName("connectButton");
    if (!available)
        button->setToolTip("蓝牙不可用，请打开蓝牙");
    _connectionGroup->addWidget(button);
}

void MyHomePage::_connectOnceBluetoothAnswers()
{
    // Bluetooth may have been switched on since the last answer: ask once
    // more, and go on or say why not. One question at a time, or every
    // press while it is asked would open a connection dialog.
    if (_askingForBluetooth)
        return;
    _askingForBluetooth = true;
    Bluetooth::checkNow([self = QPointer<MyHomePage>(this)](bool available) {
        if (!self)
            return;
        self->_askingForBluetooth = false;
        // A press on the button the answer brought may have opened the
        // connection dialog meanwhile.
        if (available && ModalDialog::openDialogs(ModalDialog::hostOf(self)).isEmpty())
            self->connectAction();
        else if (!available)
            showToast("蓝牙不可用，请打开蓝牙后重试");
    });
}

void MyHomePage::_rebuildToolbar()
{
    while (auto *item = _tabButtons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool bassEnabled = DataCenter::instance().bassEnabled;
    for (int index = 0; index < tabLabels.size(); ++index) {
        const bool enabled = index != 1 || bassEnabled;
        auto *button =
            makeTabButton(tabLabels[index], index == currentTab(),
                          enabled ? std::function<void()>([this, index] { _changeTab(index); })
                                  : std::function<void()>(),
                          this);
        _tabButtons->addWidget(button);
    }
}

void MyHomePage::_rebuildModes()
{
    const QSignalBlocker quiet(_modes);
    const auto &store = DataCenter::instance();
    auto *model = static_cast<QStandardItemModel *>(_modes->model());
    for (int mode = 0; mode < modeCount; ++mode) {
        auto *item = model->item(mode);
        const bool stored = (store.modeMask >> mode) & 1;
        item->setEnabled(stored);
        item->setForeground(stored ? QBrush(Qt::white) : QBrush(Qt::gray));
    }
    _modes->setCurrentIndex(store.effect);
}

void MyHomePage::_pickMode(int index)
{
    const auto &store = DataCenter::instance();
    // The drop-down goes on showing the selected mode until the switch.
    _rebuildModes();
    if (!isMode(index) || ((store.modeMask >> index) & 1) == 0)
        return;
    confirmUnsavedChanges("切换模式", [index] { Effect::set(index); });
}

ModalDialog *MyHomePage::confirmUnsavedChanges(const QString &action, std::function<void()> proceed)
{
    const auto &store = DataCenter::instance();
    if (!store.hasUnsavedChanges()) {
        proceed();
        return nullptr;
    }
    const int mode = store.effect;
    const QString name = QString("模式%1").arg(mode + 1);
    auto *dialog =
        new MessageDialog(ModalDialog::hostOf(this),
                          name + "有尚未写入DSP的修改。\n" + action + "前要先写入" + name + "吗？",
                          {"写入" + name, "放弃修改", "取消"}, QSize(400, 150));
    dialog->setObjectName("unsavedChangesDialog");
    QPointer<MyHomePage> self(this);
    dialog->open([self, mode, proceed = std::move(proceed)](ModalDialog::Result result) {
        if (!self)
            return;
        if (result == 0) {
            writeWorkingModeTo(mode);
            afterFramesSent(self, proceed);
        } else if (result == 1) {
            proceed();
        }
    });
    return dialog;
}

void MyHomePage::connectAction()
{
    if (DataCenter::instance().connected) {
        confirmUnsavedChanges("断开", [] { BluetoothLECommunicator::instance().disconnect(); });
        return;
    }
    auto *dialog = new DeviceDialog(ModalDialog::hostOf(this));
    dialog->open([](ModalDialog::Result result) {
        if (result == 1) {
            bus::BroadcastReceiver::instance().publish<int>(bus::topicInitStarted, 0);
            return;
        }
        BluetoothLECommunicator::instance().disconnect();
    });
}

void MyHomePage::_handleInitStarted(int value)
{
    (new InitDialog(ModalDialog::hostOf(this), value == 1))->open();
}

void MyHomePage::importPreset()
{
    QWidget *host = ModalDialog::hostOf(this);
    const auto path = _files.openPreset(host);
    if (!path)
        return;
    const std::filesystem::path file = filesystemPath(*path);
    const QString name = QFileInfo(*path).fileName();
    // Why the file cannot be taken, in the screens' words (the English
    // reason goes to the log); nothing of it is loaded.
    const auto refuse = [host, name](const FileResult &result) {
        (new MessageDialog(host, "不能导入 " + name + "：" + fileProblemText(result), {"确定"},
                           QSize(360, 160)))
            ->open();
    };
    // A file that is no preset file at all is called that, not a preset of
    // another model.
    std::vector<std::uint8_t> bytes;
    DataCenter scratch;
    auto checked = Config::readFile(file, bytes);
    if (checked)
        checked = Config::decode(bytes, scratch);
    if (!checked) {
        engine::log("Config.load " + file.string() + ": " + checked.reason);
        refuse(checked);
        return;
    }
    if (!Config::isMatch(file)) {
        (new MessageDialog(host, "不是同一机型，不能导入！", {"确定"}))->open();
        return;
    }
    const auto loaded = Config::load(file);
    if (!loaded) {
        refuse(loaded);
        return;
    }
    // Whatever becomes of the transfer, the screens show what the store
    // now holds.
    Device::refresh();
    bus::BroadcastReceiver::instance().publish<int>(bus::topicDataUpdated, 0);
    if (!DataCenter::instance().connected) {
        // Without an amplifier loading a file is offline editing.
        showToast("已载入 " + name);
        return;
    }
    (new ImportDialog(host))->open([name](ModalDialog::Result result) {
        engine::log("ImportDialog " + (result ? std::to_string(*result) : std::string("null")));
        if (result == 1)
            showToast("已导入 " + name);
    });
}

void MyHomePage::exportPreset()
{
    const auto path = _files.savePreset(ModalDialog::hostOf(this));
    if (!path)
        return;
    const QString name = QFileInfo(*path).fileName();
    const auto saved = Config::save(filesystemPath(*path));
    if (!saved) {
        // The English reason is in the log.
        (new MessageDialog(ModalDialog::hostOf(this), "保存失败：" + fileProblemText(saved),
                           {"确定"}, QSize(340, 150)))
            ->open();
        return;
    }
    showToast("已导出 " + name);
}

void MyHomePage::saveDsp()
{
    auto *dialog = new ModalDialog(ModalDialog::hostOf(this), QSize(300, 150));
    dialog->addTitle("选择模式：");
    for (const auto &row : {std::array{1, 3, 5}, std::array{2, 4, 6}}) {
        auto *line = new QHBoxLayout;
        for (const int mode : row) {
            line->addWidget(makeClickButton(
                QString("模式%1").arg(mode), [dialog, mode] { dialog->done(mode - 1); },
                dialog->panel()));
        }
        dialog->content()->addLayout(line);
    }
    dialog->open([self = QPointer<MyHomePage>(this)](ModalDialog::Result result) {
        if (!result || !self)
            return;
        const int mode = *result;
        writeWorkingModeTo(mode);
        const QString name = QString("模式%1").arg(mode + 1);
        if (!DataCenter::instance().connected) {
            showToast(name + "已保存，未连接放大器，没有写入DSP");
            return;
        }
        afterFramesSent(self, [name] {
            showToast(DataCenter::instance().connected ? "已写入" + name
                                                       : "连接已断开，" + name + "没有写入DSP");
        });
    });
}

QuorinApp::QuorinApp(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("quorinApp");
    setMinimumSize(minimumViewSize);
    // The background through the palette: a style sheet here would put the
    // whole view tree under style-sheet drawing, which ignores the palettes
    // the controls set for their fields.
    QPalette colors = palette();
    colors.setColor(QPalette::Window, backgroundColor);
    setPalette(colors);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _home = new MyHomePage(this);
    layout->addWidget(_home);
    _toasts = new ToastOverlay(this);
}

void QuorinApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_watchedWindow == nullptr && window() != this) {
        _watchedWindow = window();
        _watchedWindow->installEventFilter(this);
    }
}

bool QuorinApp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _watchedWindow || event->type() != QEvent::Close || _closeConfirmed)
        return QWidget::eventFilter(watched, event);
    // A value still being typed counts as given.
    if (auto *focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused))
        focused->clearFocus();
    const auto &store = DataCenter::instance();
    if (!store.connected || !store.hasUnsavedChanges())
        return false;
    event->ignore();
    if (_closeQuestion && !_closeQuestion->isClosing())
        return true; // asked already
    QPointer<QuorinApp> self(this);
    _closeQuestion = _home->confirmUnsavedChanges("关闭", [self] {
        if (!self)
            return;
        self->_closeConfirmed = true;
        self->_watchedWindow->close();
    });
    return true;
}

} // namespace quorin

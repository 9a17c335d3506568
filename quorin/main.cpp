#include "quorin/main.h"

#include "bluetoothle/bluetoothle.h"
#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/bluetooth_le_communicator.h"
#include "quorin/config.h"
#include "quorin/controls/click_button.h"
#include "quorin/data_center.h"
#include "quorin/message/authenticate_message.h"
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
#include "quorin/parameter_ranges.h"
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

#include <algorithm>
#include <memory>
#include <utility>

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
    // One stroke draws the whole rune: from the upper left (8, 9) down to the right, to the foot
    // at (14, 23), up the stem to (14, 5), and back through the right to the lower left (8, 19).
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
    // The order must match tabLabels, and _rebuildToolbar relies on index 1 being the bass page.
    // An index past 3 gives the about page.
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

// Tells which values of a loaded preset file were moved onto the amplifier's steps; nothing
// when none was.
void tellMovedOntoSteps(QWidget *host, const QString &name, const std::vector<MovedOntoStep> &moved)
{
    if (moved.empty())
        return;
    constexpr std::size_t listed = 6;
    QStringList lines;
    for (std::size_t i = 0; i < std::min(moved.size(), listed); ++i)
        lines << movedOntoStepText(moved[i]);
    if (moved.size() > listed)
        lines << QString("……（共%1处）").arg(moved.size());
    const QString text = QString("%1 中有%2个数值不在放大器的 0.25 dB 步进上，已改为最近的步进：\n")
                             .arg(name)
                             .arg(moved.size()) +
                         lines.join('\n');
    const int height = 110 + 20 * static_cast<int>(lines.size());
    auto *dialog = new MessageDialog(host, text, {"确定"}, QSize(460, height));
    dialog->setObjectName("movedOntoStepsDialog");
    dialog->open();
}

// A value of a preset loaded offline that the amplifier cannot use: it loads and shows as it
// is, but work holding it is not sent.
void tellUnusableValue(QWidget *host, const QString &name, const OutOfRange &unusable)
{
    auto *dialog =
        new MessageDialog(host,
                          name + " 中有放大器不能使用的数值：\n" + outOfRangeText(unusable) +
                              "\n可以离线查看和修改，改正之前不能发送到放大器。",
                          {"确定"}, QSize(460, 170));
    dialog->setObjectName("unusableValueDialog");
    dialog->open();
}

// Why a preset file cannot be taken, in the screens' words (the English reason is in the
// log); nothing of it is loaded.
void refuseImport(QWidget *host, const QString &name, const FileResult &result)
{
    (new MessageDialog(host, "不能导入 " + name + "：" + fileProblemText(result), {"确定"},
                       QSize(360, 160)))
        ->open();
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
    // No filter per notifier: whether changes are unsaved is one answer for all of them, and
    // a notifier that last saw "unsaved" would miss that another one (a write) changed it.
    for (ChangeNotifier *notifier : std::initializer_list<ChangeNotifier *>{
             &Volume::instance(), &Delay::instance(), &Phase::instance(), &Equalizer::instance(),
             &CrossOver::instance(), &Bass::instance(), &Effect::instance(), &Device::instance()})
        unsavedWatch->watch(*notifier);
    unsavedWatch->rebuildNow();
    auto *linkWatch = new NotifierWatch(this, [this] { _followLink(); });
    linkWatch->watch(Device::instance(), [] {
        const auto &store = DataCenter::instance();
        return std::to_string(store.connected) + std::to_string(store.inited);
    });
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
    // The amplifier's parameters will replace the store: offline work is set aside until the
    // user says what becomes of it.
    const auto &store = DataCenter::instance();
    _offlineWork.reset();
    if (_kept.differsFromAmplifier(store)) {
        _offlineWork = store;
        _offlineWorkInFile = !_kept.differsFromFile(store);
    }
    _linkPassword.reset();
    auto *dialog = new DeviceDialog(ModalDialog::hostOf(this));
    QPointer<MyHomePage> self(this);
    dialog->onLoggedIn([self](std::optional<std::uint32_t> password) {
        if (self)
            self->_linkPassword = password;
    });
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

void MyHomePage::_followLink()
{
    auto &store = DataCenter::instance();
    if (store.connected && store.inited && !_linkReady) {
        _linkReady = true;
        if (_afterReload) {
            std::exchange(_afterReload, nullptr)();
            return;
        }
        if (_offlineWork)
            _askAboutOfflineWork();
        else
            _kept.keptByAmplifier(store);
        return;
    }
    if (store.connected)
        return;
    // The link is gone.
    if (_offlineQuestion && !_offlineQuestion->isClosing())
        _offlineQuestion->done(std::nullopt);
    _afterReload = nullptr;
    _linkPassword.reset();
    if (_offlineWork && !holdSameTuning(store, *_offlineWork)) {
        // Nothing was decided (or sending it ended early): the offline work comes back as it
        // was, still offline work.
        store = *_offlineWork;
        store.connected = false;
        store.inited = false;
        Device::refresh();
        bus::BroadcastReceiver::instance().publish<int>(bus::topicDataUpdated, 0);
        showToast("离线修改仍保留在程序中，没有发送到放大器");
    } else if (_linkReady && !_offlineWork) {
        // Every change went to the amplifier: what the store holds now is what it holds.
        _kept.keptByAmplifier(store);
    }
    _offlineWork.reset();
    _linkReady = false;
}

void MyHomePage::_askAboutOfflineWork()
{
    auto &store = DataCenter::instance();
    const DataCenter &work = *_offlineWork;
    if (holdSameTuning(work, store)) {
        // The amplifier holds it already.
        _offlineWork.reset();
        _kept.keptByAmplifier(store);
        return;
    }
    const bool sameBands = work.eqValidNumbers == store.eqValidNumbers;
    const auto unusable = firstUnusable(withWorkingModeStored(work));
    QString text = "程序中有离线修改，放大器还没有收到。\n";
    QStringList buttons;
    std::vector<std::function<void()>> actions;
    QPointer<MyHomePage> self(this);
    if (!sameBands) {
        text += "它们的均衡频段数与这台放大器不同，不能发送到放大器。";
    } else if (unusable) {
        text +=
            "其中有放大器不能使用的数值（" + outOfRangeText(*unusable) + "），不能发送到放大器。";
    } else {
        text += "要把它们发送到放大器，还是载入放大器现有的参数？";
        buttons << "发送到放大器";
        actions.emplace_back([self] { self->_sendOfflineWork(); });
    }
    const auto loadAmplifiers = [self] {
        self->_offlineWork.reset();
        self->_kept.keptByAmplifier(DataCenter::instance());
        showToast("已载入放大器的参数");
    };
    if (_offlineWorkInFile) {
        buttons << "载入放大器参数";
        actions.emplace_back(loadAmplifiers);
    } else {
        buttons << "保存到文件后载入放大器参数"
                << "放弃离线修改";
        actions.emplace_back([self, loadAmplifiers] {
            if (self->_writePresetFile(withWorkingModeStored(*self->_offlineWork)))
                loadAmplifiers();
            else
                self->_askAboutOfflineWork(); // not saved: nothing is decided yet
        });
        actions.emplace_back(loadAmplifiers);
    }
    buttons << "取消连接";
    auto *dialog = new MessageDialog(ModalDialog::hostOf(this), text, buttons, QSize(560, 170));
    dialog->setObjectName("offlineWorkDialog");
    _offlineQuestion = dialog;
    dialog->open([self, actions](ModalDialog::Result result) {
        if (!self || !self->_offlineWork || !DataCenter::instance().connected)
            return;
        if (result && *result >= 0 && *result < static_cast<int>(actions.size())) {
            actions[static_cast<std::size_t>(*result)]();
            return;
        }
        // Cancelled: the link goes, and the offline work comes back with it.
        BluetoothLECommunicator::instance().disconnect();
    });
}

void MyHomePage::_sendOfflineWork()
{
    auto &store = DataCenter::instance();
    const DataCenter work = withWorkingModeStored(*_offlineWork);
    // As an import of a preset file holding the offline work: its modes and globals, the
    // amplifier's own facts kept.
    if (const auto taken = Config::decode(Config::encode(work), store); !taken) {
        engine::log("offline work: " + taken.reason);
        (new MessageDialog(ModalDialog::hostOf(this), "不能发送离线修改：" + fileProblemText(taken),
                           {"确定"}, QSize(360, 160)))
            ->open();
        _askAboutOfflineWork();
        return;
    }
    Device::refresh();
    bus::BroadcastReceiver::instance().publish<int>(bus::topicDataUpdated, 0);
    const int workMode = work.effect;
    QPointer<MyHomePage> self(this);
    _sendStoreToAmplifier([self, workMode] {
        if (!self)
            return;
        self->_offlineWork.reset();
        // The mode the offline work was tuned in plays, as it did offline.
        if (DataCenter::instance().effect != workMode)
            Effect::set(workMode);
        self->_kept.keptByAmplifier(DataCenter::instance());
        showToast("离线修改已发送到放大器");
    });
}

void MyHomePage::_readAmplifierAgain(std::function<void()> then)
{
    _afterReload = std::move(then);
    _linkReady = false;
    // An amplifier with a password asks for it again; the one it accepted on this link is
    // given. Without it the user connects anew.
    QPointer<MyHomePage> self(this);
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicAuthenticate, [self](int value) {
        if (!self || value == 1)
            return;
        if (value == 0 && self->_linkPassword) {
            AuthenticateMessage(*self->_linkPassword).send();
            return;
        }
        showToast("放大器要求重新输入密码，请重新连接");
        BluetoothLECommunicator::instance().disconnect();
    });
    // First the store stops counting as loaded, or the dialog would close at once.
    Device::requestImage();
    (new InitDialog(ModalDialog::hostOf(this), false))->open([](ModalDialog::Result) {
        bus::BroadcastReceiver::instance().unsubscribe(bus::topicAuthenticate);
    });
}

bool MyHomePage::hasOfflineWork() const
{
    const auto &store = DataCenter::instance();
    if (_offlineWork)
        return !_offlineWorkInFile;
    return !store.connected && _kept.unsaved(store);
}

ModalDialog *MyHomePage::confirmOfflineWorkSaved(const QString &action,
                                                 std::function<void()> proceed)
{
    if (!hasOfflineWork()) {
        proceed();
        return nullptr;
    }
    QPointer<MyHomePage> self(this);
    return _askToSaveToFile(
        "有尚未保存到文件的离线修改（没有发送到放大器）。\n" + action +
            "前要先把它们保存到文件吗？",
        [self] {
            return withWorkingModeStored(self->_offlineWork ? *self->_offlineWork
                                                            : DataCenter::instance());
        },
        std::move(proceed));
}

ModalDialog *MyHomePage::_askToSaveToFile(const QString &text, std::function<DataCenter()> work,
                                          std::function<void()> proceed)
{
    auto *dialog = new MessageDialog(ModalDialog::hostOf(this), text,
                                     {"保存到文件", "放弃修改", "取消"}, QSize(460, 150));
    dialog->setObjectName("saveWorkDialog");
    QPointer<MyHomePage> self(this);
    dialog->open(
        [self, work = std::move(work), proceed = std::move(proceed)](ModalDialog::Result result) {
            if (!self)
                return;
            if (result == 1) {
                proceed();
            } else if (result == 0) {
                const DataCenter contents = work();
                if (self->_writePresetFile(contents)) {
                    if (!self->_offlineWork)
                        self->_kept.keptInFile(DataCenter::instance());
                    proceed();
                }
            }
        });
    return dialog;
}

std::optional<QString> MyHomePage::_writePresetFile(const DataCenter &contents)
{
    QWidget *host = ModalDialog::hostOf(this);
    const auto path = _files.savePreset(host);
    if (!path)
        return std::nullopt;
    const auto saved = Config::save(filesystemPath(*path), contents);
    if (!saved) {
        // The English reason is in the log.
        (new MessageDialog(host, "保存失败：" + fileProblemText(saved), {"确定"}, QSize(340, 150)))
            ->open();
        return std::nullopt;
    }
    return QFileInfo(*path).fileName();
}

void MyHomePage::importPreset()
{
    QWidget *host = ModalDialog::hostOf(this);
    const auto path = _files.openPreset(host);
    if (!path)
        return;
    const std::filesystem::path file = filesystemPath(*path);
    const QString name = QFileInfo(*path).fileName();
    // A file that is no preset file at all is called that, not a preset of
    // another model.
    std::vector<std::uint8_t> bytes;
    DataCenter scratch;
    auto checked = Config::readFile(file, bytes);
    if (checked)
        checked = Config::decode(bytes, scratch);
    if (!checked) {
        engine::log("Config.load " + file.string() + ": " + checked.reason);
        refuseImport(host, name, checked);
        return;
    }
    if (!Config::isMatch(file)) {
        (new MessageDialog(host, "不是同一机型，不能导入！", {"确定"}))->open();
        return;
    }
    // What goes to the amplifier must be what it can use; offline the file loads and the
    // value is pointed out.
    moveOntoAmplifierSteps(scratch);
    if (const auto unusable = firstUnusable(scratch);
        unusable && DataCenter::instance().connected) {
        const auto refused = FileResult::valueOutOfRange(*unusable);
        engine::log("Config.load " + file.string() + ": " + refused.reason);
        refuseImport(host, name, refused);
        return;
    }
    // The file replaces the working parameters: what would be lost is asked about first.
    QPointer<MyHomePage> self(this);
    const auto load = [self, path = *path] {
        if (self)
            self->_loadPreset(path);
    };
    const auto &store = DataCenter::instance();
    if (store.connected && store.hasUnsavedChanges()) {
        // Writing them to a mode first would not keep them: the file replaces every mode.
        const QString mode = QString("模式%1").arg(store.effect + 1);
        _askToSaveToFile(
            mode + "有尚未写入DSP的修改，导入的文件会替换它们。\n导入前要先把它们保存到文件吗？",
            [] { return withWorkingModeStored(DataCenter::instance()); }, load);
        return;
    }
    confirmOfflineWorkSaved("导入", load);
}

void MyHomePage::_loadPreset(const QString &path)
{
    QWidget *host = ModalDialog::hostOf(this);
    const QString name = QFileInfo(path).fileName();
    const auto loaded = Config::load(filesystemPath(path));
    if (!loaded) {
        refuseImport(host, name, loaded);
        return;
    }
    // A value between the amplifier's steps would show one value and send another.
    const auto moved = moveOntoAmplifierSteps(DataCenter::instance());
    // Whatever becomes of the transfer, the screens show what the store
    // now holds.
    Device::refresh();
    bus::BroadcastReceiver::instance().publish<int>(bus::topicDataUpdated, 0);
    _kept.keptInFile(DataCenter::instance());
    if (!DataCenter::instance().connected) {
        // Without an amplifier loading a file is offline editing.
        showToast("已载入 " + name);
        tellMovedOntoSteps(host, name, moved);
        if (const auto unusable = firstUnusable(DataCenter::instance()))
            tellUnusableValue(host, name, *unusable);
        return;
    }
    _sendStoreToAmplifier([host, name, moved] {
        showToast("已导入 " + name);
        tellMovedOntoSteps(host, name, moved);
    });
}

void MyHomePage::_sendStoreToAmplifier(std::function<void()> complete)
{
    auto *dialog = new ImportDialog(ModalDialog::hostOf(this));
    _import = dialog;
    _importStopped = false;
    QPointer<MyHomePage> self(this);
    dialog->onEndedEarly([self](const QString &what) {
        if (self && !self->_importStopped)
            self->_importEndedEarly(what);
    });
    dialog->open([self, complete = std::move(complete)](ModalDialog::Result result) {
        engine::log("ImportDialog " + (result ? std::to_string(*result) : std::string("null")));
        if (!self)
            return;
        const bool arrived = result == 1;
        if (arrived) {
            self->_kept.keptByAmplifier(DataCenter::instance());
            complete();
        }
        for (auto &then : std::exchange(self->_afterImport, {}))
            then(arrived);
    });
}

void MyHomePage::_importEndedEarly(const QString &what)
{
    QWidget *host = ModalDialog::hostOf(this);
    if (!DataCenter::instance().connected) {
        // What was sent stays in the program as offline work, to be sent on the next connection.
        (new MessageDialog(host, what + "\n连接已断开，程序中的参数作为离线修改保留。", {"确定"},
                           QSize(480, 150)))
            ->open();
        return;
    }
    // The screens would show values the amplifier does not hold: read what it holds.
    QPointer<MyHomePage> self(this);
    _readAmplifierAgain([self, host, what] {
        if (!self)
            return;
        if (!self->_offlineWork)
            self->_kept.keptByAmplifier(DataCenter::instance());
        auto *told = new MessageDialog(
            host, what + "\n已重新读取放大器的参数，各页面显示的是放大器现有的参数。", {"确定"},
            QSize(480, 150));
        told->setObjectName("importEndedEarlyDialog");
        told->open([self](ModalDialog::Result) {
            // Offline work that did not arrive is asked about again.
            if (self && self->_offlineWork && DataCenter::instance().connected)
                self->_askAboutOfflineWork();
        });
    });
}

bool MyHomePage::importRunning() const
{
    return _import && !_import->isClosing();
}

void MyHomePage::afterImport(std::function<void(bool complete)> then)
{
    if (!importRunning()) {
        then(false);
        return;
    }
    _afterImport.push_back(std::move(then));
}

void MyHomePage::stopImport()
{
    if (!importRunning())
        return;
    _importStopped = true;
    _import->done(std::nullopt);
}

void MyHomePage::exportPreset()
{
    // The file keeps what the user hears: the working mode in its mode's slot, also when it
    // was not yet written to the amplifier's mode.
    const auto &store = DataCenter::instance();
    const auto name = _writePresetFile(withWorkingModeStored(store));
    if (!name)
        return;
    _kept.keptInFile(store);
    showToast("已导出 " + *name + (store.hasUnsavedChanges() ? "（含尚未写入DSP的修改）" : ""));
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
    // A child widget does not paint its palette's window colour by itself; without this the colour
    // set above would not show.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _home = new MyHomePage(this);
    layout->addWidget(_home);
    // Made after the home page, so it is stacked above it: among siblings Qt puts later children
    // on top.
    _toasts = new ToastOverlay(this);
}

void QuorinApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is looked up on showing, when the view has been placed in it. The null check
    // keeps a later show from installing the filter again, and a view that is itself the window is
    // not filtered.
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
    const bool importing = _home->importRunning();
    const bool unwritten = store.connected && store.hasUnsavedChanges();
    if (!importing && !unwritten && !_home->hasOfflineWork())
        return false;
    event->ignore();
    if (_closeQuestion && !_closeQuestion->isClosing())
        return true; // asked already
    QPointer<QuorinApp> self(this);
    const auto closeNow = [self] {
        if (!self)
            return;
        self->_closeConfirmed = true;
        self->_watchedWindow->close();
    };
    if (importing) {
        // Closing now would leave the amplifier with part of the file.
        auto *question = new MessageDialog(
            this, "正在导入，现在关闭会让放大器只收到文件的一部分。\n要等导入完成后再关闭吗？",
            {"等导入完成后关闭", "停止导入并关闭"}, QSize(440, 150));
        question->setObjectName("closeDuringImportDialog");
        question->open([self, closeNow](ModalDialog::Result result) {
            if (!self)
                return;
            if (result == 0) {
                self->_home->afterImport([self](bool complete) {
                    if (self && complete)
                        self->_watchedWindow->close(); // asks again if anything is left
                });
            } else if (result == 1) {
                self->_home->stopImport();
                closeNow();
            }
        });
        _closeQuestion = question;
        return true;
    }
    _closeQuestion = unwritten ? _home->confirmUnsavedChanges("关闭", closeNow)
                               : _home->confirmOfflineWorkSaved("关闭", closeNow);
    return true;
}

} // namespace quorin

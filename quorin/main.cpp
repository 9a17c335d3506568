#include "quorin/main.h"

#include "bluetoothle/bluetoothle.h"
#include "broadcast_receiver/broadcast_receiver.h"
#include "engine/log.h"
#include "quorin/bluetooth_le_communicator.h"
#include "quorin/config.h"
#include "quorin/data_center.h"
#include "quorin/message/save_message.h"
#include "quorin/models/bluetooth.h"
#include "quorin/models/device.h"
#include "quorin/models/effect.h"
#include "quorin/ui/about_page.h"
#include "quorin/ui/delay_bass/bass_management_page.h"
#include "quorin/ui/delay_bass/delay_phase_page.h"
#include "quorin/ui/device_dialog.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/input_output/input_output_page.h"
#include "quorin/ui/notifier_watch.h"
#include "quorin/ui/progress_dialogs.h"
#include "quorin/ui/style.h"
#include "quorin/ui/toast.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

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
    tools->addStretch();
    _tabButtons = new QHBoxLayout;
    _tabButtons->setSpacing(8);
    tools->addLayout(_tabButtons);
    tools->addStretch();
    auto *modeLabel = new QLabel("模式", toolbar);
    modeLabel->setStyleSheet("color: white; font-size: 15px;");
    tools->addWidget(modeLabel);
    _modes = new QComboBox(toolbar);
    _modes->setFixedHeight(30);
    _modes->setMinimumWidth(90);
    _modes->setStyleSheet(
        "QComboBox { color: white; background: #2b2e33; border: 1px solid #55585f;"
        " border-radius: 4px; padding: 0 8px; font-size: 13px; }"
        " QComboBox QAbstractItemView { color: white; background: #2b2e33;"
        " selection-background-color: #f5795e; }");
    auto *model = new QStandardItemModel(_modes);
    for (int mode = 0; mode < modeCount; ++mode)
        model->appendRow(new QStandardItem(QString("模式%1").arg(mode + 1)));
    _modes->setModel(model);
    connect(_modes, &QComboBox::activated, this, [](int index) { Effect::set(index); });
    tools->addWidget(_modes);
    tools->addWidget(makeClickButton(
        "写入DSP", [this] { saveDsp(); }, toolbar));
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
    _rebuildConnection();
    _rebuildToolbar();
    _rebuildModes();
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
    auto *button = makeClickButton(connected ? "断开" : "连接",
                                   available ? std::function<void()>([this] { connectAction(); })
                                             : std::function<void()>(),
                                   this);
    button->setObjectName("connectButton");
    _connectionGroup->addWidget(button);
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

void MyHomePage::connectAction()
{
    auto &transport = BluetoothLECommunicator::instance();
    if (DataCenter::instance().connected) {
        transport.disconnect();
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
    const auto path = _files.openPreset(ModalDialog::hostOf(this));
    if (!path)
        return;
    const std::filesystem::path file = path->toStdString();
    if (!Config::isMatch(file)) {
        (new MessageDialog(ModalDialog::hostOf(this), "不是同一机型，不能导入！", {"确定"}))
            ->open();
        return;
    }
    const auto loaded = Config::load(file);
    if (!loaded) {
        (new MessageDialog(ModalDialog::hostOf(this),
                           "不能导入 " + QString::fromStdString(file.filename().string()) + "：" +
                               QString::fromStdString(loaded.reason),
                           {"确定"}, QSize(300, 150)))
            ->open();
        return;
    }
    bus::BroadcastReceiver::instance().publish<int>(bus::topicDataUpdated, 0);
    (new ImportDialog(ModalDialog::hostOf(this)))->open([](ModalDialog::Result result) {
        engine::log("ImportDialog " + (result ? std::to_string(*result) : std::string("null")));
    });
}

void MyHomePage::exportPreset()
{
    const auto path = _files.savePreset(ModalDialog::hostOf(this));
    if (!path)
        return;
    const auto saved = Config::save(path->toStdString());
    if (!saved) {
        (new MessageDialog(ModalDialog::hostOf(this),
                           "保存失败：" + QString::fromStdString(saved.reason), {"确定"},
                           QSize(300, 150)))
            ->open();
    }
}

void MyHomePage::saveDsp()
{
    auto *dialog = new ModalDialog(ModalDialog::hostOf(this), QSize(300, 150));
    dialog->addTitle("选择模式：");
    for (const auto &row : {std::array{1, 3, 5}, std::array{2, 4, 6}}) {
        auto *line = new QHBoxLayout;
        for (const int mode : row) {
            line->addWidget(makeClickButton(
                QString("模式%1").arg(mode),
                [dialog, mode] {
                    Effect::saveTo(mode - 1);
                    dialog->done(mode - 1);
                },
                dialog->panel()));
        }
        dialog->content()->addLayout(line);
    }
    dialog->open([](ModalDialog::Result result) {
        if (result)
            SaveMessage(*result).send();
    });
}

QuorinApp::QuorinApp(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("quorinApp");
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

} // namespace quorin

/*
 * Builds the main view and steers what happens between the user, the device store and the
 * Bluetooth link. MyHomePage holds the title bar, toolbar and tab pages; its NotifierWatch objects
 * call the _rebuild methods when a model changes, and those read the store afresh. Connecting runs
 * through a login dialog to a broadcast that opens the InitDialog. File work is handed to
 * PresetActions. QuorinApp wraps the page and intercepts the closing of the host window, asking
 * first about a running import, unwritten changes or offline work.
 */
#include "quorin/ui/app/main.h"

#include "bluetoothle/bluetoothle.h"
#include "broadcast_receiver/broadcast_receiver.h"
#include "quorin/core/models/bass.h"
#include "quorin/core/models/bluetooth.h"
#include "quorin/core/models/cross_over.h"
#include "quorin/core/models/delay.h"
#include "quorin/core/models/device.h"
#include "quorin/core/models/effect.h"
#include "quorin/core/models/equalizer.h"
#include "quorin/core/models/phase.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/models/volume.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/app/mode_selector.h"
#include "quorin/ui/app/preset_actions.h"
#include "quorin/ui/app/unsaved_changes.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/delay_bass/bass_management_page.h"
#include "quorin/ui/delay_bass/delay_phase_page.h"
#include "quorin/ui/equalizer/equalizer_page.h"
#include "quorin/ui/input_output/input_output_page.h"
#include "quorin/ui/shared/about_page.h"
#include "quorin/ui/shared/device_dialog.h"
#include "quorin/ui/shared/history_controls.h"
#include "quorin/ui/shared/message_dialog.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/progress_dialogs.h"
#include "quorin/ui/shared/style.h"
#include "quorin/ui/shared/toast.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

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
    // Drawn in one stroke: from the upper left to the lower right, in to the stem at x = 14, up
    // from y = 23 to 5, out to the right and back to the lower left.
    QPainterPath rune;
    rune.moveTo(8, 9);
    rune.lineTo(19, 18.5);
    rune.lineTo(14, 23);
    rune.lineTo(14, 5);
    rune.lineTo(19, 9.5);
    rune.lineTo(8, 19);
    painter.drawPath(rune);
    if (icon == LinkIcon::connected) {
        // The round cap of the pen turns each point into a dot 2.2 pixels wide, one on either side
        // of the rune.
        painter.drawPoint(QPointF(4.5, 14));
        painter.drawPoint(QPointF(23.5, 14));
    }
    return pixmap;
}

// The page of tab `index`, in tab order.
QWidget *makePage(int index, QWidget *parent)
{
    // The order has to match tabLabels, and _rebuildToolbar() counts on the bass page having index
    // 1.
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

MyHomePage::MyHomePage(QWidget *parent)
    : QWidget(parent)
    , _presets(new home::PresetActions(this))
{
    // The receiver is process-wide and keeps the callback, so the page is held by a pointer that
    // turns null when it is destroyed.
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
    _importButton = makeClickButton(
        tr("导入"), [this] { importPreset(); }, toolbar);
    tools->addWidget(_importButton);
    _exportButton = makeClickButton(
        tr("保存"), [this] { exportPreset(); }, toolbar);
    tools->addWidget(_exportButton);
    _history = new HistoryControls(this, tools);
    tools->addStretch();
    // The tab buttons have a layout of their own, so that _rebuildToolbar() can empty it without
    // touching the rest of the toolbar.
    _tabButtons = new QHBoxLayout;
    _tabButtons->setSpacing(8);
    tools->addLayout(_tabButtons);
    tools->addStretch();
    _modeLabel = new QLabel(tr("模式"), toolbar);
    _modeLabel->setStyleSheet("color: white; font-size: 15px;");
    tools->addWidget(_modeLabel);
    _modes = home::makeModeSelector(toolbar);
    // activated() is sent for a choice by the user, not for an index set by code, so refreshing
    // the selector does not come back as a pick.
    connect(_modes, &QComboBox::activated, this, &MyHomePage::_pickMode);
    tools->addWidget(_modes);
    // setMarked() needs the concrete type; the cast relies on makeClickButton() creating a
    // ClickButton.
    _saveDsp = static_cast<ClickButton *>(makeClickButton(
        tr("写入DSP"), [this] { saveDsp(); }, toolbar));
    _saveDsp->setObjectName("saveDspButton");
    tools->addWidget(_saveDsp);
    layout->addWidget(toolbar);

    _tabController = new QStackedWidget(this);
    // One page for each label, so a tab button's index is also the index of its page in the stack.
    for (int index = 0; index < tabLabels.size(); ++index)
        _tabController->addWidget(makePage(index, _tabController));
    layout->addWidget(_tabController, 1);

    // The device notifies about many things; the text made of the connected flag limits rebuilds
    // to real changes of the link. Bluetooth is watched without such a filter.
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
    auto *unsavedWatch = new NotifierWatch(this, [this] { _showUnsavedChanges(); });
    // No filter per notifier: whether changes are unsaved is one answer for all of them, and
    // a notifier that last saw "unsaved" would miss that another one (a write) changed it.
    for (ChangeNotifier *notifier : std::initializer_list<ChangeNotifier *>{
             &Volume::instance(), &Delay::instance(), &Phase::instance(), &Equalizer::instance(),
             &CrossOver::instance(), &Bass::instance(), &Effect::instance(), &Device::instance()})
        unsavedWatch->watch(*notifier);
    // Sets the mark for the state the store is in now, before a notifier has spoken.
    unsavedWatch->rebuildNow();
    auto *linkWatch = new NotifierWatch(this, [this] { _presets->followLink(); });
    // Connecting and initialising are separate steps: the text goes from "00" to "10" and then
    // "11", and followLink() is called for each.
    linkWatch->watch(Device::instance(), [] {
        const auto &store = DataCenter::instance();
        return std::to_string(store.connected) + std::to_string(store.inited);
    });
    // These come last because they use what was built above: _rebuildConnection() fills
    // _connectionGroup, _rebuildToolbar() asks _tabController for the current tab, and
    // _rebuildModes() fills _modes.
    _rebuildConnection();
    _rebuildToolbar();
    _rebuildModes();
}

MyHomePage::~MyHomePage()
{
    // Ends the subscription made in the constructor, which the receiver would otherwise keep
    // beyond the page's life.
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicInitStarted);
}

void MyHomePage::changeEvent(QEvent *event)
{
    // Texts set in the constructor do not follow a new translation by themselves.
    if (event->type() == QEvent::LanguageChange)
        _retranslate();
    QWidget::changeEvent(event);
}

void MyHomePage::_retranslate()
{
    setButtonText(_importButton, tr("导入"));
    setButtonText(_exportButton, tr("保存"));
    _modeLabel->setText(tr("模式"));
    setButtonText(_saveDsp, tr("写入DSP"));
    // The tooltip and the rebuilt strips fetch their texts through tr() when they run, so running
    // them again is enough to translate them.
    _showUnsavedChanges();
    _rebuildConnection();
    _rebuildToolbar();
    _rebuildModes();
}

void MyHomePage::_showUnsavedChanges()
{
    const bool unsaved = DataCenter::instance().hasUnsavedChanges();
    _saveDsp->setMarked(unsaved);
    // An empty string removes the tooltip.
    _saveDsp->setToolTip(unsaved ? tr("有尚未写入DSP的修改") : QString());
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
    // Taking an item out of the layout does not remove its widget, which is a child of the page
    // and would stay on screen; so the widget is deleted along with the item.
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
    // Unavailable Bluetooth comes before the link state: the blocked sign is shown even if the
    // store still says connected.
    statusIcon->setPixmap(statusPixmap(!available  ? LinkIcon::blocked
                                       : connected ? LinkIcon::connected
                                                   : LinkIcon::idle));
    _connectionGroup->addWidget(statusIcon);
    // The button keeps the availability from the moment it was built. A later true answer notifies
    // the watch, which replaces the button by one that connects directly.
    auto *button = makeClickButton(
        connected ? tr("断开") : tr("连接"),
        [this, available] { available ? connectAction() : _connectOnceBluetoothAnswers(); }, this);
    button->setObjectName("connectButton");
    if (!available)
        button->setToolTip(tr("蓝牙不可用，请打开蓝牙"));
    _connectionGroup->addWidget(button);
}

void MyHomePage::_connectOnceBluetoothAnswers()
{
    // Bluetooth may have been switched on since the last answer: ask once
    // more, and go on or say why not. One question at a time, or every
    // press while it is asked would open a connection dialog.
    if (_askingForBluetooth)
        return;
    // Set before the question goes out: if the answer came from within checkNow(), setting it
    // afterwards would leave it true and block later presses.
    _askingForBluetooth = true;
    Bluetooth::checkNow([self = QPointer<MyHomePage>(this)](bool available) {
        if (!self)
            return;
        // Cleared for both answers, so that the next press may ask again.
        self->_askingForBluetooth = false;
        // A press on the button the answer brought may have opened the
        // connection dialog meanwhile.
        if (available && ModalDialog::openDialogs(ModalDialog::hostOf(self)).isEmpty())
            self->connectAction();
        else if (!available)
            showToast(tr("蓝牙不可用，请打开蓝牙后重试"));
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
        // Only the bass page depends on the store. Its button gets an empty action while bass
        // management is off.
        const bool enabled = index != 1 || bassEnabled;
        // The label serves as the source text of its translation, looked up on each rebuild. The
        // temporary UTF-8 bytes live until the full expression ends, long enough for tr().
        auto *button =
            makeTabButton(tr(tabLabels[index].toUtf8().constData()), index == currentTab(),
                          enabled ? std::function<void()>([this, index] { _changeTab(index); })
                                  : std::function<void()>(),
                          this);
        _tabButtons->addWidget(button);
    }
}
void MyHomePage::_rebuildModes()
{
    home::showModes(_modes);
}

void MyHomePage::_pickMode(int index)
{
    const auto &store = DataCenter::instance();
    // The drop-down goes on showing the selected mode until the switch.
    _rebuildModes();
    // isMode() comes first because shifting by a negative index would be undefined. A mask of 5
    // (binary 101) permits modes 0 and 2; for mode 1, (5 >> 1) & 1 is 0 and the pick is dropped.
    if (!isMode(index) || ((store.modeMask >> index) & 1) == 0)
        return;
    // The switch runs only when the question lets it proceed; Effect then notifies and the watch
    // updates the selector.
    confirmUnsavedChanges(home::ActionName::tr("切换模式"), [index] { Effect::set(index); });
}
ModalDialog *MyHomePage::confirmUnsavedChanges(const QString &action, std::function<void()> proceed)
{
    // The dialog is returned so that QuorinApp can remember which question is open.
    return home::confirmUnsavedChanges(this, action, std::move(proceed));
}

void MyHomePage::connectAction()
{
    // The same button connects and disconnects, so the state is read when it is pressed.
    // Disconnecting passes two stages, the question about unsaved changes and the end of a solo,
    // before the link is cut.
    if (DataCenter::instance().connected) {
        QPointer<MyHomePage> self(this);
        confirmUnsavedChanges(home::ActionName::tr("断开"), [self] {
            if (self)
                home::afterSoloEnded(self,
                                     [] { BluetoothLECommunicator::instance().disconnect(); });
        });
        return;
    }
    // An output soloed without an amplifier gets its mute back: the amplifier's come next.
    Solo::end();
    // This and the end of the solo happen before the dialog opens, so they also apply when the
    // user then cancels it.
    _presets->setOfflineWorkAside();
    auto *dialog = new DeviceDialog(ModalDialog::hostOf(this));
    QPointer<MyHomePage> self(this);
    // The password arrives through a callback during the login, ahead of the dialog's result, and
    // is kept by PresetActions.
    dialog->onLoggedIn([self](std::optional<std::uint32_t> password) {
        if (self)
            self->_presets->setLinkPassword(password);
    });
    dialog->open([](ModalDialog::Result result) {
        // Result 1 is a completed login; publishing 0 opens the InitDialog through
        // _handleInitStarted(). Every other result disconnects, so that a link made while the
        // dialog was open does not stay behind without a login.
        if (result == 1) {
            bus::BroadcastReceiver::instance().publish<int>(bus::topicInitStarted, 0);
            return;
        }
        BluetoothLECommunicator::instance().disconnect();
    });
}

// The value tells who started it: the factory reset on the about page publishes 1, a login
// publishes 0.
void MyHomePage::_handleInitStarted(int value)
{
    (new InitDialog(ModalDialog::hostOf(this), value == 1))->open();
}
void MyHomePage::setFilePicker(FilePicker picker)
{
    _presets->setFilePicker(std::move(picker));
}

void MyHomePage::importPreset()
{
    _presets->importPreset();
}

void MyHomePage::exportPreset()
{
    _presets->exportPreset();
}

void MyHomePage::saveDsp()
{
    home::saveToMode(this);
}

// This and the methods below let QuorinApp decide about closing without knowing PresetActions.
bool MyHomePage::hasOfflineWork() const
{
    return _presets->hasOfflineWork();
}

ModalDialog *MyHomePage::confirmOfflineWorkSaved(const QString &action,
                                                 std::function<void()> proceed)
{
    return _presets->confirmOfflineWorkSaved(action, std::move(proceed));
}

bool MyHomePage::importRunning() const
{
    return _presets->importRunning();
}

// `then` learns whether the import was complete, which the closing of the window depends on.
void MyHomePage::afterImport(std::function<void(bool complete)> then)
{
    _presets->afterImport(std::move(then));
}

void MyHomePage::stopImport()
{
    _presets->stopImport();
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
    // Without this a child widget does not paint its palette's window colour.
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _home = new MyHomePage(this);
    layout->addWidget(_home);
    // Created after the home page and therefore stacked above it, as later siblings are in Qt.
    _toasts = new ToastOverlay(this);
}

void QuorinApp::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is looked up on showing because the view may be placed in its host after
    // construction. It is remembered so that the filter is installed once; a view that is its own
    // window gets no filter.
    if (_watchedWindow == nullptr && window() != this) {
        _watchedWindow = window();
        _watchedWindow->installEventFilter(this);
    }
}

bool QuorinApp::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the close event, returning false lets it through. _closeConfirmed
    // marks the close() made by closeNow(), which must not be questioned again.
    if (watched != _watchedWindow || event->type() != QEvent::Close || _closeConfirmed)
        return QWidget::eventFilter(watched, event);
    // A value still being typed counts as given.
    if (auto *focused = QApplication::focusWidget(); focused != nullptr && isAncestorOf(focused))
        focused->clearFocus();
    QPointer<QuorinApp> self(this);
    if (Solo::active()) {
        // The outputs get their mutes back before anything else, and the window closes once
        // those frames have left (asking then about anything else).
        event->ignore();
        // The repeated close() arrives here again with no solo active and goes on to the questions
        // below.
        home::afterSoloEnded(this, [self] {
            if (self && self->_watchedWindow)
                self->_watchedWindow->close();
        });
        return true;
    }
    const auto &store = DataCenter::instance();
    const bool importing = _home->importRunning();
    // Unsaved changes count here only while connected; without a link, hasOfflineWork() decides.
    const bool unwritten = store.connected && store.hasUnsavedChanges();
    if (!importing && !unwritten && !_home->hasOfflineWork())
        return false;
    event->ignore();
    // A second attempt to close while a question is open changes nothing. One whose dialog is
    // already closing no longer counts, so a new question may follow.
    if (_closeQuestion && !_closeQuestion->isClosing())
        return true; // asked already
    const auto closeNow = [self] {
        if (!self)
            return;
        // Set before close(), because close() sends its event through this same filter.
        self->_closeConfirmed = true;
        self->_watchedWindow->close();
    };
    if (importing) {
        // Closing now would leave the amplifier with part of the file.
        auto *question = new MessageDialog(
            this, tr("正在导入，现在关闭会让放大器只收到文件的一部分。\n要等导入完成后再关闭吗？"),
            {tr("等导入完成后关闭"), tr("停止导入并关闭")}, QSize(440, 150));
        question->setObjectName("closeDuringImportDialog");
        question->open([self, closeNow](ModalDialog::Result result) {
            if (!self)
                return;
            // Result 0 waits and closes only after a complete import; after an incomplete one the
            // window stays open. Result 1 stops the import before closing. Every other result
            // keeps both the window and the import going.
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
    const QString closing = home::ActionName::tr("关闭");
    // One question is asked, with unwritten changes ahead of offline work. closeNow runs only if
    // the user lets it proceed; otherwise the ignored event leaves the window open.
    _closeQuestion = unwritten ? _home->confirmUnsavedChanges(closing, closeNow)
                               : _home->confirmOfflineWorkSaved(closing, closeNow);
    return true;
}

} // namespace quorin

/*
 * Leads the user from a scan to an accepted login. Scan reports collect in _results, whose order
 * is also the row order of the list, so a clicked row serves directly as the index for pick().
 * That call stops the scan, connects and locks the list through _pendingIndex until _connectTimer
 * runs out. Answers on the authenticate topic then ask for the password, report a wrong one or
 * close the dialog.
 */
#include "quorin/ui/device_dialog.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "quorin/bluetooth_le_communicator.h"
#include "quorin/message/authenticate_message.h"
#include "quorin/models/device.h"
#include "quorin/ui/notifier_watch.h"
#include "quorin/ui/style.h"
#include "quorin/ui/toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quorin {
namespace {

namespace bus = broadcast_receiver;

// The row has no parent here; _redrawList hands it to the list, which owns it from then on and
// deletes it when cleared.
QWidget *deviceRow(const bluetoothle::ScanResult &result)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);
    auto *name = new QLabel(result.name.empty() ? "--" : QString::fromStdString(result.name));
    name->setStyleSheet("color: white; font-size: 15px;");
    auto *id = new QLabel(QString::fromStdString(result.deviceId));
    id->setStyleSheet("color: #b0b0b0; font-size: 11px;");
    layout->addWidget(name);
    layout->addWidget(id);
    return row;
}

} // namespace

DeviceDialog::DeviceDialog(QWidget *window)
    : ModalDialog(window, QSize(300, 500))
    , _transport(BluetoothLECommunicator::instance())
{
    addTitle("设备");
    _password = makePasswordField("请输入密码", panel());
    _password->setVisible(false);
    content()->addWidget(_password);
    _list = new QListWidget(panel());
    _list->setStyleSheet("QListWidget { background: transparent; border: none; }"
                         " QListWidget::item { border-bottom: 1px solid #555; }");
    content()->addWidget(_list, 1);
    connect(_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pick(_list->row(item)); });
    connect(_password, &QLineEdit::textChanged, this, &DeviceDialog::_handlePasswordText);

    // The scan and bus callbacks are not Qt connections that end with the dialog, so they hold a
    // guarded pointer that turns null once it is destroyed.
    QPointer<DeviceDialog> self(this);
    _transport.startScan([self](const bluetoothle::ScanResult &result) {
        if (self)
            self->_handleScanResult(result);
    });
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicAuthenticate, [self](int value) {
        if (self)
            self->_handleAuthenticate(value);
    });
    // A parameter image on its way means the amplifier accepted the login,
    // also when its confirmation was lost: the initialisation dialog takes
    // over.
    auto *loadWatch = new NotifierWatch(this, [this] {
        // Without a pick the arrival of an image does not close the dialog.
        if (_pendingIndex != -1 && DataCenter::instance().connected && Device::imageArriving())
            done(1);
    });
    loadWatch->watch(Device::instance(),
                     [] { return std::string(Device::imageArriving() ? "1" : "0"); });
}

DeviceDialog::~DeviceDialog() = default;

// Ends what the constructor and pick() started. The timer exists only after a first pick, hence
// the null test.
void DeviceDialog::closing()
{
    if (_connectTimer != nullptr)
        _connectTimer->stop();
    _transport.stopScan();
    _transport.stopListen();
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicAuthenticate);
}

// Devices are told apart by id. New ones go to the end, so the row numbers of those already listed
// stay the same, and a report without a name never erases a known one.
void DeviceDialog::_handleScanResult(const bluetoothle::ScanResult &result)
{
    auto known = std::find_if(_results.begin(), _results.end(), [&result](const auto &entry) {
        return entry.deviceId == result.deviceId;
    });
    if (known == _results.end()) {
        _results.push_back(result);
        _redrawList();
        return;
    }
    // A later report with a name names the device from the next redraw on.
    if (!result.name.empty())
        known->name = result.name;
}

void DeviceDialog::_redrawList()
{
    _list->clear();
    for (const auto &result : _results) {
        auto *item = new QListWidgetItem(_list);
        auto *row = deviceRow(result);
        // An item does not take its height from the widget placed on it, so the size is passed on
        // explicitly.
        item->setSizeHint(row->sizeHint());
        _list->setItemWidget(item, row);
    }
    _list->setEnabled(_pendingIndex == -1);
}

void DeviceDialog::pick(int index)
{
    if (_pendingIndex != -1 || index < 0 || index >= static_cast<int>(_results.size()))
        return;
    _pendingIndex = index;
    _redrawList();
    _transport.stopScan();
    _transport.connect(_results[static_cast<std::size_t>(index)].deviceId);
    // The timer is made once and restarted by later picks; connecting its signal on every pick
    // would run the handler several times.
    if (_connectTimer == nullptr) {
        _connectTimer = new QTimer(this);
        _connectTimer->setSingleShot(true);
        connect(_connectTimer, &QTimer::timeout, this, [this] {
            // Running out only unlocks the list for another pick; the scan stays stopped.
            _pendingIndex = -1;
            _redrawList();
        });
    }
    _connectTimer->start(connectLock);
}

// A wrong password drops the connection but leaves _pendingIndex set, so the list stays locked
// until the timer ends. Values other than these three are ignored.
void DeviceDialog::_handleAuthenticate(int value)
{
    switch (value) {
    case -1:
        showToast("密码错误，请重新输入！");
        _transport.disconnect();
        break;
    case 0:
        _setPasswordNeeded(true);
        break;
    case 1:
        done(1);
        break;
    default:
        break;
    }
}

// There is no confirm button: the sixth character sends the password. It travels as a number, so
// "012345" is sent as 12345. Six characters that do not form a number stay in the field.
void DeviceDialog::_handlePasswordText(const QString &text)
{
    if (text.size() != 6)
        return;
    bool ok = false;
    const uint password = text.toUInt(&ok);
    if (!ok)
        return;
    AuthenticateMessage(password).send();
    _setPasswordNeeded(false);
}

void DeviceDialog::_setPasswordNeeded(bool needed)
{
    if (!needed) {
        // Clearing would otherwise emit textChanged and enter _handlePasswordText again, from
        // which this call comes.
        const QSignalBlocker quiet(_password);
        _password->clear();
    }
    _password->setVisible(needed);
    if (needed)
        _password->setFocus();
}

} // namespace quorin

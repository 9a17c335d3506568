/*
 * Takes the user from a scan to a logged-in amplifier. Scan results fill _results, whose order the
 * rows share; a tap calls pick(), which locks the list, stops the scan and connects. From there
 * login answers on the broadcast topic and link changes reported to _followLink() drive the
 * dialog, and either can end it through _accept(). _pendingIndex holds the lock on the rows, while
 * _attempting, _linkUp and _wrongPassword decide what a lost link or the end of the lock says.
 */
#include "quorin/ui/shared/device_dialog.h"

#include "broadcast_receiver/broadcast_receiver.h"
#include "quorin/core/models/device.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/protocol/message/authenticate_message.h"
#include "quorin/ui/shared/notifier_watch.h"
#include "quorin/ui/shared/style.h"
#include "quorin/ui/shared/toast.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace quorin {
namespace {

namespace bus = broadcast_receiver;

// Builds one row, with "--" for a device without a name. It has no parent yet; setItemWidget() in
// _redrawList() hands it to the list.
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
    _title = addTitle(tr("设备"));
    _status = new QLabel(panel());
    _status->setObjectName("deviceStatus");
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    _status->setStyleSheet("color: white; font-size: 13px;");
    content()->addWidget(_status);
    _setStatus(QT_TR_NOOP("正在搜索放大器…"));
    _password = makePasswordField(tr("请输入密码"), panel());
    _password->setVisible(false);
    content()->addWidget(_password);
    _list = new QListWidget(panel());
    _list->setStyleSheet("QListWidget { background: transparent; border: none; }"
                         " QListWidget::item { border-bottom: 1px solid #555; }");
    content()->addWidget(_list, 1);
    connect(_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { pick(_list->row(item)); });
    connect(_password, &QLineEdit::textChanged, this, &DeviceDialog::_handlePasswordText);

    // The callbacks hold a QPointer, which turns null once the dialog is deleted, so a late scan
    // result or login answer does nothing. The list and the status line exist before the scan
    // starts because _handleScanResult() uses both.
    QPointer<DeviceDialog> self(this);
    _transport.startScan([self](const bluetoothle::ScanResult &result) {
        if (self)
            self->_handleScanResult(result);
    });
    bus::BroadcastReceiver::instance().subscribe<int>(bus::topicAuthenticate, [self](int value) {
        if (self)
            self->_handleAuthenticate(value);
    });
    auto *linkWatch = new NotifierWatch(this, [this] { _followLink(); });
    // Joins the values _followLink() depends on into one text, such as "1/0/3". The link ends are
    // in it because a link that came and went could leave the first two as they were.
    linkWatch->watch(Device::instance(), [] {
        return std::to_string(DataCenter::instance().connected) + "/" +
               std::to_string(Device::imageArriving()) + "/" + std::to_string(Device::linkEnds());
    });

    _notFoundTimer = new QTimer(this);
    _notFoundTimer->setSingleShot(true);
    // The scan goes on after this text, so a device found later still replaces it.
    connect(_notFoundTimer, &QTimer::timeout, this, [this] {
        if (_results.empty())
            _setStatus(QT_TR_NOOP("未找到放大器，请确认放大器已通电并在附近"));
    });
    _notFoundTimer->start(notFoundAfter);
    _secondsLeft = new QTimer(this);
    _secondsLeft->setInterval(250);
    connect(_secondsLeft, &QTimer::timeout, this, &DeviceDialog::_showSecondsLeft);
}

QString DeviceDialog::statusText() const
{
    return _status->text();
}

// Keeps the untranslated source and its argument for changeEvent() to show again in a new
// language. Only the pointer is stored, so `source` must be a literal or live as long. A null
// argument, unlike an empty one, leaves %1 alone.
void DeviceDialog::_setStatus(const char *source, const QString &argument)
{
    _statusSource = source;
    _statusArgument = argument;
    const QString text = tr(source);
    _status->setText(argument.isNull() ? text : text.arg(argument));
}

void DeviceDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        _title->setText(tr("设备"));
        _password->setPlaceholderText(tr("请输入密码"));
        _setStatus(_statusSource, _statusArgument);
    }
    ModalDialog::changeEvent(event);
}

void DeviceDialog::_followLink()
{
    if (!_attempting || isClosing())
        return;
    const auto &store = DataCenter::instance();
    // A parameter image on its way means the amplifier accepted the login,
    // also when its confirmation was lost: the initialisation dialog takes
    // over.
    if (store.connected && Device::imageArriving()) {
        _accept();
        return;
    }
    if (store.connected && !_linkUp) {
        _linkUp = true;
        _setStatus(QT_TR_NOOP("已连接，正在验证…"));
        return;
    }
    // A link still down after the pick is no failure yet; only a linkEnds() that differs from the
    // value noted in pick() shows that the attempt is over.
    if (store.connected || Device::linkEnds() == _linkEndsAtPick)
        return;
    _linkUp = false;
    _attempting = false;
    // After a wrong password the rows stay locked, with the seconds shown.
    if (_wrongPassword)
        return;
    // The attempt failed (no link, or the link went before the login): say
    // so, and let the user try again at once.
    _setPasswordNeeded(false);
    _connectTimer->stop();
    _pendingIndex = -1;
    _redrawList();
    _setStatus(QT_TR_NOOP("连接失败，请重试"));
}

// Frees the rows 10 s after the pick, unless a failure stopped the timer earlier. With the link up
// and no wrong password the status stays, as the password may still be being typed.
void DeviceDialog::_connectLockEnded()
{
    _pendingIndex = -1;
    _redrawList();
    _secondsLeft->stop();
    if (_wrongPassword)
        _setStatus(QT_TR_NOOP("请点选要连接的放大器"));
    else if (!_linkUp)
        _setStatus(QT_TR_NOOP("放大器没有应答，请重试"));
}

void DeviceDialog::_showSecondsLeft()
{
    if (!_connectTimer->isActive()) {
        _secondsLeft->stop();
        return;
    }
    // Rounds up, so that 0 is not shown while time is left: 5001 ms gives 6, 5000 ms gives 5 and 1
    // ms gives 1.
    const int seconds = (_connectTimer->remainingTime() + 999) / 1000;
    _setStatus(QT_TR_NOOP("密码错误，%1秒后可重新连接"), QString::number(seconds));
}

DeviceDialog::~DeviceDialog() = default;

void DeviceDialog::closing()
{
    if (_connectTimer != nullptr)
        _connectTimer->stop();
    _notFoundTimer->stop();
    _secondsLeft->stop();
    _transport.stopScan();
    _transport.stopListen();
    bus::BroadcastReceiver::instance().unsubscribe(bus::topicAuthenticate);
}

void DeviceDialog::_handleScanResult(const bluetoothle::ScanResult &result)
{
    auto known = std::find_if(_results.begin(), _results.end(), [&result](const auto &entry) {
        return entry.deviceId == result.deviceId;
    });
    if (known == _results.end()) {
        _results.push_back(result);
        _redrawList();
        if (_pendingIndex == -1)
            _setStatus(QT_TR_NOOP("请点选要连接的放大器"));
        return;
    }
    // A later report with a name names the device from the next redraw on.
    if (!result.name.empty())
        known->name = result.name;
}

// Rebuilds the rows in the order of _results, because pick() takes the row number as an index into
// it. The list is disabled while a pick is pending.
void DeviceDialog::_redrawList()
{
    _list->clear();
    for (const auto &result : _results) {
        auto *item = new QListWidgetItem(_list);
        auto *row = deviceRow(result);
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
    _attempting = true;
    _linkUp = false;
    _wrongPassword = false;
    // Noted before connect(), so that a link end from here on counts as the failure of this
    // attempt.
    _linkEndsAtPick = Device::linkEnds();
    _secondsLeft->stop();
    const auto &picked = _results[static_cast<std::size_t>(index)];
    _setStatus(QT_TR_NOOP("正在连接 %1…"),
               QString::fromStdString(picked.name.empty() ? picked.deviceId : picked.name));
    _transport.stopScan();
    _transport.connect(picked.deviceId);
    if (_connectTimer == nullptr) {
        _connectTimer = new QTimer(this);
        _connectTimer->setSingleShot(true);
        // A coarse timer may end up to 5 % late, which the countdown would show.
        _connectTimer->setTimerType(Qt::PreciseTimer);
        connect(_connectTimer, &QTimer::timeout, this, &DeviceDialog::_connectLockEnded);
    }
    _connectTimer->start(connectLock);
}

void DeviceDialog::_handleAuthenticate(int value)
{
    switch (value) {
    case -1:
        showToast(tr("密码错误，请重新输入！"));
        // Set before disconnect(), because _followLink() must find it when the link ends: it then
        // leaves the lock and the countdown running. The lock counts from the pick, so a refusal
        // after 4 s leaves about 6.
        _wrongPassword = true;
        if (_connectTimer != nullptr && _connectTimer->isActive()) {
            _showSecondsLeft();
            _secondsLeft->start();
        } else {
            _setStatus(QT_TR_NOOP("请点选要连接的放大器"));
        }
        _transport.disconnect();
        break;
    case 0:
        _setStatus(QT_TR_NOOP("请输入放大器的连接密码"));
        _setPasswordNeeded(true);
        break;
    case 1:
        _accept();
        break;
    default:
        break;
    }
}

void DeviceDialog::_accept()
{
    // An answer of 1 and the parameter image can both lead here; once the dialog is closing, the
    // later one is ignored.
    if (isClosing())
        return;
    if (_loggedIn)
        _loggedIn(_sentPassword);
    done(1);
}

void DeviceDialog::_handlePasswordText(const QString &text)
{
    // The sixth character sends the password, without a button. Leading zeros drop out of the
    // number: "000123" is passed on as 123.
    if (text.size() != 6)
        return;
    bool ok = false;
    const uint password = text.toUInt(&ok);
    if (!ok)
        return;
    _sentPassword = password;
    AuthenticateMessage(password).send();
    _setStatus(QT_TR_NOOP("正在验证密码…"));
    _setPasswordNeeded(false);
}

void DeviceDialog::_setPasswordNeeded(bool needed)
{
    if (!needed) {
        // Keeps clear() from calling _handlePasswordText().
        const QSignalBlocker quiet(_password);
        _password->clear();
    }
    _password->setVisible(needed);
    if (needed)
        _password->setFocus();
}

} // namespace quorin

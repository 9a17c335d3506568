#pragma once

#include "bluetoothle/bluetoothle.h"
#include "quorin/ui/shared/modal_dialog.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

namespace quorin {

class BluetoothLECommunicator;

// Scans for amplifiers, connects to the one picked, asks for the connection
// password when the amplifier wants one, and closes with 1 once the
// amplifier accepted the login. A line under the title says what is going
// on: searching, nothing found, connecting, a failed attempt, and after a
// wrong password the seconds until the rows take taps again.
class DeviceDialog : public ModalDialog {
    Q_OBJECT

public:
    static constexpr int connectLock = 10000;   // ms a pick locks the list
    static constexpr int notFoundAfter = 10000; // ms of scanning before "未找到放大器"

    explicit DeviceDialog(QWidget *window);
    ~DeviceDialog() override;

    int pendingIndex() const { return _pendingIndex; }
    QListWidget *list() const { return _list; }
    QLineEdit *passwordField() const { return _password; }
    QString statusText() const;

    // Taps row `index` (ignored while a connection attempt is pending).
    void pick(int index);

    // Runs when the amplifier accepts the login, with the password typed for it (none when
    // it asked for none), so that the amplifier can be asked again for its parameters on
    // the same link. The password is only kept in memory.
    void onLoggedIn(std::function<void(std::optional<std::uint32_t> password)> handler)
    {
        _loggedIn = std::move(handler);
    }

protected:
    void changeEvent(QEvent *event) override;
    void closing() override;

private:
    void _handleScanResult(const bluetoothle::ScanResult &result);
    void _handleAuthenticate(int value);
    // The amplifier accepted the login (or is sending its parameters, which proves it).
    void _accept();
    void _handlePasswordText(const QString &text);
    void _redrawList();
    void _setPasswordNeeded(bool needed);
    // Shows the status `source` (a source text of this class, marked QT_TR_NOOP) in the
    // language the program speaks, with `argument` for its %1; it is shown anew after a
    // change of language.
    void _setStatus(const char *source, const QString &argument = QString());
    // Follows the link of the attempt under way: up, lost, or carrying the
    // parameter image (which proves the login).
    void _followLink();
    void _connectLockEnded();
    void _showSecondsLeft();

    BluetoothLECommunicator &_transport;
    std::vector<bluetoothle::ScanResult> _results;
    int _pendingIndex = -1;
    QTimer *_connectTimer = nullptr;
    QTimer *_notFoundTimer = nullptr;
    QTimer *_secondsLeft = nullptr;
    QLabel *_title = nullptr;
    QLabel *_status = nullptr;
    const char *_statusSource = "";
    QString _statusArgument;
    QListWidget *_list = nullptr;
    QLineEdit *_password = nullptr;
    // From a pick until that attempt failed: its link is followed.
    bool _attempting = false;
    bool _linkUp = false;
    bool _wrongPassword = false;
    std::uint64_t _linkEndsAtPick = 0;
    std::optional<std::uint32_t> _sentPassword;
    std::function<void(std::optional<std::uint32_t>)> _loggedIn;
};

} // namespace quorin

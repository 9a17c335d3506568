#pragma once

#include "bluetoothle/bluetoothle.h"
#include "quorin/ui/modal_dialog.h"

#include <vector>

class QLineEdit;
class QListWidget;
class QTimer;

namespace quorin {

class BluetoothLECommunicator;

// Scans for amplifiers, connects to the one picked, asks for the connection
// password when the amplifier wants one, and closes with 1 once the
// amplifier accepted the login.
class DeviceDialog : public ModalDialog {
    Q_OBJECT

public:
    static constexpr int connectLock = 10000; // ms a pick locks the list

    explicit DeviceDialog(QWidget *window);
    ~DeviceDialog() override;

    int pendingIndex() const { return _pendingIndex; }
    QListWidget *list() const { return _list; }
    QLineEdit *passwordField() const { return _password; }

    // Taps row `index` (ignored while a connection attempt is pending).
    void pick(int index);

protected:
    void closing() override;

private:
    void _handleScanResult(const bluetoothle::ScanResult &result);
    void _handleAuthenticate(int value);
    void _handlePasswordText(const QString &text);
    void _redrawList();
    void _setPasswordNeeded(bool needed);

    BluetoothLECommunicator &_transport;
    std::vector<bluetoothle::ScanResult> _results;
    int _pendingIndex = -1;
    QTimer *_connectTimer = nullptr;
    QListWidget *_list = nullptr;
    QLineEdit *_password = nullptr;
};

} // namespace quorin

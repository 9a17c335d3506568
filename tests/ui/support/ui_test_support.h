#pragma once

// What the UI suites share: the program's shell connected to a simulated amplifier through the
// real plugin channels, and finding and tapping widgets the way a user does.

#include "engine/engine.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/bluetoothle_plugin.h"
#include "plugins/bluetoothle_plugin/simulated/simulated_backend.h"
#include "quorin/ui/app/main.h"
#include "quorin/ui/equalizer/graph/equalizer_curve.h"
#include "quorin/ui/shared/device_dialog.h"
#include "quorin/ui/shared/modal_dialog.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace ui_test {

// Writes `text` to the file `name` in `folder`; its path, or an empty one when it could not be
// written.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &text);

// The text of the first label of the frontmost open dialog of `window`; empty without one.
QString topDialogText(QWidget *window);

// The visible widget under `root` whose accessible name is `name`; nullptr when there is none.
QWidget *findText(QWidget *root, const QString &name);

// The gain in dB the equalizer curve draws at the grid point nearest to `frequency`.
double curveGainAt(double frequency);

// Where `curve` draws the marker of `band` now (it is repainted first); nullopt when it
// draws none.
std::optional<QPoint> markerOf(quorin::EqualizerCurve *curve, int band);

// Whether `widget` is a command button that takes taps (it ignores them without an action).
bool hasAction(QWidget *widget);
// Whether the header's connect button shows Bluetooth as there (no tooltip
// naming what keeps it from working).
bool bluetoothShownAvailable(QWidget *root);

// Empties the settings of the test program (see isolated_settings.cpp), as on a machine where
// Norvane never ran.
void freshSettings();

// Waits up to `timeout` ms for a visible, enabled widget named `name` under `root` that takes
// taps (views rebuild in the next turn of the event loop), then clicks its centre once; false
// when none shows up.
bool clickText(QWidget *root, const QString &name, int timeout);

// The open dialog of type `Dialog` over `window`; nullptr when there is none.
template<typename Dialog>
Dialog *openDialog(QWidget *window)
{
    for (auto *dialog : quorin::ModalDialog::openDialogs(window)) {
        if (auto *typed = qobject_cast<Dialog *>(dialog))
            return typed;
    }
    return nullptr;
}

// Records every dialog of type `Dialog` that shows while it exists, the moment it shows: a
// dialog that opens and closes again between two polls of a wait is still seen, however fast
// the build.
template<typename Dialog>
class ShownDialogs : public QObject {
public:
    ShownDialogs() { qApp->installEventFilter(this); }

    // Runs for each dialog as it shows (e.g. to watch its progress bar).
    std::function<void(Dialog *)> onShown;
    // Every dialog seen so far, in order; an entry turns null when its dialog is deleted.
    const QList<QPointer<Dialog>> &dialogs() const { return _dialogs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<Dialog *>(watched)) {
                _dialogs << dialog;
                if (onShown)
                    onShown(dialog);
            }
        }
        return false;
    }

private:
    QList<QPointer<Dialog>> _dialogs;
};

// The program's main window in a 1280 x 720 window against a simulated amplifier, reached
// through the real plugin channels. Every wait ends as soon as its condition holds, or after
// `timeout` ms. Log lines are dropped unless NORVANE_TEST_LOG is set.
class Session {
public:
    explicit Session(int timeout);
    ~Session();

    // A fresh store and program against a new amplifier configured by `options` (the simulated
    // amplifier's option string); what an earlier start built goes first.
    void start(const QString &options = {});
    // Starts the program again with the settings the last run left, as a user who quits and
    // starts it again (start() begins from none).
    void restart(const QString &options = {});

    // Taps the connection button and picks the one amplifier listed; nullptr when the button,
    // the dialog or the amplifier did not show up.
    quorin::DeviceDialog *pickAmplifier();

    // Picks the amplifier, which asks no password, and waits until the program loaded its
    // image (up to `loadTimeout` ms) and closed its dialogs.
    void connect(int loadTimeout);
    void connect() { connect(_timeout); }

    // Leaves the process-wide transport without a link.
    void disconnect();

    // Closes the program's window and lets log lines through again.
    void close();

    quorin::QuorinApp *app() const { return _app.get(); }
    QWidget *window() const { return _window.get(); }
    simulated::Amplifier &amplifier() const { return _backend->amplifier(); }

private:
    int _timeout;
    engine::QtEventLoop _loop;
    engine::Engine _engine{_loop};
    simulated::SimulatedBackend *_backend = nullptr;
    std::unique_ptr<bluetoothle_plugin::BluetoothlePlugin> _plugin;
    std::unique_ptr<QWidget> _window;
    std::unique_ptr<quorin::QuorinApp> _app;
};

} // namespace ui_test

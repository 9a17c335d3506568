/*
 * Puts the program's real widgets in front of a simulated amplifier and works them as a user
 * would. Session::restart() tears down the previous app, window and plugin, resets the
 * process-wide store, selection, solo and history, then builds backend, plugin, window and app in
 * that order; start() does the same after emptying the settings. Until one of them has run there
 * is no app or backend to use. The free functions find, read and tap widgets by accessible name,
 * and the waits poll the widgets or the DataCenter singleton while events run.
 */
#include "tests/ui/support/ui_test_support.h"

#include "engine/log.h"
#include "quorin/core/dsp/equalizer_response.h"
#include "quorin/core/editing/history.h"
#include "quorin/core/models/solo.h"
#include "quorin/core/protocol/bluetooth_le_communicator.h"
#include "quorin/core/store/data_center.h"
#include "quorin/ui/controls/click_button.h"
#include "quorin/ui/shared/language.h"
#include "quorin/ui/shared/user_settings.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <cmath>

#include <variant>

namespace ui_test {

QString topDialogText(QWidget *window)
{
    const auto dialogs = quorin::ModalDialog::openDialogs(window);
    if (dialogs.isEmpty())
        return {};
    // The first label is the first in the tree of child objects, not the topmost on screen, so a
    // label created ahead of a dialog's text changes what this returns.
    const auto labels = dialogs.first()->findChildren<QLabel *>();
    return labels.isEmpty() ? QString() : labels.first()->text();
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // Comparing the byte count turns a short write into the empty path as well.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    return path;
}

double curveGainAt(double frequency)
{
    const auto &pairs = quorin::EqualizerResponse::instance().freqGainPairs;
    // On a tie the earlier pair wins: with grid points at 90 and 110, asking for 100 gives the
    // gain at 90. The curve must already hold at least one pair.
    const auto nearest = std::min_element(pairs.begin(), pairs.end(), [&](auto &a, auto &b) {
        return std::abs(a.first - frequency) < std::abs(b.first - frequency);
    });
    return nearest->second;
}

std::optional<QPoint> markerOf(quorin::EqualizerCurve *curve, int band)
{
    curve->repaint();
    const auto &points = curve->controlPoints();
    const auto point =
        std::find_if(points.begin(), points.end(),
                     [band](const quorin::ControlPoint &p) { return p.band == band; });
    if (point == points.end())
        return std::nullopt;
    // Rounds to the nearest pixel, halves away from zero: 10.5 becomes 11, where a plain cast
    // would give 10.
    return QPoint(static_cast<int>(std::lround(point->x)), static_cast<int>(std::lround(point->y)));
}

QWidget *findText(QWidget *root, const QString &name)
{
    for (auto *widget : root->findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->accessibleName() == name)
            return widget;
    }
    return nullptr;
}

bool hasAction(QWidget *widget)
{
    const auto *button = dynamic_cast<quorin::ClickButton *>(widget);
    return button != nullptr && button->hasAction();
}

bool bluetoothShownAvailable(QWidget *root)
{
    const auto *button = root->findChild<QWidget *>("connectButton");
    return button != nullptr && button->toolTip().isEmpty();
}

void freshSettings()
{
    QSettings().clear();
}

bool clickText(QWidget *root, const QString &name, int timeout)
{
    QWidget *widget = nullptr;
    const auto clickable = [&] {
        // Looked up again on each poll, because a rebuilt view replaces its widgets; the click
        // below uses the widget of the poll that succeeded.
        widget = findText(root, name);
        if (widget == nullptr || !widget->isEnabled())
            return false;
        return dynamic_cast<quorin::ClickButton *>(widget) == nullptr || hasAction(widget);
    };
    if (!QTest::qWaitFor(clickable, timeout))
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    return true;
}

Session::Session(int timeout)
    : _timeout(timeout)
{
    // A variable that is set but empty counts as not set, so the log lines are dropped then too.
    if (qEnvironmentVariableIsEmpty("NORVANE_TEST_LOG"))
        engine::setLogSink([](std::string_view) {});
}

Session::~Session()
{
    close();
}

void Session::start(const QString &options)
{
    freshSettings(); // a fresh program has no settings of an earlier test
    restart(options);
}

void Session::restart(const QString &options)
{
    // The app goes before the window it was built on. The plugin owns the backend, so `_backend`
    // would dangle after the plugin's reset and is cleared with it.
    _app.reset();
    _window.reset();
    _plugin.reset();
    _backend = nullptr;
    // Assigned in place, so a reference to the singleton taken by a test stays valid across a
    // restart.
    quorin::DataCenter::instance() = quorin::DataCenter();
    quorin::Selection::instance().reset();
    quorin::Solo::forget();   // a fresh program has no output soloed
    quorin::History::clear(); // a fresh program has no history
    auto parsed = simulated::AmplifierOptions::parse(options.toStdString());
    QVERIFY(std::holds_alternative<simulated::AmplifierOptions>(parsed));
    auto backend = std::make_unique<simulated::SimulatedBackend>(
        _loop, std::get<simulated::AmplifierOptions>(std::move(parsed)));
    // Taken before the move below hands the backend to the plugin.
    _backend = backend.get();
    _plugin = std::make_unique<bluetoothle_plugin::BluetoothlePlugin>(
        _engine.registrarForPlugin("BluetoothlePlugin"), std::move(backend));
    // As the module does at start, except that a first run speaks Chinese whatever the test
    // machine's language (the tests find widgets by their Chinese texts).
    quorin::language::use(
        quorin::language::fromCode(quorin::settings::value(QStringLiteral("language")).toString())
            .value_or(quorin::language::Language::Chinese));
    _window = std::make_unique<QWidget>();
    _window->resize(1280, 720);
    _app = std::make_unique<quorin::QuorinApp>(_window.get());
    _app->resize(1280, 720);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
}

quorin::DeviceDialog *Session::pickAmplifier()
{
    // Before the plugin has said that Bluetooth is there, a tap asks it first.
    if (!clickText(_app.get(), "连接", _timeout))
        return nullptr;
    quorin::DeviceDialog *dialog = nullptr;
    const bool listed = QTest::qWaitFor(
        [&] {
            dialog = openDialog<quorin::DeviceDialog>(_app.get());
            return dialog != nullptr && dialog->list()->count() == 1;
        },
        _timeout);
    if (!listed)
        return nullptr;
    // An item view takes its mouse events on the viewport, and visualItemRect() is in viewport
    // coordinates.
    QTest::mouseClick(dialog->list()->viewport(), Qt::LeftButton, {},
                      dialog->list()->visualItemRect(dialog->list()->item(0)).center());
    return dialog;
}

void Session::connect(int loadTimeout)
{
    QVERIFY(pickAmplifier() != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(quorin::DataCenter::instance().inited, loadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(quorin::ModalDialog::openDialogs(_app.get()).isEmpty(), _timeout);
}

void Session::disconnect()
{
    if (quorin::DataCenter::instance().connected) {
        quorin::BluetoothLECommunicator::instance().disconnect();
        QTRY_VERIFY_WITH_TIMEOUT(!quorin::DataCenter::instance().connected, _timeout);
        // The views follow in the next turn, before anything a user could do next.
        QCoreApplication::processEvents();
    }
}

void Session::close()
{
    // The plugin and its backend stay, so amplifier() can still be read after this; app() and
    // window() are null.
    _app.reset();
    _window.reset();
    engine::setLogSink({});
}

} // namespace ui_test

#include "host/program.h"

#include "engine/engine.h"
#include "engine/qt/qt_event_loop.h"
#include "host/application_module.h"
#include "host/settings_files.h"
#include "plugins/bluetoothle_plugin/backend_factory.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QSize>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace host {
namespace {

// In logical pixels: Qt scales them for the monitor the window opens on
// (150 %: at (15, 15), 1920 x 1080 device pixels).
constexpr QPoint windowOrigin(10, 10);
constexpr QSize windowSize(1280, 720);

// The simulated amplifier as the program shows it: unless the options say
// otherwise, its indications come as far apart as over a real link, so that
// its parameter image takes a few seconds to load, as a real amplifier's
// does.
simulated::AmplifierOptions simulatedAmplifier()
{
    simulated::AmplifierOptions options;
    options.indicationIntervalMilliseconds = simulatedIndicationInterval;
    return options;
}

// Where the window's place and size are kept between runs.
const QString geometryKey = QStringLiteral("window/geometry");

// The window where the last run left it, moved onto a screen there is now when that place is
// on none (a monitor unplugged, a smaller display): Qt keeps a restored window within the
// screen it was on, and one whose screen is gone goes back to the first run's place.
void restoreWindow(QMainWindow &window)
{
    const QByteArray kept = QSettings().value(geometryKey).toByteArray();
    if (kept.isEmpty() || !window.restoreGeometry(kept))
        return;
    const QRect frame = window.frameGeometry();
    for (const QScreen *screen : QGuiApplication::screens()) {
        // The title bar's middle must be reachable to move the window.
        if (screen->availableGeometry().contains(QPoint(frame.center().x(), frame.top() + 10)))
            return;
    }
    window.move(windowOrigin);
    window.resize(windowSize);
}

} // namespace

int runProgram(int &argc, char **argv, const HostArguments &arguments, const ProgramSetup &setup)
{
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Norvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/norvane/norvane.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.norvane.Norvane"));
    QString refusedSettings;
    const auto settingsAside = keepAwayFromIrregularSettings(refusedSettings);
    if (settingsAside) {
        std::cerr << "Norvane: the settings file " << refusedSettings.toStdString()
                  << " is not a regular file; starting with the default settings and leaving "
                     "it alone\n";
    }

    // What Qt left of the command line after taking its own options.
    std::vector<std::string> left;
    for (const QString &argument : QCoreApplication::arguments().mid(1))
        left.push_back(argument.toStdString());
    if (const auto unknown = firstUnknownOption(left)) {
        std::cerr << "Norvane: unknown option '" << *unknown << "'\n"
                  << usageLine() << "Try 'Norvane --help' for the options.\n";
        return exitUsage;
    }

    if (const auto error = languageError(arguments)) {
        std::cerr << "Norvane: " << *error << "\nTry 'Norvane --help'.\n";
        return exitUsage;
    }
    // The module reads the language first among its arguments.
    std::vector<std::string> moduleArguments = arguments.moduleArguments;
    if (arguments.language)
        moduleArguments.insert(moduleArguments.begin(), "--language=" + *arguments.language);

    engine::QtEventLoop loop;
    engine::Engine engine(loop);
    auto backend =
        bluetoothle_plugin::createBackend(loop, arguments.simulateOptions, simulatedAmplifier());
    if (const auto *error = std::get_if<std::string>(&backend)) {
        std::cerr << "Norvane: " << *error << "\nTry 'Norvane --help'.\n";
        return exitUsage;
    }
    const auto plugin = bluetoothle_plugin::BluetoothlePluginRegisterWithRegistrar(
        engine, std::get<std::unique_ptr<bluetoothle_plugin::Backend>>(std::move(backend)));

    ApplicationModule module(setup.modulePath.isEmpty()
                                 ? applicationModulePath(QCoreApplication::applicationDirPath())
                                 : setup.modulePath);
    if (!module.load()) {
        std::cerr << "Norvane: " << module.errorString().toStdString() << '\n';
        return exitModuleFailure;
    }

    // Declared after the engine and the plugin, so the module's view goes
    // first and its channels never outlive them.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Norvane"));
    QWidget *view = module.createView(engine, moduleArguments, &window);
    if (view == nullptr) {
        std::cerr << "Norvane: " << module.errorString().toStdString() << '\n';
        return exitModuleFailure;
    }
    window.setCentralWidget(view);
    view->setFocus();
    // The frame's top-left corner at the origin, as Windows places a window;
    // the size is the content's.
    window.move(windowOrigin);
    window.resize(windowSize);
    restoreWindow(window);
    window.show();
    if (setup.started)
        QTimer::singleShot(0, &window, [&window, &setup] { setup.started(window); });
    // Closing the last window ends the event loop with 0.
    const int status = QApplication::exec();
    QSettings().setValue(geometryKey, window.saveGeometry());
    return status;
}

} // namespace host

// Norvane: the host program. Prepares the process, starts the engine with
// the Bluetooth LE plugin, opens the top-level window and embeds the view of
// the application module (data/app.so beside the executable), then runs the
// Qt event loop until the window is closed.
//
// Exit codes: 0 the window was closed, 1 the application module could not be
// loaded or could not create its view, 2 invalid --simulate options.

#include "engine/engine.h"
#include "engine/qt/qt_event_loop.h"
#include "host/application_module.h"
#include "host/command_line.h"
#include "plugins/bluetoothle_plugin/backend_factory.h"

#ifdef _WIN32
#include "host/windows_process.h"
#endif

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPoint>
#include <QSize>

#include <iostream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

constexpr int exitModuleFailure = 1;
constexpr int exitUsage = 2;

// In logical pixels: Qt scales them for the monitor the window opens on
// (150 %: at (15, 15), 1920 x 1080 device pixels).
constexpr QPoint windowOrigin(10, 10);
constexpr QSize windowSize(1280, 720);

std::vector<std::string> commandLine([[maybe_unused]] int argc, [[maybe_unused]] char **argv)
{
#ifdef _WIN32
    // argv holds the arguments in the ANSI code page; the UTF-16 command line
    // keeps every character.
    return host::processArguments();
#else
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
#endif
}

} // namespace

int main(int argc, char **argv)
{
#ifdef _WIN32
    host::prepareConsole();
    const host::ComApartment apartment;
#endif
    // Taken before QApplication removes its own options from argv, so that
    // the module sees the same arguments as on Windows, where they come from
    // the process's command line.
    const host::HostArguments arguments = host::splitHostArguments(commandLine(argc, argv));
    if (arguments.help) {
        std::cout << host::usageText();
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/norvane/norvane.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("norvane"));

    engine::QtEventLoop loop;
    engine::Engine engine(loop);
    auto backend = bluetoothle_plugin::createBackend(loop, arguments.simulateOptions);
    if (const auto *error = std::get_if<std::string>(&backend)) {
        std::cerr << "Norvane: " << *error << "\nTry 'Norvane --help'.\n";
        return exitUsage;
    }
    const auto plugin = bluetoothle_plugin::BluetoothlePluginRegisterWithRegistrar(
        engine, std::get<std::unique_ptr<bluetoothle_plugin::Backend>>(std::move(backend)));

    host::ApplicationModule module(
        host::applicationModulePath(QCoreApplication::applicationDirPath()));
    if (!module.load()) {
        std::cerr << "Norvane: " << module.errorString().toStdString() << '\n';
        return exitModuleFailure;
    }

    // Declared after the engine and the plugin, so the module's view goes
    // first and its channels never outlive them.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Norvane"));
    QWidget *view = module.createView(engine, arguments.moduleArguments, &window);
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
    window.show();
    // Closing the last window ends the event loop with 0.
    return QApplication::exec();
}

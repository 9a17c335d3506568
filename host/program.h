#pragma once

#include "host/command_line.h"

#include <QString>

#include <functional>

class QMainWindow;

namespace host {

// Exit codes of the program: 0 the window was closed.
inline constexpr int exitModuleFailure = 1; // the module could not be loaded or make its view
inline constexpr int exitUsage = 2;         // an unknown option, invalid --simulate options

// Milliseconds between two indications of the simulated amplifier when its
// options give no interval: about three seconds for the parameter image.
inline constexpr int simulatedIndicationInterval = 5;

// What a caller may set about the program beyond its command line.
struct ProgramSetup {
    // The application module; empty: data/app.so beside the executable.
    QString modulePath;
    // Runs in the first turn of the event loop with the open window; tests
    // drive the program from here and close the window when they are done.
    std::function<void(QMainWindow &window)> started;
};

// The program once the process is prepared: the application, the engine
// with the Bluetooth LE plugin, the application module's view in the
// top-level window, then the event loop until the window is closed. Returns
// the exit code; error messages go to standard error.
int runProgram(int &argc, char **argv, const HostArguments &arguments,
               const ProgramSetup &setup = {});

} // namespace host

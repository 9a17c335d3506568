// Norvane: the host program. Prepares the process, starts the engine with
// the Bluetooth LE plugin, opens the top-level window and embeds the view of
// the application module (data/app.so beside the executable), then runs the
// Qt event loop until the window is closed.
//
// Exit codes: 0 the window was closed, 1 the application module could not be
// loaded or could not create its view, 2 an unknown option or invalid
// --simulate options.

#include "host/command_line.h"
#include "host/program.h"

#ifdef _WIN32
#include "host/windows_process.h"
#endif

#include <iostream>
#include <string>
#include <vector>

namespace {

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

    return host::runProgram(argc, argv, arguments);
}

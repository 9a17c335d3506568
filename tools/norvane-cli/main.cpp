// norvane-cli: the amplifier and its preset files from scripts. Device
// commands talk to an amplifier (or the simulated one) over the same plugin
// channels as the program; preset commands work on files offline. Every
// failure ends with one line on standard error and an exit code: 0 success,
// 1 files differ (preset diff), 2 usage or file error, 3 link or device
// failure. The commands and their options are in the table of
// command_table.h.

#include "tools/norvane-cli/command_table.h"
#include "tools/norvane-cli/raw_arguments.h"

#include <QCoreApplication>

namespace {

// The command line as text, without the program's name. Linux hands a program
// bytes, which need not be UTF-8 (a file name can hold any byte but '/' and NUL),
// so they are decoded in a form that gives every byte back (raw_arguments.h);
// Windows hands it UTF-16, which Qt reads.
QStringList commandLine([[maybe_unused]] int argc, [[maybe_unused]] char **argv)
{
#ifdef _WIN32
    return QCoreApplication::arguments().mid(1);
#else
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(QString::fromStdU16String(norvane_cli::decodeArgument(argv[i])));
    return arguments;
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("norvane-cli");
    // argc and argv as QCoreApplication left them, its own options taken out.
    return norvane_cli::runCommandLine(commandLine(argc, argv));
}

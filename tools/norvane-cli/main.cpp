// norvane-cli: the amplifier from scripts. Device commands talk to an
// amplifier (or the simulated one) over the same plugin channels as the
// program; every failure ends with one line on standard error and an exit
// code: 0 success, 2 usage or file error, 3 link or device failure.

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/backend_factory.h"
#include "tools/norvane-cli/device_session.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using norvane_cli::exitDevice;
using norvane_cli::exitSuccess;
using norvane_cli::exitUsage;

constexpr const char *globalHelp = R"(Usage: norvane-cli [global options] COMMAND ...

Commands:
  device scan [--timeout S]   list the amplifiers in reach: id, name, rssi
  device pull FILE            read the amplifier's parameters into a preset file
  device push FILE            send a preset file to the amplifier

Global options:
  --simulate[=OPTIONS]   use the simulated amplifier instead of Bluetooth;
                         OPTIONS as key=value,key=value (password=NNNNNN,
                         bands=36|31, allowances=a:b:c:d:e:f,
                         features=mix+bass+link, model=, firmware=,
                         activation=YYYY-MM-DD, state=PATH, ...)
  --password NNNNNN      the amplifier's six-digit connection password
  --device ID            the amplifier to use (default: the first one found)
  --timeout S            give up after S seconds without progress (default 10;
                         for scan: how long to listen, default 5)
  --verbose              print the protocol's diagnostic lines
  -h, --help             show help (also after a command)

Exit codes: 0 success, 2 usage error or unreadable/invalid file,
3 link or device failure (no adapter, not found, wrong password, time-out).
)";

constexpr const char *deviceHelp = R"(Usage: norvane-cli [global options] device scan|pull|push ...

  device scan [--timeout S]   list the amplifiers in reach, one per line:
                              id, name, rssi (dBm)
  device pull FILE            connect, log in, receive the parameters and
                              write them to FILE as a preset file
  device push FILE            connect, log in, send the preset FILE slice by
                              slice, each after the previous acknowledgement

See 'norvane-cli --help' for the global options.
)";

constexpr const char *scanHelp = R"(Usage: norvane-cli [global options] device scan [--timeout S]

Lists the amplifiers in reach for S seconds (default 5), one line per
device: id, name, rssi. Exit 3 when Bluetooth is not available.
)";

constexpr const char *pullHelp = R"(Usage: norvane-cli [global options] device pull FILE

Connects to the amplifier (--device, or the first one found), logs in
(--password when it asks for one), receives its parameters with progress on
standard error and writes them to FILE as a preset file. FILE is replaced
only when everything arrived.
)";

constexpr const char *pushHelp = R"(Usage: norvane-cli [global options] device push FILE

Checks the preset FILE, connects to the amplifier (--device, or the first
one found), logs in (--password when it asks for one), sends the file's six
modes and global settings slice by slice, each after the amplifier
acknowledged the one before, with progress on standard error, and then
disconnects.
)";

int usage(const std::string &message)
{
    std::cerr << "norvane-cli: " << message << "\nTry 'norvane-cli --help'.\n";
    return exitUsage;
}

struct Arguments {
    std::optional<std::string> simulate;
    std::vector<QString> rest;
};

// --simulate takes an optional value, which QCommandLineParser cannot
// express, so it is taken out before the parser sees the arguments.
Arguments splitSimulate(const QStringList &arguments)
{
    Arguments split;
    for (const QString &argument : arguments) {
        if (argument == "--simulate")
            split.simulate = std::string();
        else if (argument.startsWith("--simulate="))
            split.simulate = argument.mid(11).toStdString();
        else
            split.rest.push_back(argument);
    }
    return split;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("norvane-cli");
    const Arguments arguments = splitSimulate(QCoreApplication::arguments());

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({"h", "help"}, "help");
    const QCommandLineOption password("password", "password", "NNNNNN");
    const QCommandLineOption device("device", "device", "ID");
    const QCommandLineOption timeout("timeout", "timeout", "S");
    const QCommandLineOption verbose("verbose", "verbose");
    parser.addOptions({help, password, device, timeout, verbose});
    if (!parser.parse(QStringList(arguments.rest.begin(), arguments.rest.end())))
        return usage(parser.errorText().toStdString());

    const QStringList words = parser.positionalArguments();
    const auto word = [&words](int index) {
        return index < words.size() ? words[index].toStdString() : std::string();
    };
    if (parser.isSet(help)) {
        if (word(0) != "device")
            std::cout << globalHelp;
        else if (word(1) == "scan")
            std::cout << scanHelp;
        else if (word(1) == "pull")
            std::cout << pullHelp;
        else if (word(1) == "push")
            std::cout << pushHelp;
        else
            std::cout << deviceHelp;
        return exitSuccess;
    }
    if (words.isEmpty())
        return usage("a command is missing");
    if (word(0) != "device")
        return usage("unknown command '" + word(0) + "'");
    const std::string command = word(1);
    if (command != "scan" && command != "pull" && command != "push")
        return usage(command.empty() ? "device: a command is missing (scan, pull, push)"
                                     : "device: unknown command '" + command + "'");
    const int expectedWords = command == "scan" ? 2 : 3;
    if (words.size() != expectedWords) {
        return usage(command == "scan" ? "device scan takes no file"
                                       : "device " + command + " needs exactly one FILE");
    }

    norvane_cli::SessionOptions options;
    if (parser.isSet(password)) {
        const QString text = parser.value(password);
        bool digits = text.size() == 6;
        for (const QChar c : text)
            digits = digits && c.isDigit() && c.unicode() < 128;
        if (!digits)
            return usage("--password must be six digits");
        options.password = text.toUInt();
    }
    if (parser.isSet(device)) {
        if (parser.value(device).isEmpty())
            return usage("--device needs an id");
        options.deviceId = parser.value(device).toStdString();
    }
    engine::Milliseconds scanDuration{5000};
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > 3600)
            return usage("--timeout must be a number of seconds between 0 and 3600");
        options.timeout = engine::Milliseconds(static_cast<long long>(seconds * 1000));
        scanDuration = options.timeout;
    }
    if (!parser.isSet(verbose))
        engine::setLogSink([](std::string_view) {});

    engine::QtEventLoop loop;
    engine::Engine engine(loop);
    auto backend = bluetoothle_plugin::createBackend(loop, arguments.simulate);
    if (auto *error = std::get_if<std::string>(&backend))
        return usage(*error);
    const auto plugin = bluetoothle_plugin::BluetoothlePluginRegisterWithRegistrar(
        engine, std::get<std::unique_ptr<bluetoothle_plugin::Backend>>(std::move(backend)));

    int exitCode = exitSuccess;
    norvane_cli::DeviceSession session(
        loop, options,
        [&exitCode](const norvane_cli::Outcome &outcome) {
            exitCode = outcome.exitCode;
            if (!outcome.message.empty())
                std::cerr << "norvane-cli: " << outcome.message << '\n';
            QCoreApplication::exit(outcome.exitCode);
        },
        [](const std::string &line) { std::cerr << line << '\n'; });

    if (command == "scan") {
        session.scan(scanDuration, [](const bluetoothle::ScanResult &result) {
            std::cout << result.deviceId << '\t' << result.name << '\t' << result.rssi << std::endl;
        });
    } else if (command == "pull") {
        session.pull(word(2));
    } else {
        session.push(word(2));
    }
    if (session.isFinished())
        return exitCode;
    QCoreApplication::exec();
    return exitCode;
}

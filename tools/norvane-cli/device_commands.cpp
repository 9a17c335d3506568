// The device commands: an amplifier (or the simulated one) over the same plugin channels as
// the program.

#include "engine/engine.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/backend_factory.h"
#include "quorin/core/store/value_ranges.h"
#include "tools/norvane-cli/command_table.h"
#include "tools/norvane-cli/device_session.h"
#include "tools/norvane-cli/exit_codes.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <variant>

namespace norvane_cli {
namespace {

// Selects the DeviceSession call that runSession makes; pull and push need a file, scan does not.
enum class Goal { scan, pull, push };

int refuse(const std::string &message)
{
    std::cerr << "norvane-cli: " << message << "\nTry 'norvane-cli --help'.\n";
    return exitUsage;
}

// The session's options from the global ones, or why they cannot be used.
std::variant<SessionOptions, std::string> sessionOptions(const Invocation &invocation)
{
    // Options not given keep the defaults of SessionOptions; the first one that is wrong ends the
    // check with its message.
    SessionOptions options;
    if (const auto password = invocation.text("password")) {
        const bool digits =
            password->size() == 6 && std::all_of(password->begin(), password->end(),
                                                 [](char c) { return c >= '0' && c <= '9'; });
        if (!digits)
            return std::string("--password must be six digits");
        // The check above leaves exactly six digits, so stoul cannot throw and the result is at
        // most 999999. Leading zeros vanish: "000123" becomes 123.
        options.password = static_cast<std::uint32_t>(std::stoul(*password));
    }
    if (const auto device = invocation.text("device")) {
        if (device->empty())
            return std::string("--device needs an id");
        options.deviceId = *device;
    }
    if (const auto timeout = invocation.text("timeout")) {
        bool ok = false;
        const double seconds = QString::fromStdString(*timeout).toDouble(&ok);
        // Timers count whole milliseconds: less than one would be no wait.
        const auto milliseconds = ok ? std::llround(seconds * 1000) : 0;
        if (!ok || !(seconds <= 3600) || milliseconds < 1)
            return std::string("--timeout must be a number of seconds from 0.001 to 3600");
        options.timeout = engine::Milliseconds(milliseconds);
    }
    return options;
}

int runSession(const Invocation &invocation, Goal goal)
{
    const auto checked = sessionOptions(invocation);
    if (const auto *why = std::get_if<std::string>(&checked))
        return refuse(*why);
    const auto &options = std::get<SessionOptions>(checked);
    // A scan listens for 5 s unless --timeout says how long.
    const auto scanDuration =
        invocation.isSet("timeout") ? options.timeout : engine::Milliseconds{5000};

    // The locals are destroyed in reverse order, so the session, declared last, goes first. Its
    // destructor still cancels timers on the loop and stops the transport, which is why the loop,
    // the engine and the plugin have to be declared before it.
    engine::QtEventLoop loop;
    engine::Engine engine(loop);
    auto backend = bluetoothle_plugin::createBackend(loop, invocation.simulate());
    if (auto *error = std::get_if<std::string>(&backend))
        return refuse(*error);
    const auto plugin = bluetoothle_plugin::BluetoothlePluginRegisterWithRegistrar(
        engine, std::get<std::unique_ptr<bluetoothle_plugin::Backend>>(std::move(backend)));

    // Lives outside the session because the callback writes it by reference and it is read after
    // the loop has ended.
    int exitCode = exitSuccess;
    DeviceSession session(
        loop, options,
        [&exitCode](const Outcome &outcome) {
            exitCode = outcome.exitCode;
            if (!outcome.message.empty())
                std::cerr << "norvane-cli: " << outcome.message << '\n';
            QCoreApplication::exit(outcome.exitCode);
        },
        [](const std::string &line) { std::cerr << line << '\n'; });

    if (goal == Goal::scan) {
        session.scan(scanDuration, [](const bluetoothle::ScanResult &result) {
            // std::endl flushes each line, so a program reading the output sees a device as soon
            // as it is found. Progress and errors go to standard error and stay out of this list.
            std::cout << result.deviceId << '\t' << result.name << '\t' << result.rssi << std::endl;
        });
    } else if (goal == Goal::pull) {
        // Index 0 exists, since the table demands one FILE and runCommandLine checked the count
        // before the handler ran.
        session.pull(invocation.file(0));
    } else {
        session.push(invocation.file(0));
    }
    // A session can finish inside pull() or push(), for example when the folder is missing or the
    // preset cannot be read. QCoreApplication::exit() has no effect before exec(), so entering the
    // loop then would wait for an end that has already passed.
    if (session.isFinished())
        return exitCode;
    QCoreApplication::exec();
    return exitCode;
}

std::string pushDescription()
{
    // The limits are read from quorin::ranges, so the help follows a change there. The line they
    // form has no line break, as the text after it goes on in the same line. snprintf cuts off
    // anything beyond 127 characters.
    constexpr auto delay = quorin::ranges::delay;
    constexpr auto q = quorin::ranges::qValue;
    constexpr auto frequency = quorin::ranges::frequency;
    char limits[128];
    std::snprintf(limits, sizeof limits, "up to %g ms, Q %g-%g, %g-%g Hz, ...;", delay.maximum,
                  q.minimum, q.maximum, frequency.minimum, frequency.maximum);
    return std::string("Checks the preset FILE (every value within what the amplifier uses: "
                       "delays\n") +
           limits +
           " exit 2 before connecting otherwise),\n"
           "connects to the amplifier (--device, or the first one found), logs in (--password\n"
           "when it asks for one), sends the file's six modes and global settings slice by\n"
           "slice, each after the amplifier acknowledged the one before, with progress on\n"
           "standard error, and then disconnects.\n";
}

} // namespace

std::vector<CommandSpec> deviceCommands()
{
    // The handlers are lambdas without captures, as Handler is a plain function pointer; each
    // therefore names its goal itself. With options left empty, an option that belongs to another
    // command is refused by optionMisfit.
    return {
        {.group = "device",
         .name = "scan",
         .arguments = {},
         .synopsis = "[--timeout S]",
         .usage = {},
         .summary = "list the amplifiers in reach: id, name, rssi",
         .description = "Lists the amplifiers in reach for S seconds (default 5), one line per\n"
                        "device: id, name, rssi. Exit 3 when Bluetooth is not available.\n",
         .options = {},
         .run = [](const Invocation &invocation) { return runSession(invocation, Goal::scan); }},
        {.group = "device",
         .name = "pull",
         .arguments = {"FILE"},
         .synopsis = "FILE",
         .usage = {},
         .summary = "read the amplifier's parameters into a preset file",
         .description =
             "Connects to the amplifier (--device, or the first one found), logs in\n"
             "(--password when it asks for one), receives its parameters with progress on\n"
             "standard error and writes them to FILE as a preset file. FILE is replaced\n"
             "only when everything arrived.\n",
         .options = {},
         .run = [](const Invocation &invocation) { return runSession(invocation, Goal::pull); }},
        {.group = "device",
         .name = "push",
         .arguments = {"FILE"},
         .synopsis = "FILE",
         .usage = {},
         .summary = "send a preset file to the amplifier",
         .description = pushDescription(),
         .options = {},
         .run = [](const Invocation &invocation) { return runSession(invocation, Goal::push); }},
    };
}

} // namespace norvane_cli

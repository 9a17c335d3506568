#include "host/command_line.h"

#include <QCommandLineParser>
#include <QStringList>

namespace host {

HostArguments splitHostArguments(const std::vector<std::string> &arguments)
{
    HostArguments split;
    // --simulate takes an optional value, which QCommandLineParser cannot
    // express, so it is taken out before the parser sees the arguments.
    QStringList forParser;
    bool optionsEnded = false;
    for (const std::string &argument : arguments) {
        optionsEnded = optionsEnded || argument == "--";
        if (!optionsEnded && argument == "--simulate") {
            split.simulateOptions = std::string();
        } else if (!optionsEnded && argument.starts_with("--simulate=")) {
            split.simulateOptions = argument.substr(std::string_view("--simulate=").size());
        } else {
            split.moduleArguments.push_back(argument);
            forParser.push_back(QString::fromStdString(argument));
        }
    }

    QCommandLineParser parser;
    // "-xh" is one unknown option, not -x and -h.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    // Every option the parser does not know belongs to the module, so a
    // failed parse is no error here.
    forParser.prepend(QStringLiteral("Norvane"));
    parser.parse(forParser);
    split.help = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    return split;
}

std::string usageText()
{
    return R"(Usage: Norvane [--simulate[=OPTIONS]] [ARGUMENT...]

Tunes the Norvane twelve-output car-audio DSP amplifier over Bluetooth LE.

Options:
  --simulate[=OPTIONS]  use the simulated amplifier instead of Bluetooth LE;
                        OPTIONS as key=value,key=value (password=NNNNNN,
                        bands=36|31, allowances=a:b:c:d:e:f,
                        features=mix+bass+link, model=, firmware=,
                        activation=YYYY-MM-DD, state=PATH, interval=MS
                        between two indications (default 5), ...)
  -h, --help            show this help and exit

Every other argument is handed to the application module unchanged; Qt's
own options (-platform, -style, ...) are read by Qt as well. "--" ends the
options above.

The application module is data/app.so beside the executable.

Exit codes: 0 the window was closed, 1 the application module could not be
loaded or could not create its view, 2 invalid --simulate options.
)";
}

} // namespace host

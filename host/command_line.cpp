/*
 * Separates the host's options from the module's arguments, and makes the messages and help text
 * that go with them. splitHostArguments() refuses nothing: an option it does not know lands among
 * the module's arguments. firstUnknownOption() walks a list of its own by matching rules, so a new
 * host option has to be added to both. languageError() judges the language that the split stored.
 */
#include "host/command_line.h"

#include "plugins/bluetoothle_plugin/simulated/amplifier_options.h"

#include <QCommandLineParser>
#include <QStringList>

#include <iterator>

namespace host {

HostArguments splitHostArguments(const std::vector<std::string> &arguments)
{
    HostArguments split;
    // --simulate takes an optional value, which QCommandLineParser cannot
    // express, so it is taken out before the parser sees the arguments.
    QStringList forParser;
    // Once set it stays set, and the "--" itself already takes the last branch: "--simulate --
    // --simulate" gives empty simulateOptions and the module arguments "--" and "--simulate".
    bool optionsEnded = false;
    for (auto at = arguments.begin(); at != arguments.end(); ++at) {
        const std::string &argument = *at;
        optionsEnded = optionsEnded || argument == "--";
        if (!optionsEnded && argument == "--simulate") {
            // Empty text is not the same as no value: it still asks for the simulation. When the
            // option is repeated, the last one wins.
            split.simulateOptions = std::string();
        } else if (!optionsEnded && argument.starts_with("--simulate=")) {
            split.simulateOptions = argument.substr(std::string_view("--simulate=").size());
        } else if (!optionsEnded && argument == "--language") {
            // Takes the next argument whatever it is, even "--", and moves the iterator so that
            // the loop does not see it again: "--language en x" stores "en" and leaves "x" for the
            // module. At the end of the list it stores empty text, which languageError() refuses.
            split.language = std::next(at) != arguments.end() ? *++at : std::string();
        } else if (!optionsEnded && argument.starts_with("--language=")) {
            split.language = argument.substr(std::string_view("--language=").size());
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
    // The parser takes the first entry for the program's name and skips it, so without the
    // prepended text a leading -h would go unnoticed.
    parser.parse(forParser);
    // addHelpOption() registers --help-all as an option separate from the one it returns, hence
    // the second test.
    split.help = parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
    return split;
}

std::optional<std::string> firstUnknownOption(const std::vector<std::string> &arguments)
{
    for (auto at = arguments.begin(); at != arguments.end(); ++at) {
        const std::string &argument = *at;
        if (argument == "--")
            break;
        // Its value is no option, whatever it looks like.
        if (argument == "--language") {
            // A trailing --language is not reported as unknown; languageError() has the message
            // for its missing value.
            if (std::next(at) == arguments.end())
                break;
            ++at;
            continue;
        }
        // The prefixes include the "=", so a longer word such as "--simulated" is still reported
        // as unknown.
        const bool known = argument == "--simulate" || argument.starts_with("--simulate=") ||
                           argument.starts_with("--language=") || argument == "-h" ||
                           argument == "--help" || argument == "-?" || argument == "--help-all";
        // A lone "-" is an argument, as for most programs.
        if (!known && argument.size() > 1 && argument.front() == '-')
            return argument;
    }
    return std::nullopt;
}

std::optional<std::string> languageError(const HostArguments &arguments)
{
    // An option not given passes, while empty text from a missing value fails, and the message
    // then ends in "not ''".
    if (!arguments.language || *arguments.language == "zh" || *arguments.language == "en")
        return std::nullopt;
    return "--language takes zh (Chinese) or en (English), not '" + *arguments.language + "'";
}

std::string usageLine()
{
    return "Usage: Norvane [--simulate[=OPTIONS]] [--language=zh|en] [-- ARGUMENT...]\n";
}

std::string usageText()
{
    // The raw string begins with a line break, which after the one ending usageLine() leaves an
    // empty line below the usage.
    return usageLine() + R"(
Tunes the Norvane twelve-output car-audio DSP amplifier over Bluetooth LE.

Options:
  --simulate[=OPTIONS]  use the simulated amplifier instead of Bluetooth LE;
                        OPTIONS is key=value,key=value,... of these keys
                        (interval is 5 unless given, so that the parameters
                        load as over a real link):
)" + simulated::AmplifierOptions::help(4) +
           R"(  --language=zh|en      the language of the screens, Chinese or English, for
                        this run; without it, the one last chosen on the About
                        page, or else English on an English system (en_*
                        locale) and Chinese otherwise
  -h, --help            show this help and exit

Qt's own options (-platform, -style, ...) are read by Qt; any other option is
refused. Arguments that are no options, and everything after "--", are
handed to the application module unchanged.

The application module is data/app.so beside the executable.

Exit codes: 0 the window was closed, 1 the application module could not be
loaded or could not create its view, 2 an unknown option or invalid --simulate
options.
)";
}

} // namespace host

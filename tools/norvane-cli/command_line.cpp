/*
 * Turns the words typed after norvane-cli into one call of a command's handler, or into help or an
 * error message. runCommandLine takes --simulate out first, lets the Qt parser read the rest
 * against the options of every command, then looks up the group and command by the first two
 * words. Only then are the options and the number of files checked against that command, and its
 * handler gets an Invocation that reads values out of the same parser. The tables are built on
 * first use and stay unchanged, so the pointers the lookups return remain valid.
 */
#include "tools/norvane-cli/command_table.h"

#include "engine/log.h"
#include "tools/norvane-cli/exit_codes.h"
#include "tools/norvane-cli/raw_arguments.h"

#include <QCommandLineOption>

#include <algorithm>
#include <iostream>
#include <set>

namespace norvane_cli {
namespace {

int usage(const std::string &message, const std::string &helpWords = {})
{
    std::cerr << "norvane-cli: " << message << "\nTry 'norvane-cli "
              << (helpWords.empty() ? "" : helpWords + " ") << "--help'.\n";
    return exitUsage;
}

struct SplitArguments {
    // Nothing when --simulate was not given; an empty string when it was given without options.
    std::optional<std::string> simulate;
    QStringList rest;
};

// --simulate takes an optional value, which QCommandLineParser cannot
// express, so it is taken out before the parser sees the arguments.
SplitArguments splitSimulate(const QStringList &arguments)
{
    SplitArguments split;
    for (const QString &argument : arguments) {
        // The bare form and "--simulate=" both give an empty string, and a later --simulate
        // replaces an earlier one. The 11 below is the length of "--simulate=", so
        // "--simulate=interval=5" leaves "interval=5".
        if (argument == "--simulate")
            split.simulate = std::string();
        else if (argument.startsWith("--simulate="))
            split.simulate = bytesOf(argument.mid(11));
        else
            split.rest.push_back(argument);
    }
    return split;
}

QCommandLineOption parserOption(const OptionSpec &option)
{
    QStringList names;
    if (!option.shortName.empty())
        names.push_back(QString::fromStdString(option.shortName));
    names.push_back(QString::fromStdString(option.name));
    return option.valueName.empty()
               ? QCommandLineOption(names)
               : QCommandLineOption(names, {}, QString::fromStdString(option.valueName));
}

// Every option of every command, each name once, so that the command can be found among the
// words whatever options come before it; which of them the command takes is checked after.
void addEveryOption(QCommandLineParser &parser)
{
    // simulate counts as added from the start, since splitSimulate keeps it from the parser. For a
    // name that several commands declare, the first declaration decides whether it takes a value,
    // so all of them have to agree on that.
    std::set<std::string> added{"simulate"};
    const auto add = [&](const OptionSpec &option) {
        if (added.insert(option.name).second)
            parser.addOption(parserOption(option));
    };
    std::for_each(globalOptions().begin(), globalOptions().end(), add);
    for (const auto &command : commands())
        std::for_each(command.options.begin(), command.options.end(), add);
}

const OptionSpec *findOption(const std::vector<OptionSpec> &options, const std::string &given)
{
    // The parser reports an option under the spelling that was typed, so both "help" and "h" have
    // to match.
    const auto found = std::find_if(options.begin(), options.end(), [&given](const auto &option) {
        return option.name == given || option.shortName == given;
    });
    return found == options.end() ? nullptr : &*found;
}

// Why the options given do not fit the command: one it does not take, or one given twice that
// would leave a value unused without a word.
std::optional<std::string> optionMisfit(const CommandSpec &command,
                                        const QCommandLineParser &parser)
{
    for (const QString &name : parser.optionNames()) {
        const std::string given = bytesOf(name);
        if (findOption(globalOptions(), given) != nullptr)
            continue;
        const OptionSpec *option = findOption(command.options, given);
        if (option == nullptr)
            return command.words() + " does not take --" + given;
        // values() gathers the values of all spellings and holds none for a flag, so a repeated
        // flag passes while two values for a non-repeatable option are refused.
        if (!option->repeatable && parser.values(QString::fromStdString(given)).size() > 1)
            return "--" + option->name + " is given twice";
    }
    return std::nullopt;
}

std::optional<std::string> argumentMisfit(const CommandSpec &command, std::size_t given)
{
    // For pull, the required number and the maximum are both 1, so no file or two files give
    // "device pull needs exactly one FILE". For scan both are 0, so one file gives "device scan
    // takes no file".
    const std::size_t required = command.requiredArguments();
    if (given >= required && given <= command.arguments.size())
        return std::nullopt;
    if (required == 0)
        return command.words() + " takes no file";
    return command.words() + (required == 2 ? " needs two files" : " needs exactly one FILE");
}

const CommandGroup *findGroup(const std::string &name)
{
    const auto &groups = commandGroups();
    const auto found = std::find_if(groups.begin(), groups.end(),
                                    [&name](const auto &group) { return group.name == name; });
    return found == groups.end() ? nullptr : &*found;
}

const CommandSpec *findCommand(const std::string &group, const std::string &name)
{
    const auto found =
        std::find_if(commands().begin(), commands().end(), [&](const CommandSpec &command) {
            return command.group == group && command.name == name;
        });
    return found == commands().end() ? nullptr : &*found;
}

std::string commandNames(const CommandGroup &group)
{
    std::string names;
    for (const auto &command : commands()) {
        if (command.group == group.name)
            names += (names.empty() ? "" : ", ") + command.name;
    }
    return names;
}

int printHelp(const CommandGroup *group, const CommandSpec *command)
{
    // The most specific text wins. Words that match nothing leave both pointers null, so --help
    // after an unknown group still prints the top-level help and succeeds.
    std::cout << (command != nullptr ? commandHelp(*command)
                  : group != nullptr ? groupHelp(*group)
                                     : topLevelHelp());
    return exitSuccess;
}

QString name(std::string_view option)
{
    return QString::fromUtf8(option.data(), static_cast<qsizetype>(option.size()));
}

} // namespace

std::size_t CommandSpec::requiredArguments() const
{
    // An argument counts as required unless it starts with '[': {"FILE", "[PEQ.txt]"} gives 1.
    // front() needs a character, so no entry may be empty.
    return static_cast<std::size_t>(std::count_if(
        arguments.begin(), arguments.end(), [](const auto &name) { return name.front() != '['; }));
}

const std::vector<CommandSpec> &commands()
{
    static const std::vector<CommandSpec> table = [] {
        std::vector<CommandSpec> all = deviceCommands();
        for (auto &group : {presetFileCommands(), presetTuningCommands()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return table;
}

const std::vector<OptionSpec> &globalOptions()
{
    // The simulate entry never reaches the parser: splitSimulate takes its value, and
    // Invocation::simulate() hands it on.
    static const std::vector<OptionSpec> options{
        {.name = "simulate",
         .valueName = "OPTIONS",
         .help = "use the simulated amplifier instead of Bluetooth;\n"
                 "OPTIONS is key=value,key=value,... of the keys\n"
                 "below (interval is 0 unless given)",
         .valueOptional = true},
        {.name = "password",
         .valueName = "NNNNNN",
         .help = "the amplifier's six-digit connection password"},
        {.name = "device",
         .valueName = "ID",
         .help = "the amplifier to use (default: the first one found)"},
        {.name = "timeout",
         .valueName = "S",
         .help = "give up after S seconds without progress (default 10;\n"
                 "for scan: how long to listen, default 5)"},
        {.name = "verbose", .valueName = {}, .help = "print the protocol's diagnostic lines"},
        {.name = "help",
         .valueName = {},
         .help = "show help (also after a command)",
         .shortName = "h"},
    };
    return options;
}

const std::vector<CommandGroup> &commandGroups()
{
    static const std::vector<CommandGroup> groups{
        {"device", "See 'norvane-cli --help' for the global options.\n", true},
        {"preset",
         "A missing, unreadable, truncated or malformed file, or an option out of\n"
         "range, prints one line naming the file or option and the reason and exits 2.\n"}};
    return groups;
}

int runCommandLine(const QStringList &arguments)
{
    const SplitArguments split = splitSimulate(arguments);
    QCommandLineParser parser;
    // A single dash before a whole word is read as a long option, so "-verbose" means --verbose
    // and not a row of one-letter flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addEveryOption(parser);
    // The parser takes the first argument for the program's name.
    if (!parser.parse(QStringList{"norvane-cli"} + split.rest))
        return usage(bytesOf(parser.errorText()));

    const QStringList words = parser.positionalArguments();
    const auto word = [&words](int index) {
        return index < words.size() ? bytesOf(words[index]) : std::string();
    };
    const CommandGroup *group = findGroup(word(0));
    const CommandSpec *command = findCommand(word(0), word(1));
    // Help comes before the checks of the words, so "device pull --help" works without a FILE and
    // "--help" without a command. Both lookups are done by then because they choose the text.
    if (parser.isSet("help"))
        return printHelp(group, command);
    if (words.isEmpty())
        return usage("a command is missing");
    if (group == nullptr)
        return usage("unknown command '" + word(0) + "'");
    if (command == nullptr) {
        return usage(word(1).empty()
                         ? group->name + ": a command is missing (" + commandNames(*group) + ")"
                         : group->name + ": unknown command '" + word(1) + "'");
    }
    const QStringList commandArguments = words.mid(2);
    if (auto why = optionMisfit(*command, parser))
        return usage(*why, command->words());
    if (auto why = argumentMisfit(*command, static_cast<std::size_t>(commandArguments.size())))
        return usage(*why);
    // An empty sink swallows the log lines. It is set for the preset group even with --verbose,
    // because that group does not show diagnostics.
    if (!group->showsDiagnostics || !parser.isSet("verbose"))
        engine::setLogSink([](std::string_view) {});
    // The Invocation only refers to the parser, so a handler must not keep it beyond its own
    // return.
    return command->run(Invocation(parser, commandArguments, split.simulate));
}

std::filesystem::path Invocation::file(std::size_t index) const
{
    // The index must be below argumentCount(). argumentMisfit vouches for the required arguments
    // only, so a handler has to check the count before asking for an optional one.
    return pathOf(_arguments[static_cast<qsizetype>(index)]);
}

bool Invocation::isSet(std::string_view option) const
{
    // simulate is not known to the parser, so asking for it here gives false even when it was
    // given; simulate() tells.
    return _parser.isSet(name(option));
}

std::optional<std::string> Invocation::text(std::string_view option) const
{
    if (!isSet(option))
        return std::nullopt;
    return bytesOf(_parser.value(name(option)));
}

std::vector<std::string> Invocation::texts(std::string_view option) const
{
    std::vector<std::string> values;
    for (const QString &value : _parser.values(name(option)))
        values.push_back(bytesOf(value));
    return values;
}

std::optional<std::filesystem::path> Invocation::path(std::string_view option) const
{
    if (!isSet(option))
        return std::nullopt;
    return pathOf(_parser.value(name(option)));
}

std::vector<std::filesystem::path> Invocation::paths(std::string_view option) const
{
    std::vector<std::filesystem::path> values;
    for (const QString &value : _parser.values(name(option)))
        values.push_back(pathOf(value));
    return values;
}

std::optional<long> Invocation::number(std::string_view option) const
{
    if (!isSet(option))
        return std::nullopt;
    bool ok = false;
    const long value = _parser.value(name(option)).toLong(&ok);
    // "12" gives 12, while "12x" and a number too large for long give -1. A typed -1 looks the
    // same, so this suits options where a negative value is refused anyway.
    return ok ? value : -1;
}

std::string bytesOf(const QString &argument)
{
#ifdef _WIN32
    return argument.toStdString();
#else
    return encodeArgument(argument.toStdU16String());
#endif
}

std::filesystem::path pathOf(const QString &argument)
{
#ifdef _WIN32
    // Built from wide characters, since a narrow string would be read in the system's code page
    // and could lose characters outside it.
    return std::filesystem::path(argument.toStdWString());
#else
    return std::filesystem::path(bytesOf(argument));
#endif
}

} // namespace norvane_cli

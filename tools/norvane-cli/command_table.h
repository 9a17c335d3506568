#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The commands of norvane-cli as one table: each declares its words, arguments, options, help
// and handler, and the parsing, the help texts and the man page are made from it. A new
// command is one more entry in the table of its group.
namespace norvane_cli {

struct OptionSpec {
    std::string name;      // without the dashes: "mode"
    std::string valueName; // "M"; empty for an option without a value
    // What it does, as the help prints it: lines broken with '\n', no final one.
    std::string help;
    bool repeatable = false;    // may be given more than once (--measurement)
    std::string shortName = {}; // "h"
    bool valueOptional = false; // --simulate[=OPTIONS]
};

class Invocation;
using Handler = int (*)(const Invocation &);

struct CommandSpec {
    std::string group; // "device", "preset"
    std::string name;  // "pull"
    // The arguments after the words: "FILE", "A B"; an optional one in brackets: "[PEQ.txt]".
    std::vector<std::string> arguments;
    // What follows the words in the lists of commands: "FILE --mode M --output C".
    std::string synopsis;
    // The usage line's tail where it needs more than the synopsis (lines broken with '\n').
    std::string usage;
    std::string summary;     // one line for the lists of commands
    std::string description; // the paragraphs of its own help, each line ending in '\n'
    std::vector<OptionSpec> options;
    Handler run = nullptr;

    std::string words() const { return group + " " + name; }
    std::size_t requiredArguments() const;
};

struct CommandGroup {
    std::string name;
    std::string note; // printed after the group's commands in its help
    // Whether --verbose shows the protocol's diagnostic lines; without it they stay quiet, as
    // they would mix with what a command prints.
    bool showsDiagnostics = false;
};

// The tables of the groups (one file each) and all commands in the order the help lists them.
std::vector<CommandSpec> deviceCommands();
std::vector<CommandSpec> presetFileCommands();
std::vector<CommandSpec> presetTuningCommands();
const std::vector<CommandSpec> &commands();
const std::vector<CommandGroup> &commandGroups();
// The options every command takes (they configure the link and the output).
const std::vector<OptionSpec> &globalOptions();

// One command line, parsed for the command it names.
class Invocation {
public:
    Invocation(const QCommandLineParser &parser, QStringList arguments,
               std::optional<std::string> simulate)
        : _parser(parser)
        , _arguments(std::move(arguments))
        , _simulate(std::move(simulate))
    {}

    std::size_t argumentCount() const { return static_cast<std::size_t>(_arguments.size()); }
    std::filesystem::path file(std::size_t index) const;

    bool isSet(std::string_view option) const;
    // The option's value as the bytes given; nothing when it is not given.
    std::optional<std::string> text(std::string_view option) const;
    std::vector<std::string> texts(std::string_view option) const;
    std::optional<std::filesystem::path> path(std::string_view option) const;
    std::vector<std::filesystem::path> paths(std::string_view option) const;
    // A whole number, -1 for a value that is none; nothing when the option is not given.
    std::optional<long> number(std::string_view option) const;
    // The options of --simulate, when given.
    const std::optional<std::string> &simulate() const { return _simulate; }

private:
    const QCommandLineParser &_parser;
    QStringList _arguments;
    std::optional<std::string> _simulate;
};

// Parses the command line (without the program's name), finds its command in the table and
// runs it; the exit code.
int runCommandLine(const QStringList &arguments);

// The help texts, made from the table.
std::string topLevelHelp();
std::string groupHelp(const CommandGroup &group);
std::string commandHelp(const CommandSpec &command);
// The man page: `manTemplate` with its lines "<<SYNOPSIS>>", "<<COMMANDS>>" and
// "<<GLOBAL_OPTIONS>>" replaced by what the table says.
std::string manPage(std::string_view manTemplate);

// A command-line argument as the bytes (on Windows the UTF-8) it came as, and as a path.
std::string bytesOf(const QString &argument);
std::filesystem::path pathOf(const QString &argument);

} // namespace norvane_cli

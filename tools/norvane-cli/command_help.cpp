#include "tools/norvane-cli/command_table.h"

#include "plugins/bluetoothle_plugin/simulated/amplifier_options.h"

#include <cctype>
#include <sstream>

namespace norvane_cli {
namespace {

// Where the texts of the lists of commands and of options start.
constexpr std::size_t commandColumn = 30;
constexpr std::size_t optionColumn = 25;

std::string optionLabel(const OptionSpec &option)
{
    std::string label = option.shortName.empty() ? "" : "-" + option.shortName + ", ";
    label += "--" + option.name;
    if (!option.valueName.empty())
        label += option.valueOptional ? "[=" + option.valueName + "]" : " " + option.valueName;
    return label;
}

// `label` after `indent`, then `text` from `column` on (on the next line when the label
// reaches it), its further lines indented as far.
void putColumns(std::ostream &out, const std::string &indent, const std::string &label,
                const std::string &text, std::size_t column)
{
    std::string line = indent + label;
    if (line.size() + 1 > column)
        out << line << '\n' << std::string(column, ' ');
    else
        out << line << std::string(column - line.size(), ' ');
    for (const char c : text)
        out << c << (c == '\n' ? std::string(column, ' ') : std::string());
    out << '\n';
}

void putOptions(std::ostream &out, const std::vector<OptionSpec> &options,
                const std::string &indent, std::size_t column)
{
    for (const auto &option : options)
        putColumns(out, indent, optionLabel(option), option.help, column);
}

std::string groupWords(const CommandGroup &group)
{
    std::string words;
    for (const auto &command : commands()) {
        if (command.group == group.name)
            words += (words.empty() ? "" : "|") + command.name;
    }
    return words;
}

// Text for roff: dashes as minus signs, backslashes kept, no line taken for a request.
std::string roff(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '\\')
            escaped += "\\e";
        else if (c == '-')
            escaped += "\\-";
        else
            escaped += c == '\n' ? ' ' : c;
    }
    if (!escaped.empty() && (escaped.front() == '.' || escaped.front() == '\''))
        escaped.insert(0, "\\&");
    return escaped;
}

// A synopsis in the man page's fonts: options and literal words bold, placeholders italic.
std::string roffSynopsis(std::string_view synopsis)
{
    std::string out;
    std::size_t i = 0;
    while (i < synopsis.size()) {
        const std::size_t end = synopsis.find_first_of(" []|,=", i);
        const std::size_t stop = end == std::string_view::npos ? synopsis.size() : end;
        if (stop == i) {
            out += synopsis[i++];
            continue;
        }
        const std::string_view word = synopsis.substr(i, stop - i);
        const bool placeholder = std::isupper(static_cast<unsigned char>(word.front())) != 0;
        if (word == "...")
            out += "...";
        else
            out += (placeholder ? "\\fI" : "\\fB") + roff(word) + "\\fR";
        i = stop;
    }
    return out;
}

// A sentence for the man page: the help's first letter in capitals, a full stop at the end.
std::string sentence(std::string_view text)
{
    std::string line = roff(text);
    if (!line.empty())
        line.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(line.front())));
    return line.ends_with('.') ? line : line + ".";
}

void putManOptions(std::ostream &out, const std::vector<OptionSpec> &options)
{
    for (const auto &option : options) {
        out << ".TP\n";
        if (!option.shortName.empty())
            out << "\\fB\\-" << roff(option.shortName) << "\\fR, ";
        out << "\\fB\\-\\-" << roff(option.name) << "\\fR";
        if (!option.valueName.empty())
            out << (option.valueOptional ? "[=" : " ") << roffSynopsis(option.valueName)
                << (option.valueOptional ? "]" : "");
        out << '\n' << sentence(option.help) << '\n';
    }
}

std::string manSynopsis()
{
    std::ostringstream out;
    for (const auto &group : commandGroups()) {
        if (&group != &commandGroups().front())
            out << ".br\n";
        std::string words;
        for (const auto &command : commands()) {
            if (command.group == group.name)
                words += (words.empty() ? "\\fB" : "|\\fB") + roff(command.name) + "\\fR";
        }
        out << ".B norvane-cli\n[\\fIglobal options\\fR] \\fB" << group.name << "\\fR " << words
            << " ...\n";
    }
    return out.str();
}

std::string manCommands()
{
    std::ostringstream out;
    for (const auto &command : commands()) {
        out << ".TP\n\\fB" << roff(command.words()) << "\\fR " << roffSynopsis(command.synopsis)
            << '\n'
            << sentence(command.summary) << '\n';
        if (!command.options.empty()) {
            out << ".RS\n";
            putManOptions(out, command.options);
            out << ".RE\n";
        }
    }
    return out.str();
}

} // namespace

std::string topLevelHelp()
{
    std::ostringstream out;
    out << "Usage: norvane-cli [global options] COMMAND ...\n\nCommands:\n";
    for (const auto &command : commands())
        putColumns(out, "  ", command.words() + " " + command.synopsis, command.summary,
                   commandColumn);
    out << "\nGlobal options:\n";
    putOptions(out, globalOptions(), "  ", optionColumn);
    out << "\nExit codes: 0 success, 1 the files differ (preset diff), 2 usage error or\n"
           "unreadable/invalid file, 3 link or device failure (no adapter, not found,\n"
           "wrong password, time-out).\n\n"
           "Each command prints its own help and options after it: norvane-cli preset dump "
           "--help.\n\nKeys of --simulate:\n"
        << simulated::AmplifierOptions::help(2);
    return out.str();
}

std::string groupHelp(const CommandGroup &group)
{
    std::ostringstream out;
    out << "Usage: norvane-cli [global options] " << group.name << ' ' << groupWords(group)
        << " ...\n\n";
    for (const auto &command : commands()) {
        if (command.group != group.name)
            continue;
        putColumns(out, "  ", command.words() + " " + command.synopsis, command.summary,
                   commandColumn);
        putOptions(out, command.options, "      ", commandColumn);
    }
    out << '\n' << group.note;
    return out.str();
}

std::string commandHelp(const CommandSpec &command)
{
    std::ostringstream out;
    out << "Usage: norvane-cli [global options] " << command.words() << ' ';
    for (const char c : command.usage.empty() ? command.synopsis : command.usage)
        out << c << (c == '\n' ? std::string(11, ' ') : std::string());
    out << "\n\n" << command.description;
    if (!command.options.empty()) {
        out << "\nOptions:\n";
        putOptions(out, command.options, "  ", optionColumn);
    }
    return out.str();
}

std::string manPage(std::string_view manTemplate)
{
    std::ostringstream out;
    std::istringstream lines{std::string(manTemplate)};
    for (std::string line; std::getline(lines, line);) {
        if (line == "<<SYNOPSIS>>")
            out << manSynopsis();
        else if (line == "<<COMMANDS>>")
            out << manCommands();
        else if (line == "<<GLOBAL_OPTIONS>>")
            putManOptions(out, globalOptions());
        else
            out << line << '\n';
    }
    return out.str();
}

} // namespace norvane_cli

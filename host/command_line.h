#pragma once

#include <optional>
#include <string>
#include <vector>

namespace host {

// The command line after the program name, split into the host's own options
// and the arguments for the application module.
struct HostArguments {
    // --simulate (empty text) or --simulate=OPTIONS: the simulated amplifier.
    std::optional<std::string> simulateOptions;
    // --language=CODE or --language CODE: the language of the screens, as given (the program
    // checks it is "zh" or "en"); empty text when the value is missing.
    std::optional<std::string> language;
    // -h, --help, -?, --help-all.
    bool help = false;
    // Every other argument, in order and byte for byte (UTF-8).
    std::vector<std::string> moduleArguments;
};

// The host's options are recognised up to a "--"; that and every argument
// after it reach the module unchanged.
HostArguments splitHostArguments(const std::vector<std::string> &arguments);

// The first option among `arguments` (what is left of the command line
// after Qt took its own options such as -platform) that neither the host
// nor Qt knows, up to a "--"; a mistyped option ("--simualte") must not
// start the program on real Bluetooth as if nothing had been asked.
std::optional<std::string> firstUnknownOption(const std::vector<std::string> &arguments);

// The message for a --language other than "zh" or "en"; nullopt when it is fine or not given.
std::optional<std::string> languageError(const HostArguments &arguments);

// The text printed for --help, and its first line.
std::string usageText();
std::string usageLine();

} // namespace host

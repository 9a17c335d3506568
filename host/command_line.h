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
    // -h, --help, -?, --help-all.
    bool help = false;
    // Every other argument, in order and byte for byte (UTF-8).
    std::vector<std::string> moduleArguments;
};

// The host's options are recognised up to a "--"; that and every argument
// after it reach the module unchanged. Unknown options are the module's.
HostArguments splitHostArguments(const std::vector<std::string> &arguments);

// The text printed for --help.
std::string usageText();

} // namespace host

// norvane-amp-sim: the simulated amplifier behind a line protocol on the
// standard streams, for integration tests that put it behind a mock BlueZ.
//
//   argv[1]  options text (optional), as AmplifierOptions::parse takes it
//   stdin    "connect", "disconnect", "write <lowercase hex>", one per line
//   stdout   "indicate <lowercase hex>" per indication, "drop" when the
//            amplifier drops the link; flushed line by line
//
// Diagnostics go to standard error so that they never mix with the output.
// Exit status: 0 at the end of input, 2 for a bad options text.

#include "engine/log.h"
#include "plugins/bluetoothle_plugin/simulated/amplifier.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace {

std::optional<std::vector<std::uint8_t>> parseHex(std::string_view text)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

void emit(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    engine::setLogSink([](std::string_view line) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    });

    const std::string_view optionsText = argc > 1 ? argv[1] : "";
    auto parsed = simulated::AmplifierOptions::parse(optionsText);
    if (const auto *error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "norvane-amp-sim: %s\n", error->c_str());
        return 2;
    }
    simulated::Amplifier amplifier(std::get<simulated::AmplifierOptions>(std::move(parsed)));
    amplifier.onIndicate = [](std::vector<std::uint8_t> piece) {
        emit("indicate " + engine::toHex(piece));
    };
    amplifier.onDropLink = [] { emit("drop"); };

    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::string_view command(line);
        if (command.empty())
            continue;
        if (command == "connect") {
            amplifier.connected();
        } else if (command == "disconnect") {
            amplifier.disconnected();
        } else if (command.starts_with("write ")) {
            if (const auto bytes = parseHex(command.substr(6)))
                amplifier.write(*bytes);
            else
                // The line is not echoed: it may carry a password.
                engine::log("norvane-amp-sim: write needs an even number of lowercase hex "
                            "digits; line ignored");
        } else {
            engine::log("norvane-amp-sim: unknown command '" +
                        std::string(command.substr(0, command.find(' '))) + "'; line ignored");
        }
    }
    return 0;
}

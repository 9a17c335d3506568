#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace simulated {

// How the simulated amplifier presents itself, and the faults it is told to
// show. Built from a text such as "password=123456,bands=31,corrupt=3".
struct AmplifierOptions {
    std::string name = "Norvane DSP";                      // advertised name
    std::string id = "SIM-00:11:22:33:44:55";              // device id
    std::optional<std::uint32_t> password;                 // 0..999999; none: no login needed
    int bands = 36;                                        // equalizer bands offered: 36 or 31
    std::array<int, 6> allowances{36, 36, 36, 36, 36, 36}; // per stereo pair, 0..36
    // Feature flags of the parameter image: routing matrix editable, bass
    // management available, equalizer pairs always linked.
    bool mixEnabled = true;
    bool bassEnabled = true;
    bool linkEnabled = false;
    std::string model = "NV-DSP12";  // at most 10 characters
    std::string firmware = "V1.0.0"; // at most 16 characters
    int activationYear = 2024;
    int activationMonth = 1; // 1..12
    int activationDay = 15;  // 1..31
    std::string statePath;   // preset file holding the stored modes and globals; empty: none

    // Faults for tests.
    std::optional<int> dropAck;                // slice 0..7 left unacknowledged once
    std::optional<std::uint64_t> corruptFrame; // 1-based number of the sent frame to corrupt
    std::optional<std::size_t> dropLinkAfter;  // image bytes indicated before the link drops
    int latencyMilliseconds = 0;               // 0..10000, before each backend event
    std::size_t indicationSize = 20;           // 20..512 bytes per indication
    // 0..1000, at least this long from one indication to the next, as a link
    // carries one indication per connection event; 0: one per loop turn.
    int indicationIntervalMilliseconds = 0;
    // 0..600000: Bluetooth is switched off for this long after start, then
    // switched on (the adapter reports both).
    int adapterOffMilliseconds = 0;
    // 0..60000: how long the adapter check takes to answer.
    int checkDelayMilliseconds = 0;
    // False: the amplifier is out of reach, and scans find nothing.
    bool reachable = true;

    // Parses "key=value,key=value" over `defaults` (the values above when not
    // given); an empty text gives the defaults. Returns the options, or an
    // error text naming the bad key or value.
    static std::variant<AmplifierOptions, std::string> parse(std::string_view text);
    static std::variant<AmplifierOptions, std::string> parse(std::string_view text,
                                                             AmplifierOptions defaults);

    // The keys parse() takes, in alphabetical order.
    static std::vector<std::string_view> keys();
    // One line per key for the programs' --help: the key with its value and
    // what it does, indented by `indent` spaces.
    static std::string help(int indent);
};

} // namespace simulated

// The preset commands on a file alone: new, dump, diff, curve, slices and the parametric-EQ
// text in and out.

#include "quorin/core/store/value_ranges.h"
#include "tools/norvane-cli/command_table.h"
#include "tools/norvane-cli/preset_commands.h"

#include <cstdio>
#include <iostream>

namespace norvane_cli {
namespace {

// A step of the table of ranges as the help writes it: "0.02", "0.25".
std::string shown(double step)
{
    char text[32];
    // %g drops trailing zeros, so 0.25 shows as "0.25" and a step of 1 as "1", where %f would give
    // "0.250000". Its six significant digits fit easily into the buffer.
    std::snprintf(text, sizeof text, "%g", step);
    return text;
}

// Shared by curve, peq-import and peq-export, so their help reads alike. The range is only text
// here; readPresetMode enforces it. The name has to match the one the run functions look up with
// number("mode").
OptionSpec modeOption()
{
    return {.name = "mode", .valueName = "M", .help = "the stored mode, 0-5"};
}

// The names stand in the order of the output numbers, counted from 0: FL is 0, SWL is 6 and 6R is
// 11. As with the mode, the check itself is made in readPresetMode.
OptionSpec outputOption()
{
    return {.name = "output",
            .valueName = "C",
            .help = "the output, 0-11 (FL FR RL RR CL CR SWL SWR 5L 5R 6L 6R)"};
}

// Like the other run functions, this only hands arguments and standard streams to the command and
// returns its exit code unchanged. There is no output stream to pass, since a successful run
// prints nothing.
int runNew(const Invocation &invocation)
{
    return presetNew(invocation.file(0), std::cerr);
}

// The JSON and the reason for a failure go to different streams, so a script can pipe the first
// into another program without error lines mixed in.
int runDump(const Invocation &invocation)
{
    return presetDump(invocation.file(0), std::cout, std::cerr);
}

// The order of the files matters: in each line the value from file 0 comes first, so swapping them
// swaps the two columns, though not the exit code.
int runDiff(const Invocation &invocation)
{
    return presetDiff(invocation.file(0), invocation.file(1), std::cout, std::cerr);
}

// The options are passed on as optionals, unchecked. An empty one is refused by readPresetMode
// with a message that names the option, so a test here would only duplicate that.
int runCurve(const Invocation &invocation)
{
    return presetCurve(invocation.file(0), invocation.number("mode"), invocation.number("output"),
                       std::cout, std::cerr);
}

// Takes no mode or output, because the frames cover the whole preset.
int runSlices(const Invocation &invocation)
{
    return presetSlices(invocation.file(0), std::cout, std::cerr);
}

// File 0 is the preset that gets rewritten and file 1 the text that is only read. presetPeqImport
// takes them apart from each other, with mode and output in between, so keep the positions when
// changing the call.
int runPeqImport(const Invocation &invocation)
{
    return presetPeqImport(invocation.file(0), invocation.number("mode"),
                           invocation.number("output"), invocation.file(1), std::cout, std::cerr);
}

// Without a second file the text goes to standard output.
int runPeqExport(const Invocation &invocation)
{
    // File 1 is asked for only when there are two arguments; with one, the empty optional makes
    // presetPeqExport print the text instead of writing a file.
    const auto peq =
        invocation.argumentCount() == 2 ? std::optional(invocation.file(1)) : std::nullopt;
    return presetPeqExport(invocation.file(0), invocation.number("mode"),
                           invocation.number("output"), peq, std::cout, std::cerr);
}

} // namespace

// Ties each command's help to the function that runs it, so a new command needs a run function
// above and an entry here. A run function may ask only for the files its `.arguments` names and
// the options its `.options` lists, and the two have to be changed together. The brackets in
// "[PEQ.txt]" go with the argument count that runPeqExport tests.
std::vector<CommandSpec> presetFileCommands()
{
    // Designated initializers must follow the order in which CommandSpec declares its members, so
    // keep the order of these entries in a new one. The steps in the descriptions are taken from
    // quorin::ranges and follow a change there; the other figures, such as 0-5, 0-11 and 1024
    // lines, are plain text to be updated by hand. shown returns a std::string, which is what lets
    // + join the literals around it.
    return {
        {.group = "preset",
         .name = "new",
         .arguments = {"FILE"},
         .synopsis = "FILE",
         .usage = {},
         .summary = "write the factory defaults as a preset file",
         .description =
             "Writes the factory-default parameters as a preset file, with the mode mask 1\n"
             "(mode 1 holds the defaults). FILE is replaced only when it was written whole.\n",
         .options = {},
         .run = runNew},
        {.group = "preset",
         .name = "dump",
         .arguments = {"FILE"},
         .synopsis = "FILE",
         .usage = {},
         .summary = "print a preset file's parameters as JSON",
         .description = "Prints the file's parameters as one line of JSON: volumes and gains in\n"
                        "hundredths of a dB, frequencies in Hz, Q times 10, delays in " +
                        shown(quorin::ranges::delay.step) +
                        " ms, mix\n"
                        "cells in percent with one phase flag per input.\n",
         .options = {},
         .run = runDump},
        {.group = "preset",
         .name = "diff",
         .arguments = {"A", "B"},
         .synopsis = "A B",
         .usage = {},
         .summary = "list the fields in which two preset files differ",
         .description =
             "Prints one line per field whose value differs between the preset files A\n"
             "and B: the field's JSON path (as in preset dump), its value in A and in B.\n"
             "Exit 0 when the files are equal, 1 when they differ, 2 on a file error.\n",
         .options = {},
         .run = runDiff},
        {.group = "preset",
         .name = "curve",
         .arguments = {"FILE"},
         .synopsis = "FILE --mode M --output C",
         .usage = {},
         .summary = "the equalizer curve of a stored mode and output",
         .description =
             "Prints the equalizer curve the equalizer page draws for stored mode M (0-5)\n"
             "and output C (0-11, FL FR RL RR CL CR SWL SWR 5L 5R 6L 6R): 1024 lines\n"
             "frequency_hz,gain_db from 20 Hz to 20 kHz.\n",
         .options = {modeOption(), outputOption()},
         .run = runCurve},
        {.group = "preset",
         .name = "slices",
         .arguments = {"FILE"},
         .synopsis = "FILE",
         .usage = {},
         .summary = "the eight import frames of a preset file, in hex",
         .description =
             "Prints the eight import frames (slices 0-5: the modes, 6 and 7: the global\n"
             "settings) that the program sends for the file, one per line, in lowercase\n"
             "hexadecimal.\n",
         .options = {},
         .run = runSlices},
        {.group = "preset",
         .name = "peq-import",
         .arguments = {"FILE", "PEQ.txt"},
         .synopsis = "FILE --mode M --output C PEQ.txt",
         .usage = {},
         .summary = "put a parametric-EQ text file into an output",
         .description =
             "Puts the filters of a parametric-EQ text file (as room-measurement programs\n"
             "export it: \"Preamp: -6 dB\", \"Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1.41\")\n"
             "into output C (0-11) of stored mode M (0-5) and writes FILE back; the rest of\n"
             "FILE, its band allowances included, keeps its bytes. Each PK filter takes the\n"
             "free band nearest to it in frequency (a file written by peq-export puts each\n"
             "filter back on its own band); the other bands go to 0 dB. A Preamp is added\n"
             "to the output volume; HP and LP lines (Q 0.707) set the crossover at\n"
             "12 dB/oct. Values outside the amplifier's ranges or between the steps of its\n"
             "grid (" +
             shown(quorin::ranges::gain.step) + " dB, " + shown(quorin::ranges::frequency.step) +
             " Hz, Q " + shown(quorin::ranges::qValue.step) +
             ") are moved into range and onto the grid, and\n"
             "listed; a filter whose gain comes to 0 dB on the grid is left out and listed.\n"
             "A filter the amplifier cannot do, or more PK filters than the output may have\n"
             "on, refuses the whole file (exit 2, FILE unchanged). When every allowance of\n"
             "FILE fits 31 bands, the bands a 31-band amplifier lacks are not used.\n",
         .options = {modeOption(), outputOption()},
         .run = runPeqImport},
        {.group = "preset",
         .name = "peq-export",
         .arguments = {"FILE", "[PEQ.txt]"},
         .synopsis = "FILE --mode M --output C [PEQ.txt]",
         .usage = {},
         .summary = "an output as parametric-EQ text",
         .description =
             "Writes output C (0-11) of stored mode M (0-5) as parametric-EQ text: its bands\n"
             "with a gain as PK filters numbered by band, its crossover as a comment that\n"
             "peq-import reads back. A value peq-import would refuse is written as import\n"
             "would take it, or the band is left out, with a comment line saying why. To\n"
             "PEQ.txt (a regular file or a new one, never FILE itself), or to standard\n"
             "output without it.\n",
         .options = {modeOption(), outputOption()},
         .run = runPeqExport},
    };
}

} // namespace norvane_cli

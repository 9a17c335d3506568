// norvane-cli: the amplifier and its preset files from scripts. Device
// commands talk to an amplifier (or the simulated one) over the same plugin
// channels as the program; preset commands work on files offline. Every
// failure ends with one line on standard error and an exit code: 0 success,
// 1 files differ (preset diff), 2 usage or file error, 3 link or device
// failure.

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/qt/qt_event_loop.h"
#include "plugins/bluetoothle_plugin/backend_factory.h"
#include "plugins/bluetoothle_plugin/simulated/amplifier_options.h"
#include "tools/norvane-cli/device_session.h"
#include "tools/norvane-cli/preset_commands.h"
#include "tools/norvane-cli/raw_arguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using norvane_cli::exitDevice;
using norvane_cli::exitSuccess;
using norvane_cli::exitUsage;

// Printed by --help when no more exact text fits. main appends the simulator's list of keys
// directly, so the text has to end with the heading for it. In all these raw strings the first
// line starts right after the opening parenthesis, or the output would begin with an empty line.
constexpr const char *globalHelp = R"(Usage: norvane-cli [global options] COMMAND ...

Commands:
  device scan [--timeout S]   list the amplifiers in reach: id, name, rssi
  device pull FILE            read the amplifier's parameters into a preset file
  device push FILE            send a preset file to the amplifier
  preset new FILE             write the factory defaults as a preset file
  preset dump FILE            print a preset file's parameters as JSON
  preset diff A B             list the fields in which two preset files differ
  preset curve FILE --mode M --output C
                              the equalizer curve of a stored mode and output
  preset slices FILE          the eight import frames of a preset file, in hex
  preset auto-eq FILE --mode M --output C --measurement A.txt ...
                              fit an output's equalizer to a target curve
  preset response FILE --mode M --outputs C[,C...] [--measurement C=A.txt ...]
                              the complex sum of outputs (gain and phase)
  preset align FILE --mode M --outputs C,C[,C...] [--measurement C=A.txt ...]
                              the delays and polarities that make their sum fullest

Global options:
  --simulate[=OPTIONS]   use the simulated amplifier instead of Bluetooth;
                         OPTIONS is key=value,key=value,... of the keys
                         below (interval is 0 unless given)
  --password NNNNNN      the amplifier's six-digit connection password
  --device ID            the amplifier to use (default: the first one found)
  --timeout S            give up after S seconds without progress (default 10;
                         for scan: how long to listen, default 5)
  --verbose              print the protocol's diagnostic lines
  -h, --help             show help (also after a command)

Exit codes: 0 success, 1 the files differ (preset diff), 2 usage error or
unreadable/invalid file, 3 link or device failure (no adapter, not found,
wrong password, time-out).

Keys of --simulate:
)";

// Shown for preset --help when the word after preset is missing or is not one of the names main
// compares.
constexpr const char *presetHelp =
    R"(Usage: norvane-cli preset new|dump|diff|curve|slices|peq-import|peq-export|auto-eq|response|align ...

  preset new FILE             write the factory-default parameters as a preset
                              file, with mode 1 marked as stored
  preset dump FILE            print the file's parameters as JSON, in the
                              units of the parameter store
  preset diff A B             one line per differing field: JSON path, value
                              in A, value in B; exit 0 when equal, 1 otherwise
  preset curve FILE --mode M --output C
                              1024 lines frequency_hz,gain_db: the equalizer
                              curve of stored mode M (0-5), output C (0-11)
  preset slices FILE          the eight import frames (slices 0-7) the program
                              would send for the file, one per line, in hex
  preset peq-import FILE --mode M --output C PEQ.txt
                              put a parametric-EQ text file (Preamp, Filter
                              lines) into output C of stored mode M
  preset peq-export FILE --mode M --output C [PEQ.txt]
                              output C of stored mode M as parametric-EQ text
  preset auto-eq FILE --mode M --output C --measurement A.txt [options]
                              fit the bands of output C of stored mode M so
                              that the measurements come close to a target
  preset response FILE --mode M --outputs C[,C...] [--measurement C=A.txt ...]
                              the complex sum of the outputs of stored mode M
                              with their speakers: gain and phase, 1024 lines
  preset align FILE --mode M --outputs C,C[,C...] [--measurement C=A.txt ...]
               [--range LO-HI] [--dry-run]
                              set the delays and polarities of the outputs so
                              that their sum is fullest, and write them

A missing, unreadable, truncated or malformed file, or an option out of
range, prints one line naming the file or option and the reason and exits 2.
)";

constexpr const char *presetNewHelp = R"(Usage: norvane-cli preset new FILE

Writes the factory-default parameters as a preset file, with the mode mask 1
(mode 1 holds the defaults). FILE is replaced only when it was written whole.
)";

// The units in numbers: -6 dB appears as -600, a Q of 1.4 as 14, and a delay of 1 ms as 50, since
// 1 / 0.02 is 50.
constexpr const char *presetDumpHelp = R"(Usage: norvane-cli preset dump FILE

Prints the file's parameters as one line of JSON: volumes and gains in
hundredths of a dB, frequencies in Hz, Q times 10, delays in 0.02 ms, mix
cells in percent with one phase flag per input.
)";

constexpr const char *presetDiffHelp = R"(Usage: norvane-cli preset diff A B

Prints one line per field whose value differs between the preset files A
and B: the field's JSON path (as in preset dump), its value in A and in B.
Exit 0 when the files are equal, 1 when they differ, 2 on a file error.
)";

// Several outputs go into one --outputs value, separated by commas, while --measurement is
// repeated, once per output that has a file. main follows this: it refuses a second --outputs but
// collects all measurements.
constexpr const char *presetResponseHelp =
    R"(Usage: norvane-cli preset response FILE --mode M --outputs C[,C...] [--measurement C=A.txt ...]

Prints 1024 lines "frequency_hz,gain_db,phase_deg" on the equalizer curve's grid (20 Hz to
20 kHz): the complex sum of the outputs listed in --outputs of stored mode M (0..5), each as
the amplifier plays it (equalizer, crossover, delay, polarity, volume), times its speaker's
measurement where --measurement C=A.txt gives one (the level as measured; the phase from the
file's third column, or estimated from the magnitude as a minimum phase, which is said on
standard error). With one output, that output's response. "nan" where a measurement does not
reach. A bad option value or an unreadable file exits 2.
)";

// Steps of 0.02 ms within 0-20 ms make 1000 steps, so each output has 1001 possible delays, and
// two polarities for each of them.
constexpr const char *presetAlignHelp =
    R"(Usage: norvane-cli preset align FILE --mode M --outputs C,C[,C...]
           [--measurement C=A.txt ...] [--range LO-HI] [--dry-run]

Searches the delays (steps of 0.02 ms within 0-20 ms) and polarities of the outputs listed in
--outputs (two or more) of stored mode M (0..5) that make their complex sum fullest - the least
loss of the sum against the sum of their magnitudes - over the range: --range LO-HI in Hz
(20 <= LO < HI <= 20000), by default an octave either side of each crossover between them.
Each output is taken as the amplifier plays it, times its speaker's measurement where
--measurement C=A.txt gives one, as in preset response. The stored delays are the starting
point; the output that needs the least delay keeps its own. Writes the delays and polarities
into mode M of FILE (nothing else changes; with --dry-run nothing is written) and prints
  range LO-HI Hz
  sum loss before X dB, after Y dB
  output C: delay D ms -> E ms, polarity normal|inverted -> normal|inverted
(the last line once per output). A bad option value, an unreadable file or measurements that
do not cover the range print one line and exit 2 with FILE unchanged.
)";

// The twelve names stand in the order of the output numbers: 0 is FL, 6 is SWL and 11 is 6R.
constexpr const char *presetCurveHelp = R"(Usage: norvane-cli preset curve FILE --mode M --output C

Prints the equalizer curve the equalizer page draws for stored mode M (0-5)
and output C (0-11, FL FR RL RR CL CR SWL SWR 5L 5R 6L 6R): 1024 lines
frequency_hz,gain_db from 20 Hz to 20 kHz.
)";

// In the sample line of this text, 100 Hz and -3 dB are on the grid already (-3 dB is twelve steps
// of 0.25), while Q 1.41 lies between 1.4 and 1.5, so it is moved and listed.
constexpr const char *presetPeqImportHelp =
    R"(Usage: norvane-cli preset peq-import FILE --mode M --output C PEQ.txt

Puts the filters of a parametric-EQ text file (as room-measurement programs
export it: "Preamp: -6 dB", "Filter 1: ON PK Fc 100 Hz Gain -3 dB Q 1.41")
into output C (0-11) of stored mode M (0-5) and writes FILE back; the rest of
FILE, its band allowances included, keeps its bytes. Each PK filter takes the
free band nearest to it in frequency (a file written by peq-export puts each
filter back on its own band); the other bands go to 0 dB. A Preamp is added
to the output volume; HP and LP lines (Q 0.707) set the crossover at
12 dB/oct. Values outside the amplifier's ranges or between the steps of its
grid (0.25 dB, 1 Hz, Q 0.1) are moved into range and onto the grid, and
listed; a filter whose gain comes to 0 dB on the grid is left out and listed.
A filter the amplifier cannot do, or more PK filters than the output may have
on, refuses the whole file (exit 2, FILE unchanged). When every allowance of
FILE fits 31 bands, the bands a 31-band amplifier lacks are not used.
)";

// This is the one preset command whose number of files may vary: main accepts three words without
// PEQ.txt and four with it.
constexpr const char *presetPeqExportHelp =
    R"(Usage: norvane-cli preset peq-export FILE --mode M --output C [PEQ.txt]

Writes output C (0-11) of stored mode M (0-5) as parametric-EQ text: its bands
with a gain as PK filters numbered by band, its crossover as a comment that
peq-import reads back. A value peq-import would refuse is written as import
would take it, or the band is left out, with a comment line saying why. To
PEQ.txt (a regular file or a new one, never FILE itself), or to standard
output without it.
)";

// main does not fill in the defaults named here; it passes an option that was not given on as
// unset. A default that changes elsewhere has to be changed in this text as well.
constexpr const char *presetAutoEqHelp =
    R"(Usage: norvane-cli preset auto-eq FILE --mode M --output C
           --measurement A.txt [--measurement B.txt ...]
           [--target T.txt | --bass-shelf DB[@HZ] --tilt DB_PER_OCT[@HZ]]
           [--range LO-HI] [--max-boost DB] [--max-total-boost DB] [--q LO-HI]
           [--bands N] [--from current|flat] [--smoothing none|1/12|1/6|1/3]
           [--dry-run]

Fits the equalizer of output C (0-11) of stored mode M (0-5) so that the
measured response plus the equalizer and the output's crossover comes as
close as the limits allow to the target, and writes the fitted bands into
FILE (the rest of FILE keeps its bytes). The frequency, gain and Q of every
band are the amplifier's own steps (0.25 dB, whole Hz, Q in tenths).

  --measurement A.txt    a frequency-response file (rows "frequency SPL");
                         several are averaged in power (microphone positions)
  --smoothing S          smoothing of the average: none, 1/12, 1/6 (default)
                         or 1/3 octave
  --target T.txt         the target: rows "frequency dB", at least two,
                         log-interpolated, the end rows' levels held beyond
  --bass-shelf DB[@HZ]   or a house curve: a shelf of DB below HZ (default
                         +6 dB below 100 Hz)
  --tilt DB_PER_OCT[@HZ] and a tilt above HZ (default -1 dB/oct above 1000 Hz)
  --range LO-HI          the match range in Hz (default 30-10000); the
                         measurements must cover it
  --max-boost DB         the largest boost of one band, 0-10 (default 3;
                         0 cuts only)
  --max-total-boost DB   the largest boost of the whole equalizer at any
                         frequency, 0-10 (default 3)
  --q LO-HI              the Q range, within 0.1-10 (default 0.5-10)
  --bands N              how many bands may be on (default every band the
                         output may have on)
  --from current|flat    start from the output's bands or from a flat
                         equalizer (default flat)
  --dry-run              print the fit, leave FILE as it is

The target's level is aligned to the measurement over the match range.
Prints one line
  rms before X dB, after Y dB over LO-HI Hz
(the RMS difference between predicted result and target over the match range
with the output's bands before and after the fit), then one line per fitted
band with a gain:
  band N: F Hz, G dB, Q Q
(N from 1, as peq-export numbers them). An option value out of range, a file
that cannot be read, or a measurement that does not cover the match range
prints one line and exits 2 with FILE unchanged.
)";

// Six mode slices and two global ones make eight, the same count that device push shows in its
// "slice 1 of 8" lines.
constexpr const char *presetSlicesHelp = R"(Usage: norvane-cli preset slices FILE

Prints the eight import frames (slices 0-5: the modes, 6 and 7: the global
settings) that the program sends for the file, one per line, in lowercase
hexadecimal.
)";

constexpr const char *deviceHelp = R"(Usage: norvane-cli [global options] device scan|pull|push ...

  device scan [--timeout S]   list the amplifiers in reach, one per line:
                              id, name, rssi (dBm)
  device pull FILE            connect, log in, receive the parameters and
                              write them to FILE as a preset file
  device push FILE            connect, log in, send the preset FILE slice by
                              slice, each after the previous acknowledgement

See 'norvane-cli --help' for the global options.
)";

// An empty list is no failure: once the adapter has answered, the session ends with code 0 when
// the time is up, whether or not a device was seen.
constexpr const char *scanHelp = R"(Usage: norvane-cli [global options] device scan [--timeout S]

Lists the amplifiers in reach for S seconds (default 5), one line per
device: id, name, rssi. Exit 3 when Bluetooth is not available.
)";

// The folder of FILE has to exist beforehand. The session tests that before it connects and exits
// 2 otherwise.
constexpr const char *pullHelp = R"(Usage: norvane-cli [global options] device pull FILE

Connects to the amplifier (--device, or the first one found), logs in
(--password when it asks for one), receives its parameters with progress on
standard error and writes them to FILE as a preset file. FILE is replaced
only when everything arrived.
)";

// The file is checked at two moments: its values before the connection, and its equalizer band
// allowances once the amplifier's parameters have arrived. The second check can still end in exit
// 2 after a successful login.
constexpr const char *pushHelp = R"(Usage: norvane-cli [global options] device push FILE

Checks the preset FILE (every value within what the amplifier uses: delays
up to 20 ms, Q 0.1-10, 20-20000 Hz, ...; exit 2 before connecting otherwise),
connects to the amplifier (--device, or the first one found), logs in (--password when it asks for one), sends the file's six
modes and global settings slice by slice, each after the amplifier
acknowledged the one before, with progress on standard error, and then
disconnects.
)";

// Returns the exit code besides printing, so that main can end with "return usage(...)". The text
// goes to standard error, which leaves standard output to results.
int usage(const std::string &message)
{
    std::cerr << "norvane-cli: " << message << "\nTry 'norvane-cli --help'.\n";
    return exitUsage;
}

// The command line as text. Linux hands a program bytes, which need not be
// UTF-8 (a file name can hold any byte but '/' and NUL), so they are decoded
// in a form that gives every byte back (raw_arguments.h); Windows hands it
// UTF-16, which Qt reads.
QStringList commandLine([[maybe_unused]] int argc, [[maybe_unused]] char **argv)
{
#ifdef _WIN32
    // argc and argv are not used here. Qt needs its application object for this call, so main
    // creates that first.
    return QCoreApplication::arguments();
#else
    QStringList arguments;
    // Index 0 is included because QCommandLineParser::parse takes the first entry for the
    // program's name and skips it.
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromStdU16String(norvane_cli::decodeArgument(argv[i])));
    return arguments;
#endif
}

// An argument as the bytes (on Windows the UTF-8) it came as.
std::string bytesOf(const QString &argument)
{
#ifdef _WIN32
    return argument.toStdString();
#else
    // Reverses the decoding done in commandLine, so a file name that is not UTF-8 still opens the
    // file it names. toStdString() would write UTF-8 instead of giving the original bytes back.
    return norvane_cli::encodeArgument(argument.toStdU16String());
#endif
}

// Builds the path from the platform's own character type: wide characters on Windows, where a
// narrow string would be read in the current code page and not as UTF-8, and plain bytes
// elsewhere.
std::filesystem::path pathOf(const QString &argument)
{
#ifdef _WIN32
    return std::filesystem::path(argument.toStdWString());
#else
    return std::filesystem::path(bytesOf(argument));
#endif
}

// simulate has three states, which createBackend receives as they are: unset without --simulate,
// set but empty for the bare option, and set to the text after the equals sign. rest keeps the
// order of the other arguments, with the program's name in front.
struct Arguments {
    std::optional<std::string> simulate;
    std::vector<QString> rest;
};

// --simulate takes an optional value, which QCommandLineParser cannot
// express, so it is taken out before the parser sees the arguments.
Arguments splitSimulate(const QStringList &arguments)
{
    Arguments split;
    for (const QString &argument : arguments) {
        // The bare form takes no following word, so in "--simulate device scan" the command stays
        // a command. In the other form the prefix "--simulate=" is 11 characters long, so
        // "--simulate=interval=5" gives "interval=5". If the option is repeated, the last one
        // counts.
        if (argument == "--simulate")
            split.simulate = std::string();
        else if (argument.startsWith("--simulate="))
            split.simulate = bytesOf(argument.mid(11));
        else
            split.rest.push_back(argument);
    }
    return split;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come first: Qt takes its own options out of argc and argv, which are read after this,
    // and the event loop further down needs an application object.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("norvane-cli");
    // argc and argv as QCoreApplication left them, its own options taken out.
    const Arguments arguments = splitSimulate(commandLine(argc, argv));

    QCommandLineParser parser;
    // By default Qt reads a single dash as a cluster of one-letter options, so -mode would be -m
    // -o -d -e. In this mode it is the same as --mode, and -h still works because h is declared as
    // a name.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An ordinary option instead of addHelpOption(), since the tool prints its own texts and Qt's
    // descriptions are not shown. In the declarations below, the third argument is what makes an
    // option take a value; without it the option is a flag.
    const QCommandLineOption help({"h", "help"}, "help");
    const QCommandLineOption password("password", "password", "NNNNNN");
    const QCommandLineOption device("device", "device", "ID");
    const QCommandLineOption timeout("timeout", "timeout", "S");
    const QCommandLineOption verbose("verbose", "verbose");
    const QCommandLineOption mode("mode", "mode", "M");
    const QCommandLineOption output("output", "output", "C");
    parser.addOptions({help, password, device, timeout, verbose, mode, output});
    // preset auto-eq
    const QCommandLineOption measurement("measurement", "measurement", "A.txt");
    const QCommandLineOption target("target", "target", "T.txt");
    const QCommandLineOption bassShelf("bass-shelf", "bass-shelf", "DB[@HZ]");
    const QCommandLineOption tilt("tilt", "tilt", "DB_PER_OCT[@HZ]");
    const QCommandLineOption range("range", "range", "LO-HI");
    const QCommandLineOption maxBoost("max-boost", "max-boost", "DB");
    const QCommandLineOption maxTotalBoost("max-total-boost", "max-total-boost", "DB");
    const QCommandLineOption q("q", "q", "LO-HI");
    const QCommandLineOption bands("bands", "bands", "N");
    const QCommandLineOption from("from", "from", "current|flat");
    const QCommandLineOption smoothing("smoothing", "smoothing", "S");
    const QCommandLineOption dryRun("dry-run", "dry-run");
    // preset response and align
    const QCommandLineOption outputs("outputs", "outputs", "C,C");
    // Qt matches whole option names only, so --outputs and --output do not get in each other's
    // way.
    parser.addOption(outputs);
    parser.addOptions({measurement, target, bassShelf, tilt, range, maxBoost, maxTotalBoost, q,
                       bands, from, smoothing, dryRun});
    // parse() only reports a failure. process() would print a message of its own and leave with
    // code 1, where this tool promises 2 for a usage error. One parser knows the options of all
    // commands, so names are judged here and values only in the branch that uses them.
    if (!parser.parse(QStringList(arguments.rest.begin(), arguments.rest.end())))
        return usage(bytesOf(parser.errorText()));

    const QStringList words = parser.positionalArguments();
    // A missing word reads as empty text, so the tests below can compare without asking for the
    // count first.
    const auto word = [&words](int index) {
        return index < words.size() ? bytesOf(words[index]) : std::string();
    };
    // Has no such check for a missing word: call it only with an index that the word count has
    // confirmed.
    const auto file = [&words](int index) { return pathOf(words[index]); };
    // Help comes before the counts and values are checked, so "preset curve --help" works without
    // a FILE and exits 0. An unknown option has already ended the program above.
    if (parser.isSet(help) && word(0) == "preset") {
        const std::string command = word(1);
        std::cout << (command == "new"          ? presetNewHelp
                      : command == "dump"       ? presetDumpHelp
                      : command == "diff"       ? presetDiffHelp
                      : command == "curve"      ? presetCurveHelp
                      : command == "slices"     ? presetSlicesHelp
                      : command == "peq-import" ? presetPeqImportHelp
                      : command == "peq-export" ? presetPeqExportHelp
                      : command == "auto-eq"    ? presetAutoEqHelp
                      : command == "response"   ? presetResponseHelp
                      : command == "align"      ? presetAlignHelp
                                                : presetHelp);
        return exitSuccess;
    }
    if (parser.isSet(help)) {
        // A first word other than device, or none at all, gets the global text; preset was handled
        // above.
        if (word(0) != "device")
            std::cout << globalHelp << simulated::AmplifierOptions::help(2);
        else if (word(1) == "scan")
            std::cout << scanHelp;
        else if (word(1) == "pull")
            std::cout << pullHelp;
        else if (word(1) == "push")
            std::cout << pushHelp;
        else
            std::cout << deviceHelp;
        return exitSuccess;
    }
    if (words.isEmpty())
        return usage("a command is missing");
    if (word(0) == "preset") {
        // The preset commands drop log lines even with --verbose, which is read only on the device
        // path further down.
        engine::setLogSink([](std::string_view) {});
        const std::string command = word(1);
        // The parser has already separated the options from the words, so what remains is preset,
        // the command and its files: "preset diff A B" has 2 + 2 words, "preset dump FILE" has 2 +
        // 1.
        const int files = command == "diff" || command == "peq-import" ? 2 : 1;
        // A new command needs its name here and a branch of its own below. With the name alone it
        // would fall through to presetSlices at the end of this block.
        const bool known = command == "new" || command == "dump" || command == "diff" ||
                           command == "curve" || command == "slices" || command == "peq-import" ||
                           command == "peq-export" || command == "auto-eq" ||
                           command == "response" || command == "align";
        if (!known) {
            return usage(command.empty()
                             ? "preset: a command is missing (new, dump, diff, curve, "
                               "slices, peq-import, peq-export, auto-eq, response, align)"
                             : "preset: unknown command '" + command + "'");
        }
        // peq-export writes to standard output without a second file.
        const bool fileCountFits =
            words.size() == 2 + files || (command == "peq-export" && words.size() == 4);
        // Past this test file(2) exists, and file(3) does for diff and peq-import; peq-export
        // looks at the count again.
        if (!fileCountFits) {
            return usage("preset " + command + " needs " +
                         (files == 2 ? std::string("two files") : std::string("exactly one FILE")));
        }
        // Tells three cases apart: an option not given is nullopt, "3" is 3, and text that is no
        // whole number, such as "3a", becomes -1. That lies outside 0-5 for modes and 0-11 for
        // outputs, so a mistyped value does not look like a missing option.
        const auto number = [&parser](const QCommandLineOption &option) -> std::optional<long> {
            if (!parser.isSet(option))
                return std::nullopt;
            bool ok = false;
            const long value = parser.value(option).toLong(&ok);
            return ok ? std::optional<long>(value) : std::optional<long>(-1);
        };
        // The commands get their output streams as parameters and return the exit code, which main
        // passes on unchanged.
        if (command == "new")
            return norvane_cli::presetNew(file(2), std::cerr);
        if (command == "dump")
            return norvane_cli::presetDump(file(2), std::cout, std::cerr);
        if (command == "diff")
            return norvane_cli::presetDiff(file(2), file(3), std::cout, std::cerr);
        if (command == "curve")
            return norvane_cli::presetCurve(file(2), number(mode), number(output), std::cout,
                                            std::cerr);
        // The two files are told apart by their order alone. In "preset peq-import P --mode 0
        // --output 1 T.txt" the options drop out, so file(2) is P, the preset, and file(3) is
        // T.txt, the filter text.
        if (command == "peq-import") {
            return norvane_cli::presetPeqImport(file(2), number(mode), number(output), file(3),
                                                std::cout, std::cerr);
        }
        if (command == "peq-export") {
            // An unset path stands for standard output.
            const auto peq = words.size() == 4 ? std::optional(file(3)) : std::nullopt;
            return norvane_cli::presetPeqExport(file(2), number(mode), number(output), peq,
                                                std::cout, std::cerr);
        }
        // Hands a value on as text without judging it. An option that was not given stays distinct
        // from one given with an empty value.
        const auto text = [&parser](const QCommandLineOption &option) {
            return parser.isSet(option) ? std::optional(bytesOf(parser.value(option)))
                                        : std::nullopt;
        };
        if (command == "auto-eq") {
            norvane_cli::AutoEqOptions options;
            // --measurement may be given several times, and values() returns all of them in the
            // order of the command line. For that reason it is not among the options checked for
            // repetition below.
            for (const QString &path : parser.values(measurement))
                options.measurements.push_back(pathOf(path));
            // An option given twice would leave one of its values unused without a word.
            for (const auto *option :
                 {&target, &bassShelf, &tilt, &range, &maxBoost, &maxTotalBoost, &q, &bands, &from,
                  &smoothing, &mode, &output}) {
                // value() returns the last of several values, so it is the earlier one that would
                // be lost. The message names the option by its first declared name.
                if (parser.values(*option).size() > 1)
                    return usage("--" + bytesOf(option->names().front()) + " is given twice");
            }
            // The target is a file and becomes a path; the options after it are passed on as text.
            if (parser.isSet(target))
                options.target = pathOf(parser.value(target));
            options.bassShelf = text(bassShelf);
            options.tilt = text(tilt);
            options.range = text(range);
            options.maxBoost = text(maxBoost);
            options.maxTotalBoost = text(maxTotalBoost);
            options.q = text(q);
            options.bands = text(bands);
            options.from = text(from);
            options.smoothing = text(smoothing);
            options.dryRun = parser.isSet(dryRun);
            return norvane_cli::presetAutoEq(file(2), number(mode), number(output), options,
                                             std::cout, std::cerr);
        }
        if (command == "response" || command == "align") {
            // This list serves both commands. --measurement is again left out, as it is repeated
            // once per output.
            for (const auto *option : {&outputs, &mode, &range}) {
                if (parser.values(*option).size() > 1)
                    return usage("--" + bytesOf(option->names().front()) + " is given twice");
            }
            norvane_cli::AlignOptions options;
            options.outputs = text(outputs);
            // Kept as whole text, unlike in auto-eq: each value has the form C=A.txt, an output
            // and a file in one, and is not a path by itself.
            for (const QString &speaker : parser.values(measurement))
                options.measurements.push_back(bytesOf(speaker));
            // response returns before --range and --dry-run are read, which only align receives.
            if (command == "response") {
                return norvane_cli::presetResponse(file(2), number(mode), options.outputs,
                                                   options.measurements, std::cout, std::cerr);
            }
            options.range = text(range);
            options.dryRun = parser.isSet(dryRun);
            return norvane_cli::presetAlign(file(2), number(mode), options, std::cout, std::cerr);
        }
        // Only slices gets here, since the other names accepted above have returned by now.
        return norvane_cli::presetSlices(file(2), std::cout, std::cerr);
    }
    if (word(0) != "device")
        return usage("unknown command '" + word(0) + "'");
    const std::string command = word(1);
    if (command != "scan" && command != "pull" && command != "push")
        return usage(command.empty() ? "device: a command is missing (scan, pull, push)"
                                     : "device: unknown command '" + command + "'");
    // "device scan" is two words; pull and push have FILE as a third, which is what makes file(2)
    // valid at the end of main.
    const int expectedWords = command == "scan" ? 2 : 3;
    if (words.size() != expectedWords) {
        return usage(command == "scan" ? "device scan takes no file"
                                       : "device " + command + " needs exactly one FILE");
    }

    norvane_cli::SessionOptions options;
    if (parser.isSet(password)) {
        const QString text = parser.value(password);
        // Exactly six characters, each of them 0-9. isDigit() alone also accepts the digits of
        // other scripts, hence the limit to ASCII in the loop.
        bool digits = text.size() == 6;
        for (const QChar c : text)
            digits = digits && c.isDigit() && c.unicode() < 128;
        if (!digits)
            return usage("--password must be six digits");
        // The conversion cannot fail after the check, as the largest value is 999999. Leading
        // zeros disappear in the number: 001234 is passed on as 1234.
        options.password = text.toUInt();
    }
    if (parser.isSet(device)) {
        // The session would treat an empty id as a chosen device and scan for a match until its
        // time-out, so it is refused here.
        if (parser.value(device).isEmpty())
            return usage("--device needs an id");
        options.deviceId = bytesOf(parser.value(device));
    }
    // One option replaces two defaults: a scan listens for 5 s, while pull and push give up after
    // 10 s without progress, the value set in SessionOptions.
    engine::Milliseconds scanDuration{5000};
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        // Timers count whole milliseconds: less than one would be no wait.
        const auto milliseconds = ok ? std::llround(seconds * 1000) : 0;
        // 2.5 becomes 2500 ms and passes; 0.0004 rounds to 0 ms and is refused. The upper limit is
        // a negated comparison so that NaN, for which "seconds <= 3600" is false, is refused too.
        if (!ok || !(seconds <= 3600) || milliseconds < 1)
            return usage("--timeout must be a number of seconds from 0.001 to 3600");
        options.timeout = engine::Milliseconds(milliseconds);
        scanDuration = options.timeout;
    }
    // Silences only the log. The session's progress lines reach standard error through a callback
    // of their own either way.
    if (!parser.isSet(verbose))
        engine::setLogSink([](std::string_view) {});

    // The order of the objects from here on matters, because they are destroyed in reverse: the
    // session goes first, while the loop on which it cancels its timers and the plugin still
    // exist.
    engine::QtEventLoop loop;
    engine::Engine engine(loop);
    // The result holds either a backend or a text saying why there is none; the text ends the
    // program as a usage error with code 2.
    auto backend = bluetoothle_plugin::createBackend(loop, arguments.simulate);
    if (auto *error = std::get_if<std::string>(&backend))
        return usage(*error);
    // std::get throws on the wrong alternative, so the test for the text has to come before it.
    // The backend is moved out of the result, and what the registration returns is held in a
    // variable until main ends, although nothing below reads it.
    const auto plugin = bluetoothle_plugin::BluetoothlePluginRegisterWithRegistrar(
        engine, std::get<std::unique_ptr<bluetoothle_plugin::Backend>>(std::move(backend)));

    // Declared before the session because the finished callback writes to it by reference. The
    // loop's own return value would not do, as a session can end before the loop runs.
    int exitCode = exitSuccess;
    norvane_cli::DeviceSession session(
        loop, options,
        [&exitCode](const norvane_cli::Outcome &outcome) {
            exitCode = outcome.exitCode;
            if (!outcome.message.empty())
                std::cerr << "norvane-cli: " << outcome.message << '\n';
            // Ends exec() if the loop is running. Before that the call has no effect, which the
            // test of isFinished() below makes up for.
            QCoreApplication::exit(outcome.exitCode);
        },
        [](const std::string &line) { std::cerr << line << '\n'; });

    if (command == "scan") {
        session.scan(scanDuration, [](const bluetoothle::ScanResult &result) {
            // Results go to standard output, separated by tabs. std::endl flushes each line, so a
            // program reading through a pipe sees a device as soon as it is found.
            std::cout << result.deviceId << '\t' << result.name << '\t' << result.rssi << std::endl;
        });
    } else if (command == "pull") {
        session.pull(file(2));
    } else {
        session.push(file(2));
    }
    // pull and push can refuse their file before they return, and exit() then came too early to
    // count. Entering exec() after that would wait for an end that has already been reported.
    if (session.isFinished())
        return exitCode;
    // Runs the timers and Bluetooth callbacks until the finished callback calls exit().
    QCoreApplication::exec();
    return exitCode;
}

// The preset commands that tune from measurements: the automatic equalizer, the sum of
// outputs and their time alignment.

#include "quorin/core/analysis/auto_eq.h"
#include "quorin/core/files/file_formats.h"
#include "quorin/core/store/value_ranges.h"
#include "tools/norvane-cli/command_table.h"
#include "tools/norvane-cli/preset_commands.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace norvane_cli {
namespace {

using quorin::files::FileRole;
using quorin::files::formatList;

// Shared by the three commands so that they describe the mode alike. The run functions ask for it
// by the name "mode", so a new name has to be given there too.
OptionSpec modeOption()
{
    return {.name = "mode", .valueName = "M", .help = "the stored mode, 0-5"};
}

// `what` completes the help sentence: "the fit" becomes "print the fit, leave FILE as it is". The
// empty value name goes with an option that is a plain flag, which the run functions query through
// isSet.
OptionSpec dryRunOption(const char *what)
{
    return {.name = "dry-run",
            .valueName = {},
            .help = std::string("print ") + what + ", leave FILE as it is"};
}

// What the range of audio frequencies is, as the help writes it: "20 <= LO < HI <= 20000".
std::string audioSpan()
{
    char text[64];
    // The limits come from the range that parseAudioRange checks against, so the help follows when
    // they change.
    std::snprintf(text, sizeof text, "%g <= LO < HI <= %g", quorin::ranges::frequency.minimum,
                  quorin::ranges::frequency.maximum);
    return text;
}

// Used by response and align, where a measurement is tied to an output as C=FILE. The list of
// formats is asked from the library rather than typed here.
std::string outputMeasurementsHelp()
{
    return "the measurement of output C's speaker, for outputs of\n--outputs (formats: " +
           formatList(FileRole::measurement) + ")";
}

// Passes the option values on as unparsed text; presetAutoEq checks them and words the refusals.
// The names asked for here must match those in autoEqOptions, since nothing but the strings
// connects the two.
int runAutoEq(const Invocation &invocation)
{
    AutoEqOptions options;
    // Here a measurement is a bare file path, unlike in response and align, where readGroup still
    // has to split off the output and so needs the raw text.
    options.measurements = invocation.paths("measurement");
    options.target = invocation.path("target");
    options.bassShelf = invocation.text("bass-shelf");
    options.tilt = invocation.text("tilt");
    options.range = invocation.text("range");
    options.maxBoost = invocation.text("max-boost");
    options.maxTotalBoost = invocation.text("max-total-boost");
    options.q = invocation.text("q");
    options.bands = invocation.text("bands");
    options.from = invocation.text("from");
    options.smoothing = invocation.text("smoothing");
    options.dryRun = invocation.isSet("dry-run");
    // Mode and output go over as optional numbers, so leaving one out is dealt with further on and
    // not here. Results go to standard output and messages to standard error, which keeps the
    // results fit for piping.
    return presetAutoEq(invocation.file(0), invocation.number("mode"), invocation.number("output"),
                        options, std::cout, std::cerr);
}

// Needs no options struct, as it has just two option values besides the mode. The outputs and
// measurements stay text for readGroup, which checks them against each other.
int runResponse(const Invocation &invocation)
{
    return presetResponse(invocation.file(0), invocation.number("mode"), invocation.text("outputs"),
                          invocation.texts("measurement"), std::cout, std::cerr);
}

// Collects the texts for presetAlign. An absent --range stays absent here, which is what makes
// presetAlign fall back to the region around the crossovers.
int runAlign(const Invocation &invocation)
{
    AlignOptions options;
    options.outputs = invocation.text("outputs");
    options.measurements = invocation.texts("measurement");
    options.range = invocation.text("range");
    options.dryRun = invocation.isSet("dry-run");
    return presetAlign(invocation.file(0), invocation.number("mode"), options, std::cout,
                       std::cerr);
}

// Describes the options that runAutoEq reads. The bounds are taken from the library's ranges, but
// the defaults in the help are typed out, so a change to the defaults in Limits, HouseCurve or
// AutoEqSettings must be repeated here.
std::vector<OptionSpec> autoEqOptions()
{
    const auto q = quorin::ranges::qValue;
    char qRange[96];
    // %g shows the limits without trailing zeros, in the same form as the refusal of a bad --q.
    // The default span in the text is written by hand.
    std::snprintf(qRange, sizeof qRange, "the Q range, within %g-%g (default 0.5-10)", q.minimum,
                  q.maximum);
    char boost[96];
    // The bracket is left open on purpose: --max-boost goes on with a note that 0 only cuts and
    // then closes it, while --max-total-boost closes it at once. Closing it here would break both
    // help texts.
    std::snprintf(boost, sizeof boost, "0-%g (default 3", quorin::ranges::gain.maximum);
    return {
        modeOption(),
        {.name = "output", .valueName = "C", .help = "the output to fit, 0-11"},
        {.name = "measurement",
         .valueName = "A.txt",
         .help = "a frequency-response file (rows \"frequency SPL\");\n"
                 "several are averaged in power (microphone positions);\nformats: " +
                 formatList(FileRole::measurement),
         .repeatable = true},
        {.name = "smoothing",
         .valueName = "S",
         .help = "smoothing of the average: none, 1/12, 1/6 (default)\nor 1/3 octave"},
        {.name = "target",
         .valueName = "T.txt",
         .help = "the target: rows \"frequency dB\", at least two,\n"
                 "log-interpolated, the end rows' levels held beyond;\nformats: " +
                 formatList(FileRole::target)},
        {.name = "bass-shelf",
         .valueName = "DB[@HZ]",
         .help = "or a house curve: a shelf of DB below HZ (default\n+6 dB below 100 Hz)"},
        {.name = "tilt",
         .valueName = "DB_PER_OCT[@HZ]",
         .help = "and a tilt above HZ (default -1 dB/oct above 1000 Hz)"},
        {.name = "range",
         .valueName = "LO-HI",
         .help = "the match range in Hz (default 30-10000); the\nmeasurements must cover it"},
        {.name = "max-boost",
         .valueName = "DB",
         .help = std::string("the largest boost of one band, ") + boost + ";\n0 cuts only)"},
        {.name = "max-total-boost",
         .valueName = "DB",
         .help = std::string("the largest boost of the whole equalizer at any\nfrequency, ") +
                 boost + ")"},
        {.name = "q", .valueName = "LO-HI", .help = qRange},
        {.name = "bands",
         .valueName = "N",
         .help = "how many bands may be on (default every band the\noutput may have on)"},
        {.name = "from",
         .valueName = "current|flat",
         .help = "start from the output's bands or from a flat\nequalizer (default flat)"},
        dryRunOption("the fit"),
    };
}

// Ties the help, the options and runAutoEq together. The description quotes the lines presetAutoEq
// prints and the exit code for a refusal, so a change to its output formats has to be made in this
// text as well.
CommandSpec autoEqCommand()
{
    // Designated initializers must follow the order in which the struct declares its members; a
    // field added out of order does not compile. The least number of fit points is inserted from
    // the library, which is why the description is put together at run time.
    return {
        .group = "preset",
        .name = "auto-eq",
        .arguments = {"FILE"},
        .synopsis = "FILE --mode M --output C --measurement A.txt ...",
        .usage = "FILE --mode M --output C\n--measurement A.txt [--measurement B.txt ...]\n"
                 "[--target T.txt | --bass-shelf DB[@HZ] --tilt DB_PER_OCT[@HZ]]\n"
                 "[--range LO-HI] [--max-boost DB] [--max-total-boost DB] [--q LO-HI]\n"
                 "[--bands N] [--from current|flat] [--smoothing none|1/12|1/6|1/3]\n"
                 "[--dry-run]",
        .summary = "fit an output's equalizer to a target curve",
        .description =
            "Fits the equalizer of output C (0-11) of stored mode M (0-5) so that the\n"
            "measured response plus the equalizer and the output's crossover comes as\n"
            "close as the limits allow to the target, and writes the fitted bands into\n"
            "FILE (the rest of FILE keeps its bytes). The frequency, gain and Q of every\n"
            "band are the amplifier's own steps (0.25 dB, whole Hz, Q in tenths).\n\n"
            "The target's level is aligned to the measurement over the match range.\n"
            "Prints one line\n"
            "  rms before X dB, after Y dB over LO-HI Hz\n"
            "(the RMS difference between predicted result and target over the match range\n"
            "with the output's bands before and after the fit), then one line per fitted\n"
            "band with a gain:\n"
            "  band N: F Hz, G dB, Q Q\n"
            "(N from 1, as peq-export numbers them). When no fit within the limits comes\n"
            "closer to the target than the output's bands, the line\n"
            "  no change: no fit comes closer to the target than the bands now\n"
            "follows instead and FILE is left unchanged (exit 0). An option value out of\n"
            "range, a match range too narrow for the fit (without a whole Hz, or with fewer\n"
            "than " +
            std::to_string(quorin::autoeq::minimumFitPoints) +
            " of its points), a file that cannot be read, or a measurement that does\n"
            "not cover the match range prints one line and exits 2 with FILE unchanged.\n",
        .options = autoEqOptions(),
        .run = runAutoEq,
    };
}

// Describes the command that only prints, which is why it has no dry-run option. presetResponse
// writes one line per grid frequency, so the 1024 in the text holds only as long as
// gridFrequencies has that many entries.
CommandSpec responseCommand()
{
    // The usage is left empty, whereas auto-eq and align fill theirs with the options that their
    // synopsis leaves out. Here the synopsis already shows them all.
    return {
        .group = "preset",
        .name = "response",
        .arguments = {"FILE"},
        .synopsis = "FILE --mode M --outputs C[,C...] [--measurement C=A.txt ...]",
        .usage = {},
        .summary = "the complex sum of outputs (gain and phase)",
        .description =
            "Prints 1024 lines \"frequency_hz,gain_db,phase_deg\" on the equalizer curve's grid\n"
            "(20 Hz to 20 kHz): the complex sum of the outputs listed in --outputs of stored\n"
            "mode M (0..5), each as the amplifier plays it (equalizer, crossover, delay,\n"
            "polarity, volume), times its speaker's measurement where --measurement C=A.txt\n"
            "gives one (the level as measured; the phase from the file's third column, or\n"
            "estimated from the magnitude as a minimum phase, which is said on standard\n"
            "error). With one output, that output's response. \"nan\" where a measurement\n"
            "does not reach. A bad option value or an unreadable file exits 2.\n",
        .options = {modeOption(),
                    {.name = "outputs",
                     .valueName = "C[,C...]",
                     .help = "the outputs to sum, 0-11, each once"},
                    {.name = "measurement",
                     .valueName = "C=A.txt",
                     .help = outputMeasurementsHelp(),
                     .repeatable = true}},
        .run = runResponse,
    };
}

// Builds the long help text for align, with the delay limits and the audio range filled in from
// the library. The quoted result lines mirror the formats in presetAlign and have to change with
// them.
std::string alignDescription()
{
    const auto delay = quorin::ranges::delay;
    char steps[96];
    // The arguments are step, minimum and maximum, in the order of the sentence. The text stops
    // after "and" without a line break; the next piece supplies " polarities" and then the break,
    // so the two must be edited together.
    std::snprintf(steps, sizeof steps, "Searches the delays (steps of %g ms within %g-%g ms) and",
                  delay.step, delay.minimum, delay.maximum);
    return std::string(steps) +
           " polarities\nof the outputs listed in --outputs (two or more) of stored mode M "
           "(0..5) that\nmake their complex sum fullest - the least loss of the sum against the "
           "sum of\ntheir magnitudes - over the range: --range LO-HI in Hz (" +
           audioSpan() +
           "),\nby default an octave either side of each crossover between them. Each output is\n"
           "taken as the amplifier plays it, times its speaker's measurement where\n"
           "--measurement C=A.txt gives one, as in preset response. The stored delays are the\n"
           "starting point; the output that needs the least delay keeps its own. Writes the\n"
           "delays and polarities into mode M of FILE (nothing else changes; with --dry-run\n"
           "nothing is written) and prints\n"
           "  range LO-HI Hz\n"
           "  sum loss before X dB, after Y dB\n"
           "  output C: delay D ms -> E ms, polarity normal|inverted -> normal|inverted\n"
           "(the last line once per output). A bad option value, an unreadable file or\n"
           "measurements that do not cover the range print one line and exit 2 with FILE\n"
           "unchanged.\n";
}

// Describes the align command. Its --measurement help is the one response uses, as both hand their
// texts to readGroup, but its --outputs help asks for two or more, which presetAlign enforces
// after readGroup has accepted the list.
CommandSpec alignCommand()
{
    // The range appears twice in what the user reads, in the description and in the option's help.
    // Both take it from audioSpan, while the default of an octave around each crossover is typed
    // in both places.
    return {
        .group = "preset",
        .name = "align",
        .arguments = {"FILE"},
        .synopsis = "FILE --mode M --outputs C,C[,C...] [--measurement C=A.txt ...]",
        .usage = "FILE --mode M --outputs C,C[,C...]\n"
                 "[--measurement C=A.txt ...] [--range LO-HI] [--dry-run]",
        .summary = "the delays and polarities that make their sum fullest",
        .description = alignDescription(),
        .options = {modeOption(),
                    {.name = "outputs",
                     .valueName = "C,C[,C...]",
                     .help = "the outputs to align, 0-11, two or more, each once"},
                    {.name = "measurement",
                     .valueName = "C=A.txt",
                     .help = outputMeasurementsHelp(),
                     .repeatable = true},
                    {.name = "range",
                     .valueName = "LO-HI",
                     .help = "the range in Hz, " + audioSpan() +
                             "\n(default: an octave either side of each crossover)"},
                    dryRunOption("the delays and polarities")},
        .run = runAlign,
    };
}

} // namespace

// The one function here that other code can link to; the builders and run functions above are in
// an unnamed namespace. The specs are built afresh on each call, so a command added above stays
// unreachable until its builder is listed here.
std::vector<CommandSpec> presetTuningCommands()
{
    return {autoEqCommand(), responseCommand(), alignCommand()};
}

} // namespace norvane_cli

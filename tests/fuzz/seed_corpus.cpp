// Writes the seed inputs of the fuzz targets: valid frames, preset files,
// equalizer and measurement text files in the shapes measurement programs and
// system-wide equalizers write, which the fuzzers mutate.
// Usage: norvane_fuzz_seeds CORPUS_FOLDER (the folder that holds
// message_center/, config/, codec/, peq/ and measurement/).

#include "engine/message_codec.h"
#include "quorin/core/files/config.h"
#include "quorin/core/files/peq_text.h"
#include "quorin/core/protocol/message/authenticate_message.h"
#include "quorin/core/protocol/message2/import_message.h"
#include "quorin/core/protocol/message2/load_message.h"
#include "quorin/core/store/data_center.h"
#include "tests/unit/frame_builder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace {

using quorin::Bytes;

// Opening a stream does not create folders, so the target's parents are made first; a corpus
// folder that does not exist yet therefore works. Truncation lets a second run replace old seeds,
// and binary mode keeps line ends and zero bytes as given.
void write(const std::filesystem::path &path, const Bytes &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void write(const std::filesystem::path &path, const std::string &text)
{
    // Handing over Bytes selects the overload above. The length comes from the string's size, so
    // the zero bytes in UTF-16 text reach the file.
    write(path, Bytes(text.begin(), text.end()));
}

// ASCII text as UTF-16 with its byte order mark, as some Windows programs save it.
std::string utf16(const std::string &text, bool littleEndian)
{
    std::string wide = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : text) {
        // The brace form builds a string of exactly two characters, zero included, where a C
        // string would end at the zero. 'P' becomes 50 00 in little-endian order and 00 50 in
        // big-endian. This holds for ASCII only: the bytes of a multi-byte UTF-8 character would
        // each become a unit of their own.
        wide += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return wide;
}

// A loudspeaker-like response from `from` Hz up in steps of 1/`perOctave` octave:
// one row per step, the fields joined by `separator`, numbers with `decimal`.
std::string measuredRows(double from, double to, int perOctave, const std::string &separator,
                         char decimal, bool phase)
{
    std::string rows;
    for (int step = 0;; ++step) {
        // Each frequency comes from the step number instead of the previous row, so rounding
        // errors do not add up. From 20 Hz at 12 steps per octave, step 12 gives 40 Hz. `from` and
        // `perOctave` must be positive: from 0 Hz the frequency would never pass `to` and the loop
        // would not end.
        const double frequency = from * std::pow(2.0, static_cast<double>(step) / perOctave);
        if (frequency > to)
            break;
        const double octaves = std::log2(frequency / 1000);
        // A ripple on a curve that falls off on both sides of 1 kHz: 82 dB at 1000 Hz, where
        // `octaves` is 0, and about 59 dB at 20 Hz.
        const double level = 82 + 4 * std::sin(octaves * 2.1) - 0.8 * octaves * octaves;
        char line[96];
        if (phase) {
            // The remainder wraps the phase into -180 to 180 degrees: 2000 Hz gives 97.00, while
            // 4000 Hz gives 194 and is written as -166.00.
            std::snprintf(line, sizeof line, "%.3f%s%.3f%s%.2f", frequency, separator.c_str(),
                          level, separator.c_str(), std::remainder(octaves * 97.0, 360.0));
        } else {
            std::snprintf(line, sizeof line, "%.3f%s%.3f", frequency, separator.c_str(), level);
        }
        std::string text = line;
        // This replaces every point in the finished row, the separator's too, so a separator must
        // not contain one. It must also differ from `decimal`, or fields and decimals could not be
        // told apart.
        if (decimal != '.')
            std::replace(text.begin(), text.end(), '.', decimal);
        rows += text + "\n";
    }
    return rows;
}

void writeEqualizerSeeds(const std::filesystem::path &folder)
{
    // Besides plain bands, this text has padded columns, a frequency in kHz, a filter switched
    // off, one without a type and one whose width is given in octaves instead of Q.
    write(folder / "room_eq_generic.txt",
          "Filter Settings file\n"
          "\n"
          "Room EQ V5.20\n"
          "Dated: 12-Mar-2021 21:15:32\n"
          "\n"
          "Notes:FL measured at the driver's seat\n"
          "\n"
          "Equaliser: Generic\n"
          "Averages 1\n"
          "Filter  1: ON  PK       Fc   63.5 Hz  Gain  -6.00 dB  Q  4.00\n"
          "Filter  2: ON  PK       Fc    125 Hz  Gain  -3.50 dB  Q  2.10\n"
          "Filter  3: ON  PK       Fc   1.25 kHz Gain   2.00 dB  Q  1.41\n"
          "Filter  4: OFF PK       Fc   2000 Hz  Gain   4.00 dB  Q  1.00\n"
          "Filter  5: ON  None\n"
          "Filter  6: ON  PK       Fc   8000 Hz  Gain  -7.20 dB  BW Oct 0.33\n");
    // The same text goes out once as single bytes and once as UTF-16, so those two seeds differ in
    // encoding alone. Its lines end in CR LF, and its HP and LP filters carry no gain.
    const std::string system = "Preamp: -6.2 dB\r\n"
                               "Filter 1: ON PK Fc 105 Hz Gain -3.0 dB Q 0.70\r\n"
                               "Filter 2: ON PK Fc 210 Hz Gain 2.5 dB Q 1.41\r\n"
                               "Filter 3: ON HP Fc 30 Hz\r\n"
                               "Filter 4: ON LP Fc 18000 Hz Q 0.707\r\n"
                               "Filter 5: ON PK Fc 3150 Hz Gain -4.75 dB Q 3.2\r\n";
    write(folder / "system_equalizer.txt", system);
    write(folder / "system_equalizer_utf16le.txt", utf16(system, true));
    write(folder / "shelves_utf16be.txt",
          utf16("Preamp: -4 dB\nFilter 1: ON LSC Fc 105 Hz Gain 5.5 dB Q 0.71\n"
                "Filter 2: ON PK Fc 400 Hz Gain -2 dB Q 1\n"
                "Filter 3: ON HSC Fc 10000 Hz Gain -3 dB Q 0.71\n",
                false));
    write(folder / "decimal_comma.txt", "Preamp: -3,5 dB\n"
                                        "Filter 1: ON PK Fc 63,5 Hz Gain -7,20 dB Q 1,41\n"
                                        "Filter 2: ON PK Fc 800 Hz Gain 0,1 dB Q 2,0\n"
                                        "Filter 3: ON PK Fc 2,5 kHz Gain 3,25 dB Q 0,9\n");
    // Filters without numbers, two bands at 100 Hz with opposite gains, and bands at 19 and 25000
    // Hz, just outside the range the crossover line names.
    write(folder / "crossover_and_ties.txt",
          "# Crossover: HP 60 Hz 12 dB/oct; LP 20000 Hz 0 dB/oct\n"
          "Filter: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41\n"
          "Filter: ON PK Fc 100 Hz Gain 2.0 dB Q 4.0\n"
          "Filter: ON PK Fc 19 Hz Gain 12 dB Q 0.05\n"
          "Filter: ON PK Fc 25000 Hz Gain -40 dB Q 12\n");
}

void writeMeasurementSeeds(const std::filesystem::path &folder)
{
    const std::string roomEq = "* Measurement data measured by REW V5.20\n"
                               "* Source: Default device\n"
                               "* Format: 1/48 octave smoothing\n"
                               "* Dated: 12-Mar-2021 21:20:04\n"
                               "* Measurement: FL\n"
                               "* Smoothing: 1/12 octave\n"
                               "* Frequency Step: 1/12 octave\n"
                               "* Start Frequency: 20.000 Hz\n"
                               "*\n"
                               "* Freq(Hz) SPL(dB) Phase(degrees)\n";
    // Header and rows are joined before any encoding. 20 to 20000 Hz is just under ten octaves, so
    // 12 steps per octave give 120 rows here and 6 per octave give 60 in the UTF-16 file.
    write(folder / "room_eq.txt", roomEq + measuredRows(20, 20000, 12, " ", '.', true));
    write(folder / "room_eq_utf16le.txt",
          utf16(roomEq + measuredRows(20, 20000, 6, " ", '.', true), true));
    // The heading ends in CR LF but the rows in LF alone, so this seed mixes line ends.
    write(folder / "analyser_tabs.txt", "Frequency (Hz)\tMagnitude (dB)\tPhase (deg)\r\n" +
                                            measuredRows(10, 24000, 8, "\t", '.', true));
    // 16000 Hz is exactly nine octaves above 31.25 Hz, and the upper limit is inclusive, so the
    // 28th and last row lies right on it.
    write(folder / "spreadsheet.csv",
          "Freq,SPL\n" + measuredRows(31.25, 16000, 3, ",", '.', false));
    write(folder / "decimal_comma.txt",
          "# Frequenz;Pegel\n" + measuredRows(20, 20000, 3, ";", ',', false));
}

using quorin::testing::longFrame;

// Puts one byte in front of the stream. The stream is taken by value, so the caller's frame stays
// without that byte and can be used again, as `identity` is in the mixed seed.
Bytes withSeed(std::uint8_t seed, Bytes stream)
{
    stream.insert(stream.begin(), seed);
    return stream;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: norvane_fuzz_seeds CORPUS_FOLDER\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const auto frames = root / "message_center";
    write(frames / "reply", withSeed(1, {0xEF, 0xF6, 0x03, 0x00, 0x00, 0x00, 0x00}));
    Bytes identity{0xEF, 0x09, 0x40};
    // The count must agree with the 0x40 (64) in the frame's head. The data are three zero bytes,
    // then letters from 'D' on that start again at 'A' after 'Z'.
    for (int i = 0; i < 64; ++i)
        identity.push_back(static_cast<std::uint8_t>(i < 3 ? 0 : 'A' + i % 26));
    // The checksum covers the 64 data bytes and leaves out the three head bytes. It is computed
    // before push_back changes the vector, so the view still refers to valid storage.
    identity.push_back(quorin::Message::checksum(quorin::ByteView(identity).subspan(3)));
    write(frames / "identity", withSeed(7, identity));
    write(frames / "ack", withSeed(3, longFrame({0x01, 0x00})));

    Bytes image(quorin::parameterImageSize, 0);
    image[45] = 36;
    // Together with the line above this fills bytes 45 to 51, so the image must be at least 52
    // bytes long.
    for (int pair = 0; pair < 6; ++pair)
        image[46 + pair] = 36;
    Bytes load = longFrame(image);
    // A stray 0x55 and a short frame come before the complete identity frame, so the reader has to
    // find frame starts inside a stream.
    Bytes mixed = {0x55, 0xEF, 0x42, 0x01, 0x05, 0x05};
    mixed.insert(mixed.end(), identity.begin(), identity.end());
    write(frames / "mixed", withSeed(5, mixed));
    // The reply is appended to the framed image, not to the image itself, so one stream carries
    // two frames back to back.
    load.insert(load.end(), {0xEF, 0xF6, 0x03, 0x02, 0x00, 0x00, 0x02});
    write(frames / "image_then_reply", withSeed(20, load));

    const auto codec = root / "codec";
    write(codec / "scan_result",
          engine::codec::encode(engine::Map{{"type", "ScanResult"},
                                            {"name", "DSP"},
                                            {"deviceId", "C0:FF:EE:00:00:01"},
                                            {"manufacturerData", engine::Bytes{0x4E, 0x56}},
                                            {"rssi", -45}}));
    // A map inside a map, holding a list with an integer, a fraction, a boolean and a
    // default-constructed value, for nesting and mixed types in one message.
    write(codec / "value_event",
          engine::codec::encode(engine::Map{
              {"deviceId", "X"},
              {"characteristicValue",
               engine::Map{{"characteristic", "0000ae02-0000-1000-8000-00805f9b34fb"},
                           {"value", engine::List{engine::Value(0xEF), engine::Value(2.5),
                                                  engine::Value(true), engine::Value()}}}}}));
    write(codec / "method_call",
          engine::codec::encodeMethodCall("connect", engine::Map{{"deviceId", "X"}}));

    const auto presets = root / "config";
    auto &store = quorin::DataCenter::instance();
    // `store` refers to the shared instance, so this must be written before the edits below, which
    // would otherwise end up in the default preset.
    write(presets / "default.tuner", quorin::Config::encode(store));
    for (int mode = 0; mode < quorin::modeCount; ++mode) {
        // The mode number also serves as index inside the mode, so each mode differs in place and
        // value: mode 2 gets volume -500 at index 2 and a band with 1002. The inner arrays
        // therefore need at least modeCount entries.
        store.modes[mode].volumes[mode] = -250 * mode;
        store.modes[mode].equalizers[mode][mode] = {1, 300, 1000 + mode, 25};
        store.modes[mode].crossOvers[mode] = {80, -12, 8000, -24};
    }
    store.highMixInputs[2].phase = 1;
    store.noises[1].isOn = 1;
    store.noiseSlave = true;
    store.modeMask = 0x3F;
    write(presets / "edited.tuner", quorin::Config::encode(store));

    writeEqualizerSeeds(root / "peq");
    // What the program itself exports: two bands at one frequency and a crossover.
    store.selectMode(2);
    // These bands are set after edited.tuner was encoded and so are not in that preset. The
    // crossover is the one the loop above put at index 2 of mode 2.
    store.activeMode.equalizers[2][10] = {1, -450, 200, 14};
    store.activeMode.equalizers[2][11] = {1, 125, 200, 30};
    write(root / "peq" / "exported.txt", quorin::tuning::toPeqText(store, 2));
    writeMeasurementSeeds(root / "measurement");
    return 0;
}

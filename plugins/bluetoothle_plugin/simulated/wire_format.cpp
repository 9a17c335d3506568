/*
 * Turns amplifier modes, globals and presets into big-endian byte blocks and back, and wraps
 * payloads in checksummed short and long frames. The put and append helpers only add to the end of
 * a buffer, so the order of their calls is the layout, and each reader has to take the same fields
 * in the same order. All decoding goes through a ByteReader, whose failure mark stays set once a
 * read runs past the end. The import blocks and the preset file share the band mask, crossover,
 * bass and globals code but differ in units and in the grouping of band values.
 */
#include "plugins/bluetoothle_plugin/simulated/wire_format.h"

#include <algorithm>

namespace simulated {
namespace {

constexpr std::array<std::uint8_t, 5> presetMagic{'T', 'U', 'N', 'E', 'R'};
constexpr int presetVersion = 5;
// 5 magic bytes, 1 version byte and the 6 allowances that encodePresetFile writes before the first
// mode.
constexpr std::size_t presetHeaderSize = 12;
// The shifted one must be 64 bits wide, since a band mask reaches past bit 31.
constexpr std::uint64_t validBandBits = (std::uint64_t{1} << bandCount) - 1;

// Keeps the low eight bits, so a negative value goes out in two's complement: -1 becomes 0xFF,
// which signedByte() turns back into -1. A value outside the byte's range wraps silently; callers
// must pass values that fit.
void putByte(Bytes &out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// High byte first. The right shift keeps the sign, so -300 goes out as 0xFE 0xD4 and signedWord()
// reads -300 again.
void putWord(Bytes &out, int value)
{
    putByte(out, value >> 8);
    putByte(out, value);
}

// Packs one bit per band into five bytes, highest first: band 0 is the lowest bit of the last
// byte, band 35 is bit 3 of the first. Any nonzero `active` counts as set, so it reads back as 1.
void putBandMask(Bytes &out, const std::array<Band, bandCount> &bands)
{
    std::uint64_t mask = 0;
    for (std::size_t band = 0; band < bands.size(); ++band) {
        if (bands[band].active != 0)
            mask |= std::uint64_t{1} << band;
    }
    for (int shift = 32; shift >= 0; shift -= 8)
        putByte(out, static_cast<int>((mask >> shift) & 0xFF));
}

// Six bytes, the high side before the low side; readCrossover relies on this order.
void putCrossover(Bytes &out, const Crossover &crossover)
{
    putWord(out, crossover.highFrequency);
    putByte(out, crossover.highSlope);
    putWord(out, crossover.lowFrequency);
    putByte(out, crossover.lowSlope);
}

std::string at(const char *what, std::size_t index)
{
    return std::string(what) + " " + std::to_string(index);
}

// Refuses a mask with stray high bits before it touches the bands, so a failed call leaves them as
// they were. Only `active` is set here; the other band fields arrive later in the block.
std::optional<std::string> readBandMask(ByteReader &reader, std::array<Band, bandCount> &bands,
                                        std::size_t output)
{
    const std::uint64_t mask = reader.bandMask();
    if ((mask & ~validBandBits) != 0)
        return at("band mask with bits beyond band 35 on output", output);
    for (std::size_t band = 0; band < bands.size(); ++band)
        bands[band].active = static_cast<int>((mask >> band) & 1);
    return std::nullopt;
}

// The slopes are signed bytes. The values are stored before the slopes are checked, so on an error
// `crossover` already holds the refused ones.
std::optional<std::string> readCrossover(ByteReader &reader, Crossover &crossover,
                                         std::size_t output)
{
    crossover.highFrequency = reader.word();
    crossover.highSlope = reader.signedByte();
    crossover.lowFrequency = reader.word();
    crossover.lowSlope = reader.signedByte();
    if (!isCrossoverSlope(crossover.highSlope) || !isCrossoverSlope(crossover.lowSlope))
        return at("crossover slope out of range on output", output);
    return std::nullopt;
}

std::optional<std::string> readFlag(ByteReader &reader, int &flag, const char *what,
                                    std::size_t index)
{
    // byte() never returns a negative number, so the upper bound is the only check needed.
    const int value = reader.byte();
    if (value > 1)
        return at(what, index) + " is neither 0 nor 1";
    flag = value;
    return std::nullopt;
}

std::optional<std::string> readBass(ByteReader &reader, std::array<int, 4> &bass)
{
    // Read into a local array first: `bass` changes only when all four values are in range.
    std::array<int, 4> values{};
    for (auto &value : values)
        value = reader.byte();
    if (values[0] > 1 || values[1] > 3 || values[2] > 100 || values[3] > 100)
        return "bass settings out of range";
    bass = values;
    return std::nullopt;
}

// The globals shared by the import block and the preset file; the preset
// file has no frequency mix.
void appendGlobals(Bytes &out, const Globals &globals, int modeMask, bool withFrequencyMix)
{
    putByte(out, globals.source);
    putByte(out, globals.masterVolume);
    for (const int combiner : globals.combiners)
        putByte(out, combiner);
    putByte(out, globals.stereoMono);
    for (std::size_t kind = 0; kind < globals.mixes.size(); ++kind) {
        const auto &matrix = globals.mixes[kind];
        // Only the rows that this kind of mix has inputs for are written; readGlobals uses the
        // same counts, and rows beyond them keep what the caller had.
        for (int input = 0; input < inputCounts[kind]; ++input) {
            const auto row = static_cast<std::size_t>(input);
            for (const int percent : matrix.percent[row])
                putByte(out, percent | (matrix.phases[row] != 0 ? 0x80 : 0));
        }
    }
    // Bit 7 is the noise slave, the low bits are the gates: slave on with gates 0 and 2 gives
    // 0x85.
    int flags = globals.noiseSlave != 0 ? 0x80 : 0;
    for (std::size_t gate = 0; gate < globals.gates.size(); ++gate) {
        if (globals.gates[gate].on != 0)
            flags |= 1 << gate;
    }
    putByte(out, flags);
    for (const auto &gate : globals.gates) {
        putByte(out, gate.threshold);
        putByte(out, gate.time);
    }
    if (withFrequencyMix) {
        for (const int value : globals.frequencyMix)
            putByte(out, value);
    }
    putByte(out, modeMask);
}

std::optional<std::string> readGlobals(ByteReader &reader, Globals &into, int &modeMask,
                                       bool withFrequencyMix)
{
    into.source = reader.byte();
    if (into.source > 7)
        return "source " + std::to_string(into.source) + " out of range";
    into.masterVolume = reader.signedByte();
    for (auto &combiner : into.combiners)
        combiner = reader.signedByte();
    into.stereoMono = reader.byte();
    for (std::size_t kind = 0; kind < into.mixes.size(); ++kind) {
        auto &matrix = into.mixes[kind];
        for (int input = 0; input < inputCounts[kind]; ++input) {
            const auto row = static_cast<std::size_t>(input);
            for (auto &percent : matrix.percent[row]) {
                const int cell = reader.byte();
                percent = cell & 0x7F;
                // Seven bits can hold up to 127, so 101 to 127 have to be refused here.
                if (percent > 100)
                    return at("mix percent above 100 in kind", kind);
                // Every byte of a row carries the input's phase; the last one decides.
                matrix.phases[row] = cell >> 7;
            }
        }
    }
    const int flags = reader.byte();
    // 0x78 covers bits 3 to 6, between the gate bits and the slave bit.
    if ((flags & 0x78) != 0)
        return "noise flags with unknown bits";
    for (std::size_t gate = 0; gate < into.gates.size(); ++gate) {
        into.gates[gate].on = (flags >> gate) & 1;
        into.gates[gate].threshold = reader.signedByte();
        into.gates[gate].time = reader.signedByte();
    }
    into.noiseSlave = flags >> 7;
    if (withFrequencyMix) {
        // Bytes above 127 come out of signedByte() negative, which is why the lower bounds are
        // checked too. Without the mix in the input, `into.frequencyMix` keeps its earlier value.
        std::array<int, 3> mix{};
        for (auto &value : mix)
            value = reader.signedByte();
        if (mix[0] < 0 || mix[0] > 1 || mix[1] < 0 || mix[1] > 100 || mix[2] < 0 || mix[2] > 100)
            return "frequency mix out of range";
        into.frequencyMix = mix;
    }
    modeMask = reader.byte();
    if (modeMask >= 1 << modeCount)
        return "mode mask with bits beyond mode 5";
    // Reads past the end yield zeros, which pass the range checks above, so a short input shows up
    // only here. The mark also covers whatever the same reader took before the globals.
    if (reader.failed())
        return "globals block too short";
    return std::nullopt;
}

} // namespace

std::uint8_t checksum(ByteView bytes)
{
    // The sum may wrap without harm: unsigned overflow drops multiples of 2^32, which leaves the
    // low byte unchanged.
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes)
        sum += byte;
    return static_cast<std::uint8_t>(sum & 0xFF);
}

// The length byte counts the payload alone, without the checksum, unlike the length in longFrame.
// An empty payload still gives four bytes, with length and checksum 0.
Bytes shortFrame(std::uint8_t code, ByteView payload)
{
    // Sized once: growing a three-byte vector by the payload makes g++ 12 at -O3 warn about
    // a read past the old buffer that never happens.
    Bytes frame(3 + payload.size() + 1);
    frame[0] = shortStartToApp;
    frame[1] = code;
    frame[2] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), frame.begin() + 3);
    frame.back() = checksum(payload);
    return frame;
}

Bytes longFrame(ByteView payload)
{
    // The length includes the trailing checksum: a parameter image of 11740 bytes gives 11741,
    // sent as 0x2D 0xDD.
    const std::size_t bodyLength = payload.size() + 1;
    Bytes frame{longStart, static_cast<std::uint8_t>(bodyLength >> 8),
                static_cast<std::uint8_t>(bodyLength & 0xFF)};
    // Has to come before the payload is added, because it covers just the three bytes present now.
    // For 0xFA 0x2D 0xDD the sum is 516, so the byte is 4.
    frame.push_back(checksum(frame));
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(checksum(payload));
    return frame;
}

// A failed read does not advance, and nothing clears the mark, so a caller can read a whole block
// and ask failed() once at the end.
int ByteReader::byte()
{
    if (_position >= _bytes.size()) {
        _failed = true;
        return 0;
    }
    return _bytes[_position++];
}

int ByteReader::signedByte()
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(byte()));
}

int ByteReader::word()
{
    // Read in a statement of its own: the operands of | have no fixed evaluation order, so two
    // byte() calls in one expression could swap the bytes. uint32() does the same with its words.
    const int high = byte();
    return (high << 8) | byte();
}

int ByteReader::signedWord()
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(word()));
}

std::uint32_t ByteReader::uint32()
{
    const auto high = static_cast<std::uint32_t>(word());
    return (high << 16) | static_cast<std::uint32_t>(word());
}

std::uint64_t ByteReader::bandMask()
{
    std::uint64_t mask = 0;
    for (int i = 0; i < 5; ++i)
        mask = (mask << 8) | static_cast<std::uint64_t>(byte());
    return mask;
}

void ByteReader::skip(std::size_t count)
{
    // Compares with the bytes that remain instead of adding to the position, so a huge count
    // cannot overflow. Skipping exactly to the end is no failure; going beyond it moves to the
    // end, and later reads fail as well.
    if (count > _bytes.size() - std::min(_position, _bytes.size())) {
        _failed = true;
        _position = _bytes.size();
        return;
    }
    _position += count;
}

void appendModeBlock(Bytes &out, const Mode &mode, int modeNumber)
{
    putByte(out, modeNumber);
    for (const int volume : mode.volumes)
        putByte(out, volume);
    for (const int delay : mode.delays)
        putWord(out, delay);
    for (const int phase : mode.phases)
        putByte(out, phase);
    for (const auto &bands : mode.bands)
        putBandMask(out, bands);
    for (const auto &crossover : mode.crossovers)
        putCrossover(out, crossover);
    // Band values are grouped by field here: the gains of all outputs, then all q values, then all
    // frequencies. The preset file groups them by output instead.
    for (const auto &bands : mode.bands) {
        for (const auto &band : bands)
            putByte(out, band.gain);
    }
    for (const auto &bands : mode.bands) {
        for (const auto &band : bands)
            putByte(out, band.q);
    }
    for (const auto &bands : mode.bands) {
        for (const auto &band : bands)
            putWord(out, band.frequency);
    }
    for (const int value : mode.bass)
        putByte(out, value);
}

void appendGlobalsBlock(Bytes &out, const Globals &globals, int modeMask)
{
    appendGlobals(out, globals, modeMask, true);
}

std::optional<std::string> readModeBlock(ByteView block, Mode &into)
{
    // The exact size is demanded up front, so the function does not ask failed() after reading.
    if (block.size() != modeBlockSize)
        return "mode block of " + std::to_string(block.size()) + " bytes, expected " +
               std::to_string(modeBlockSize);
    ByteReader reader(block);
    reader.skip(1); // the mode number; blocks are placed by their slice
    for (auto &volume : into.volumes)
        volume = reader.signedByte();
    for (auto &delay : into.delays)
        delay = reader.word();
    for (std::size_t output = 0; output < into.phases.size(); ++output) {
        if (auto error = readFlag(reader, into.phases[output], "phase of output", output))
            return error;
    }
    for (std::size_t output = 0; output < into.bands.size(); ++output) {
        if (auto error = readBandMask(reader, into.bands[output], output))
            return error;
    }
    for (std::size_t output = 0; output < into.crossovers.size(); ++output) {
        if (auto error = readCrossover(reader, into.crossovers[output], output))
            return error;
    }
    for (auto &bands : into.bands) {
        for (auto &band : bands)
            band.gain = reader.signedByte();
    }
    for (auto &bands : into.bands) {
        for (auto &band : bands)
            band.q = reader.byte();
    }
    for (auto &bands : into.bands) {
        for (auto &band : bands)
            band.frequency = reader.word();
    }
    return readBass(reader, into.bass);
}

std::optional<std::string> readGlobalsBlock(ByteView block, Globals &into, int &modeMask)
{
    if (block.size() != globalsBlockSize)
        return "globals block of " + std::to_string(block.size()) + " bytes, expected " +
               std::to_string(globalsBlockSize);
    ByteReader reader(block);
    return readGlobals(reader, into, modeMask, true);
}

Bytes parameterImage(const AmplifierOptions &options, const std::array<Mode, modeCount> &modes,
                     const Globals &globals, int modeMask, int currentMode)
{
    Bytes image;
    image.reserve(parameterImageSize);
    putByte(image, 0); // code
    putByte(image, 0);
    // Option bits: mix is 1, bass 2, link 4, so mix and link together give 5.
    putWord(image, (options.mixEnabled ? 1 : 0) | (options.bassEnabled ? 2 : 0) |
                       (options.linkEnabled ? 4 : 0));
    putWord(image, 0);
    putWord(image, options.activationYear);
    putByte(image, options.activationMonth);
    putByte(image, options.activationDay);
    image.insert(image.end(), 3 + 8, 0); // activation time of day, then reserved
    // The mutes travel here, ahead of the modes, and not in the globals block.
    for (const int mute : globals.mutes)
        putByte(image, mute);
    image.insert(image.end(), channelCount, 0); // test bytes
    putByte(image, options.bands);
    for (const int allowance : options.allowances)
        putByte(image, allowance);
    // With six modes, the mode blocks, the globals block and the final byte take 6 * 1913 + 209 +
    // 1 = 11688 bytes, which leaves 52 for everything above.
    for (int mode = 0; mode < modeCount; ++mode)
        appendModeBlock(image, modes[static_cast<std::size_t>(mode)], mode);
    appendGlobalsBlock(image, globals, modeMask);
    putByte(image, currentMode);
    return image;
}

int hundredthsToQuarter(int hundredths)
{
    // 25 is odd, so an exact half never occurs.
    return hundredths >= 0 ? (hundredths + 12) / 25 : -((-hundredths + 12) / 25);
}

Bytes encodePresetFile(const PresetContent &content, const std::array<int, 6> &allowances)
{
    Bytes file(presetMagic.begin(), presetMagic.end());
    file.reserve(presetFileSize);
    putByte(file, presetVersion);
    for (const int allowance : allowances)
        putByte(file, allowance);
    for (int number = 0; number < modeCount; ++number) {
        const Mode &mode = content.modes[static_cast<std::size_t>(number)];
        putByte(file, number);
        // Stored in quarter dB, written in hundredths: -20 becomes -500, and hundredthsToQuarter
        // gives exactly -20 back.
        for (const int volume : mode.volumes)
            putWord(file, volume * 25);
        for (const int delay : mode.delays)
            putWord(file, delay);
        for (const int phase : mode.phases)
            putByte(file, phase);
        for (const auto &bands : mode.bands)
            putBandMask(file, bands);
        for (const auto &crossover : mode.crossovers)
            putCrossover(file, crossover);
        // Each output's gains, q values and frequencies stay together, so this loop cannot be
        // shared with appendModeBlock.
        for (const auto &bands : mode.bands) {
            for (const auto &band : bands)
                putWord(file, band.gain * 25);
            for (const auto &band : bands)
                putByte(file, band.q);
            for (const auto &band : bands)
                putWord(file, band.frequency);
        }
        for (const int value : mode.bass)
            putByte(file, value);
    }
    appendGlobals(file, content.globals, content.modeMask, false);
    return file;
}

std::optional<std::string> decodePresetFile(ByteView file, PresetContent &into)
{
    // Must come first, since the checks below index into the file. A longer file is accepted and
    // the bytes after the preset are ignored.
    if (file.size() < presetFileSize)
        return "preset file of " + std::to_string(file.size()) + " bytes, expected " +
               std::to_string(presetFileSize);
    if (!std::equal(presetMagic.begin(), presetMagic.end(), file.begin()) ||
        file[presetMagic.size()] != presetVersion)
        return "not a preset file of version 5";
    ByteReader reader(file.first(presetFileSize));
    // The allowances in the header are passed over and not handed to the caller.
    reader.skip(presetHeaderSize);
    for (int block = 0; block < modeCount; ++block) {
        const int number = reader.byte();
        if (number >= modeCount)
            return "mode number " + std::to_string(number) + " out of range in block " +
                   std::to_string(block);
        // The number in the block, not its position, picks the mode, so blocks may come in any
        // order. If a number repeats, the later block overwrites the earlier one, and a mode no
        // block names keeps the caller's content.
        Mode &mode = into.modes[static_cast<std::size_t>(number)];
        for (std::size_t output = 0; output < mode.volumes.size(); ++output) {
            const int volume = hundredthsToQuarter(reader.signedWord());
            // The word can hold far more than the signed byte that the import block has for a
            // volume: 3187 hundredths round to 127 and pass, 3188 round to 128 and are refused.
            if (volume < -128 || volume > 127)
                return at("volume out of range on output", output);
            mode.volumes[output] = volume;
        }
        for (auto &delay : mode.delays)
            delay = reader.word();
        for (std::size_t output = 0; output < mode.phases.size(); ++output) {
            if (auto error = readFlag(reader, mode.phases[output], "phase of output", output))
                return error;
        }
        for (std::size_t output = 0; output < mode.bands.size(); ++output) {
            if (auto error = readBandMask(reader, mode.bands[output], output))
                return error;
        }
        for (std::size_t output = 0; output < mode.crossovers.size(); ++output) {
            if (auto error = readCrossover(reader, mode.crossovers[output], output))
                return error;
        }
        for (std::size_t output = 0; output < mode.bands.size(); ++output) {
            auto &bands = mode.bands[output];
            for (auto &band : bands) {
                band.gain = hundredthsToQuarter(reader.signedWord());
                if (band.gain < -128 || band.gain > 127)
                    return at("equalizer gain out of range on output", output);
            }
            for (auto &band : bands)
                band.q = reader.byte();
            for (auto &band : bands)
                band.frequency = reader.word();
        }
        if (auto error = readBass(reader, mode.bass))
            return error;
    }
    // The final failed() check inside also answers for the mode blocks, as they came from the same
    // reader.
    return readGlobals(reader, into.globals, into.modeMask, false);
}

} // namespace simulated

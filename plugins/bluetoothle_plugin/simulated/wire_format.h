#pragma once

#include "plugins/bluetoothle_plugin/simulated/amplifier_options.h"
#include "plugins/bluetoothle_plugin/simulated/amplifier_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace simulated {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline constexpr std::uint8_t shortStartFromApp = 0xEE;
inline constexpr std::uint8_t shortStartToApp = 0xEF;
inline constexpr std::uint8_t longStart = 0xFA;

// One stored mode as the parameter image and the import slices carry it,
// starting with its mode-number byte.
inline constexpr std::size_t modeBlockSize = 1913;
// The globals as the import slices carry them: the image's globals without
// the current-mode byte.
inline constexpr std::size_t globalsBlockSize = 209;
inline constexpr std::size_t parameterImageSize = 11740;
inline constexpr std::size_t presetFileSize = 14360;

// Sum of the bytes modulo 256.
std::uint8_t checksum(ByteView bytes);
// [0xEF, code, n, payload, checksum of payload]; the payload is at most 255 bytes.
Bytes shortFrame(std::uint8_t code, ByteView payload);
// [0xFA, L hi, L lo, head checksum, payload, checksum of payload], L = payload size + 1.
Bytes longFrame(ByteView payload);

// Reads big-endian numbers; a read past the end yields 0 and marks the
// reader failed, so a missed size check never touches foreign memory.
class ByteReader {
public:
    explicit ByteReader(ByteView bytes)
        : _bytes(bytes)
    {}

    int byte();
    int signedByte();
    int word();
    int signedWord();
    std::uint32_t uint32();
    std::uint64_t bandMask(); // 40 bits
    void skip(std::size_t count);
    bool failed() const { return _failed; }

private:
    ByteView _bytes;
    std::size_t _position = 0;
    bool _failed = false;
};

// Mode block and globals block of the image and the import slices.
void appendModeBlock(Bytes &out, const Mode &mode, int modeNumber);
void appendGlobalsBlock(Bytes &out, const Globals &globals, int modeMask);

// Decoders fill `into` and return an error text on a bad value; `into` may
// then be partly filled, so callers decode into a copy and apply it whole.
// The globals block leaves the mutes alone: it does not carry them.
std::optional<std::string> readModeBlock(ByteView block, Mode &into);
std::optional<std::string> readGlobalsBlock(ByteView block, Globals &into, int &modeMask);

// The 11740-byte parameter image (long-frame payload, code 0).
Bytes parameterImage(const AmplifierOptions &options, const std::array<Mode, modeCount> &modes,
                     const Globals &globals, int modeMask, int currentMode);

// What a preset file holds: the stored modes, the globals without the mutes
// and the frequency mix, and the mode mask.
struct PresetContent {
    std::array<Mode, modeCount> modes;
    Globals globals;
    int modeMask = 1;

    bool operator==(const PresetContent &) const = default;
};

// The 14360-byte preset file; volumes and gains in hundredths of a dB.
Bytes encodePresetFile(const PresetContent &content, const std::array<int, 6> &allowances);
std::optional<std::string> decodePresetFile(ByteView file, PresetContent &into);

// Hundredths of a dB to quarter dB, rounded to nearest (halves away from zero).
int hundredthsToQuarter(int hundredths);

} // namespace simulated

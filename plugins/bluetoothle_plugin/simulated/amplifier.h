#pragma once

#include "plugins/bluetoothle_plugin/simulated/amplifier_options.h"
#include "plugins/bluetoothle_plugin/simulated/amplifier_state.h"
#include "plugins/bluetoothle_plugin/simulated/wire_format.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace simulated {

// The amplifier's side of the protocol, independent of any transport: it
// reassembles the frames the app writes, applies them to its own state and
// answers through onIndicate. State is kept in the amplifier's own units
// (volumes and equalizer gains in quarter dB, everything else as the
// parameter image carries it).
class Amplifier {
public:
    explicit Amplifier(AmplifierOptions options);

    // A central connected: a fresh session, not logged in, nothing buffered.
    void connected();
    void disconnected();
    // Bytes the app wrote to the write characteristic, in pieces of any size.
    void write(std::span<const std::uint8_t> bytes);

    // One indication of at most the indication size; frames are cut into
    // consecutive pieces.
    std::function<void(std::vector<std::uint8_t>)> onIndicate;
    // The amplifier dropped the link (a fault told it to).
    std::function<void()> onDropLink;

    const AmplifierOptions &options() const { return _options; }
    bool isConnected() const { return _connected; }
    bool isLoggedIn() const { return _loggedIn; }
    const Mode &workingMode() const { return _working; }
    const std::array<Mode, modeCount> &storedModes() const { return _stored; }
    const Globals &globals() const { return _globals; }
    int modeMask() const { return _modeMask; } // bit k set: mode k holds stored data
    int currentMode() const { return _currentMode; }
    std::optional<std::uint32_t> password() const { return _password; }
    // The 11740-byte parameter image of the current state.
    Bytes parameterImage() const;

private:
    void _takeFrames();
    // Each returns false when the head of the buffer needs more bytes.
    bool _takeShortFrame();
    bool _takeLongFrame();
    void _dropBytes(std::size_t count);

    void _handleShort(int code, ByteView payload);
    void _handleLong(ByteView payload);
    void _handleInit(ByteView payload);
    void _handleAuthenticate(ByteView payload);
    void _handlePassword(ByteView payload);
    void _handleEffect(int mode);
    void _handleSave(int mode);
    void _handleReset(int value);
    void _handleMute(ByteView payload);
    void _handleBass(ByteView payload);
    void _handleMix(ByteView payload);
    void _handleNoise(ByteView payload);
    void _handleFrequencyMix(ByteView payload);
    void _handleCrossover(ByteView payload);
    // Codes with the output in them: volume, delay, phase and the three
    // equalizer messages.
    void _handleChannelMessage(int code, ByteView payload);
    void _handleImportSlice(ByteView payload);

    void _sendFrame(Bytes frame, bool isImage = false);
    void _sendImage();
    void _sendStatus(int status);
    void _sendIdentity();
    void _dropLink();
    void _globalsChanged();

    void _loadState();
    // Writes the stored modes and globals to the state file (if any); false,
    // with a log line, when that failed (no temporary file is left).
    bool _saveState() const;

    AmplifierOptions _options;
    Mode _working;
    std::array<Mode, modeCount> _stored;
    Globals _globals;
    int _modeMask = 1;
    int _currentMode = 0;
    std::optional<std::uint32_t> _password;

    bool _connected = false;
    bool _loggedIn = false;
    Bytes _buffer;
    std::uint64_t _framesSent = 0;
    bool _ackDropPending = false;
    bool _linkDropPending = false;
};

} // namespace simulated

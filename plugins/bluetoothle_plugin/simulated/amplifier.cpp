/*
 * Turns a stream of written bytes into frames, applies them to the amplifier's state and sends the
 * replies out in pieces. Bytes collect in one buffer, from which complete, verified frames go to a
 * handler chosen by code; before login, frames other than init and authentication are discarded.
 * Sound edits go to a working copy of the current mode and reach a stored mode through a save,
 * while globals change directly and are written to the state file at once. Sending an image can
 * drop the link and end the session in the middle of a handler, so a frame leaves the buffer
 * before it is handled.
 */
#include "plugins/bluetoothle_plugin/simulated/amplifier.h"

#include "engine/atomic_file.h"
#include "engine/log.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace simulated {
namespace {

// Short-frame codes the app sends.
constexpr int codeEffect = 1;
constexpr int codeMute = 3;
constexpr int codeSource = 5;
constexpr int codeMasterVolume = 7;
constexpr int codeBass = 10;
constexpr int codeMix = 13;
constexpr int codeNoise = 14;
constexpr int codeReset = 15;
constexpr int codeVolume = 17;
constexpr int codeDelay = 33;
constexpr int codePhase = 49;
constexpr int codeEqualizerGain = 65;
constexpr int codeCrossover = 81;
constexpr int codeEqualizerQ = 113;
constexpr int codeEqualizerFrequency = 129;
constexpr int codeAuthenticate = 240;
constexpr int codePassword = 241;
constexpr int codeFrequencyMix = 242;
constexpr int codeSave = 243;
constexpr int codeInit = 247;

// Codes that carry the output: 16 codes are reserved for each kind so that
// an output beyond 11 is recognised and refused rather than taken for
// garbage.
constexpr int channelCodeSpan = 16;
// Each pair is the first code of a kind and its payload length; the output is the code minus that
// first code, so code 20 is the volume of output 3. An equalizer payload holds 36 band values and
// a 5-byte mask: 36 * 2 + 5 = 77 for gain and frequency, 36 + 5 = 41 for Q.
constexpr std::array<std::pair<int, std::size_t>, 6> channelCodes{{
    {codeVolume, 1},
    {codeDelay, 2},
    {codePhase, 1},
    {codeEqualizerGain, 77},
    {codeEqualizerQ, 41},
    {codeEqualizerFrequency, 77},
}};

// Replies to the app.
constexpr std::uint8_t replyInitAcknowledgement = 0;
constexpr std::uint8_t replyIdentity = 9;
constexpr std::uint8_t replyStatus = 0xF6;
constexpr int statusAccepted = 0;
constexpr int statusPasswordRequired = 1;
constexpr int statusPasswordWrong = 2;

// Long-frame codes.
constexpr int longCodeAcknowledgement = 1;
constexpr int longCodeImport = 2;
// A mode slice is the long-frame code followed by the mode block, whose own first byte is the
// slice number. A globals slice carries code and slice number in front of its block, hence 2 there
// and 1 here.
constexpr std::size_t modeSlicePayloadSize = 1 + modeBlockSize;
constexpr std::size_t globalsSlicePayloadSize = 2 + globalsBlockSize;
// The body length in a long frame counts the payload checksum too, hence the extra 1.
constexpr std::size_t maxLongBody = modeSlicePayloadSize + 1;

// Checked before the file is read, so that a wrong path to a huge file does not get loaded into
// memory.
constexpr std::uintmax_t maxStateFileSize = 1 << 20;
constexpr std::uint32_t maxPassword = 999999;

void say(const std::string &line)
{
    engine::log("amplifier: " + line);
}

// Declared payload length of a short frame from the app, by code.
std::optional<std::size_t> payloadLengthOf(int code)
{
    // Codes 29 to 32 still match the volume entry and get a length, although there are only
    // outputs 0 to 11; _handleChannelMessage then refuses them by output number.
    for (const auto &[first, length] : channelCodes) {
        if (code >= first && code < first + channelCodeSpan)
            return length;
    }
    switch (code) {
    case codeEffect:
    case codeSource:
    case codeMasterVolume:
    case codeReset:
    case codeSave:
        return 1;
    case codeMute:
        return 2;
    case codeFrequencyMix:
        return 3;
    case codeBass:
    case codeMix:
    case codePassword:
        return 4;
    case codeNoise:
    case codeCrossover:
        return 7;
    case codeInit:
        return 8;
    case codeAuthenticate:
        return 9;
    default:
        return std::nullopt;
    }
}

// Init and authentication are what establish a login, so they must pass without one.
bool requiresLogin(int code)
{
    return code != codeInit && code != codeAuthenticate;
}

std::string codeText(int code)
{
    return "code " + std::to_string(code);
}

} // namespace

// The options are moved into _options first, as it is the first member declared; the other
// initialisers therefore read _options and not the emptied parameter. The two pending flags arm
// faults that happen once in the lifetime of the object. The state must be loaded before the
// working copy is taken, or the copy would hold factory defaults instead of the stored mode 0.
Amplifier::Amplifier(AmplifierOptions options)
    : _options(std::move(options))
    , _password(_options.password)
    , _ackDropPending(_options.dropAck.has_value())
    , _linkDropPending(_options.dropLinkAfter.has_value())
{
    _loadState();
    _working = _stored[static_cast<std::size_t>(_currentMode)];
}

void Amplifier::connected()
{
    // A new connection resets the session alone: modes, globals, password, the frame counter and
    // the pending faults carry over from the previous one.
    _connected = true;
    _loggedIn = false;
    _buffer.clear();
    say("central connected");
}

void Amplifier::disconnected()
{
    // Also valid when the link is already down, for example after _dropLink; then just the log
    // line is left out.
    if (_connected)
        say("central disconnected");
    _connected = false;
    _loggedIn = false;
    _buffer.clear();
}

void Amplifier::write(std::span<const std::uint8_t> bytes)
{
    if (!_connected) {
        say("write of " + std::to_string(bytes.size()) + " bytes ignored: no central connected");
        return;
    }
    // A write may end in the middle of a frame or hold several; what is incomplete stays buffered
    // for the next call.
    _buffer.insert(_buffer.end(), bytes.begin(), bytes.end());
    _takeFrames();
}

Bytes Amplifier::parameterImage() const
{
    // The image is built from the stored modes, so edits in _working that were not saved do not
    // show up in it. The namespace is spelled out because the member of the same name would hide
    // the free function.
    return simulated::parameterImage(_options, _stored, _globals, _modeMask, _currentMode);
}

// Each pass either removes at least one byte or returns to wait for more, so the loop ends.
void Amplifier::_takeFrames()
{
    // A handler may drop the link, which ends the session and its buffer.
    while (_connected && !_buffer.empty()) {
        const std::uint8_t head = _buffer.front();
        if (head != shortStartFromApp && head != longStart) {
            const auto next = std::find_if(_buffer.begin(), _buffer.end(), [](std::uint8_t byte) {
                return byte == shortStartFromApp || byte == longStart;
            });
            // With no start byte in the buffer, next is the end and the whole buffer goes.
            const auto count = static_cast<std::size_t>(std::distance(_buffer.begin(), next));
            say("dropped " + std::to_string(count) + " bytes before the next frame start");
            _dropBytes(count);
            continue;
        }
        const bool complete = head == shortStartFromApp ? _takeShortFrame() : _takeLongFrame();
        if (!complete)
            return;
    }
}

bool Amplifier::_takeShortFrame()
{
    // Start byte, code and length are needed before the head can be judged.
    if (_buffer.size() < 3)
        return false;
    const int code = _buffer[1];
    const std::size_t length = _buffer[2];
    const auto expected = payloadLengthOf(code);
    // The length is compared before waiting for the payload: a stray start byte followed by a
    // large value would otherwise hold up the real frames behind it until that many bytes had
    // arrived.
    if (!expected || *expected != length) {
        // Not the head of a frame we know: look for the next start byte.
        say(expected
                ? "short frame with " + codeText(code) + " declares " + std::to_string(length) +
                      " payload bytes, expected " + std::to_string(*expected) + "; resynchronising"
                : "short frame with unknown " + codeText(code) + "; resynchronising");
        _dropBytes(1);
        return true;
    }
    // Start byte, code, length and checksum surround the payload, so a mute frame with 2 payload
    // bytes takes 6 bytes.
    if (_buffer.size() < length + 4)
        return false;
    const Bytes payload(_buffer.begin() + 3, _buffer.begin() + 3 + static_cast<long>(length));
    const std::uint8_t received = _buffer[3 + length];
    if (checksum(payload) != received) {
        // The head may have been a stray start byte in front of a real
        // frame: drop only the start byte and look for the next one.
        say("checksum error in short frame with " + codeText(code) + ": computed " +
            std::to_string(checksum(payload)) + ", received " + std::to_string(received) +
            "; resynchronising");
        _dropBytes(1);
        return true;
    }
    // The frame is removed before it is handled, because a handler that sends the image may end in
    // _dropLink, which clears the buffer; erasing afterwards would run past its end. The payload
    // is a copy and outlives both.
    _dropBytes(length + 4);
    if (requiresLogin(code) && !_loggedIn) {
        say(codeText(code) + " ignored: not logged in");
        return true;
    }
    _handleShort(code, payload);
    return true;
}

bool Amplifier::_takeLongFrame()
{
    if (_buffer.size() < 4)
        return false;
    // The length is big-endian, so the bytes 1 and 2 give 1 * 256 + 2 = 258. It covers the payload
    // and its checksum, but not the four head bytes.
    const std::size_t bodyLength = (std::size_t{_buffer[1]} << 8) | _buffer[2];
    // The fourth byte is a checksum over the start byte and the length. A body below 2 would leave
    // no payload byte beside the checksum, and payload.front() below relies on there being one.
    if (checksum(ByteView(_buffer).first(3)) != _buffer[3] || bodyLength < 2 ||
        bodyLength > maxLongBody) {
        say("long frame head with bad checksum or body length " + std::to_string(bodyLength) +
            "; resynchronising");
        _dropBytes(1);
        return true;
    }
    if (_buffer.size() < bodyLength + 4)
        return false;
    // The payload is one byte shorter than the body: with a body length of 2 it is the byte at
    // index 4, and its checksum is at index 5.
    const Bytes payload(_buffer.begin() + 4, _buffer.begin() + 3 + static_cast<long>(bodyLength));
    const std::uint8_t received = _buffer[3 + bodyLength];
    // The head checksum vouches for the length, so a damaged body is
    // dropped whole rather than searched for frames.
    _dropBytes(bodyLength + 4);
    if (checksum(payload) != received) {
        say("checksum error in long frame with " + codeText(payload.front()) + ": computed " +
            std::to_string(checksum(payload)) + ", received " + std::to_string(received));
        return true;
    }
    if (!_loggedIn) {
        say("long frame with " + codeText(payload.front()) + " ignored: not logged in");
        return true;
    }
    _handleLong(payload);
    return true;
}

void Amplifier::_dropBytes(std::size_t count)
{
    _buffer.erase(_buffer.begin(), _buffer.begin() + static_cast<long>(count));
}

// Handlers index the payload without checking its size, because _takeShortFrame passes on only
// frames whose length matches payloadLengthOf. A new code needs an entry there as well as a case
// here; without a case it would be treated as a channel message.
void Amplifier::_handleShort(int code, ByteView payload)
{
    switch (code) {
    case codeInit:
        return _handleInit(payload);
    case codeAuthenticate:
        return _handleAuthenticate(payload);
    case codePassword:
        return _handlePassword(payload);
    case codeEffect:
        return _handleEffect(payload[0]);
    case codeSave:
        return _handleSave(payload[0]);
    case codeReset:
        return _handleReset(payload[0]);
    case codeMute:
        return _handleMute(payload);
    case codeSource:
        if (payload[0] > 7) {
            say("source " + std::to_string(payload[0]) + " out of range 0..7");
            return;
        }
        _globals.source = payload[0];
        return _globalsChanged();
    case codeMasterVolume:
        // The byte is a signed number of quarter dB: 246 becomes -10, which is -2.5 dB.
        _globals.masterVolume = static_cast<std::int8_t>(payload[0]);
        return _globalsChanged();
    case codeBass:
        return _handleBass(payload);
    case codeMix:
        return _handleMix(payload);
    case codeNoise:
        return _handleNoise(payload);
    case codeFrequencyMix:
        return _handleFrequencyMix(payload);
    case codeCrossover:
        return _handleCrossover(payload);
    default:
        return _handleChannelMessage(code, payload);
    }
}

void Amplifier::_handleInit(ByteView payload)
{
    if (payload[0] != 6) {
        say("init with leading byte " + std::to_string(payload[0]) + " instead of 6 ignored");
        return;
    }
    // The acknowledgement returns the init payload unchanged and goes out whether or not a
    // password is set.
    _sendFrame(shortFrame(replyInitAcknowledgement, payload));
    // With a password set, init also ends an existing login, and the image has to wait for
    // _handleAuthenticate. Without one, init itself logs in and sends identity and image.
    if (_password) {
        _loggedIn = false;
        _sendStatus(statusPasswordRequired);
        return;
    }
    // Set before anything is sent: sending the image may drop the link, which clears the flag, and
    // setting it afterwards would leave a login without a connection.
    _loggedIn = true;
    _sendIdentity();
    _sendImage();
}

void Amplifier::_handleAuthenticate(ByteView payload)
{
    ByteReader reader(payload);
    if (reader.byte() != 6) {
        say("authentication with leading byte " + std::to_string(payload[0]) +
            " instead of 6 ignored");
        return;
    }
    const std::uint32_t password = reader.uint32();
    // With no password set, whatever value the app sends is accepted. A wrong one also ends a
    // login that was already in place.
    if (_password && password != *_password) {
        say("authentication refused: wrong password");
        _loggedIn = false;
        _sendStatus(statusPasswordWrong);
        return;
    }
    say("authentication accepted");
    _loggedIn = true;
    // The status goes out ahead of the image, and no identity is sent on this path.
    _sendStatus(statusAccepted);
    _sendImage();
}

void Amplifier::_handlePassword(ByteView payload)
{
    const std::uint32_t password = ByteReader(payload).uint32();
    if (password > maxPassword) {
        say("new password refused: more than six digits");
        return;
    }
    // The current session stays logged in; the new value counts from the next init or
    // authentication. It is not part of what _saveState writes, so a new object starts from the
    // password in its options again.
    _password = password;
    say("password changed");
}

void Amplifier::_handleEffect(int mode)
{
    if (mode >= modeCount) {
        say("effect: mode " + std::to_string(mode) + " out of range 0..5");
        return;
    }
    // Selecting a mode replaces the working copy with the stored one, so edits that were not saved
    // are gone, even when the mode selected is the current one. The selection is not written to
    // the state file.
    _currentMode = mode;
    _working = _stored[static_cast<std::size_t>(mode)];
}

void Amplifier::_handleSave(int mode)
{
    if (mode >= modeCount) {
        say("save: mode " + std::to_string(mode) + " out of range 0..5");
        return;
    }
    // The target may be a mode other than the current one: with mode 0 selected, saving to 2
    // copies the working sound into mode 2, sets bit 2 (value 4) in the mask and leaves mode 0
    // selected.
    _stored[static_cast<std::size_t>(mode)] = _working;
    _modeMask |= 1 << mode;
    _saveState();
}

void Amplifier::_handleReset(int value)
{
    if (value != 0) {
        say("reset with byte " + std::to_string(value) + " instead of 0 ignored");
        return;
    }
    say("factory reset");
    // Stored modes, working copy and selection are reset together, so that the working copy again
    // matches stored mode 0. The file is written before the image goes out, since sending it may
    // drop the link.
    _stored.fill(Mode());
    _globals = Globals();
    _currentMode = 0;
    _working = Mode();
    _saveState();
    // The app waits for the image after a factory reset.
    _sendImage();
}

void Amplifier::_handleMute(ByteView payload)
{
    const int channel = payload[0];
    const int muted = payload[1];
    if (channel >= channelCount || muted > 1) {
        say("mute: output " + std::to_string(channel) + " or flag " + std::to_string(muted) +
            " out of range");
        return;
    }
    _globals.mutes[static_cast<std::size_t>(channel)] = muted;
    _globalsChanged();
}

void Amplifier::_handleBass(ByteView payload)
{
    if (payload[0] > 1 || payload[1] > 3 || payload[2] > 100 || payload[3] > 100) {
        say("bass settings out of range");
        return;
    }
    // Changes the working copy alone, so nothing is written to the state file until a save.
    std::copy(payload.begin(), payload.end(), _working.bass.begin());
}

void Amplifier::_handleMix(ByteView payload)
{
    const int kind = payload[0];
    const int input = payload[1];
    const int output = payload[2];
    // The last byte packs two values: the low seven bits are the percentage and the top bit is the
    // phase. 0xB2 gives 50 percent with phase 1.
    const int percent = payload[3] & 0x7F;
    // The kind is tested first because it indexes inputCounts in the next test; the number of
    // inputs differs by kind.
    if (kind >= mixKindCount || input >= inputCounts[static_cast<std::size_t>(kind)] ||
        output >= channelCount) {
        say("mix: kind " + std::to_string(kind) + ", input " + std::to_string(input) + ", output " +
            std::to_string(output) + " out of range");
        return;
    }
    if (percent > 100) {
        say("mix: percent " + std::to_string(percent) + " above 100");
        return;
    }
    auto &matrix = _globals.mixes[static_cast<std::size_t>(kind)];
    matrix.percent[static_cast<std::size_t>(input)][static_cast<std::size_t>(output)] = percent;
    // The phase is kept per input, not per input and output, so the latest message for an input
    // sets it for all its outputs.
    matrix.phases[static_cast<std::size_t>(input)] = payload[3] >> 7;
    _globalsChanged();
}

void Amplifier::_handleNoise(ByteView payload)
{
    const int flags = payload[0];
    // Bits 0 to 2 switch the three gates and bit 7 is the slave flag; bits 3 to 6 must be zero.
    // 0x85 turns on gates 0 and 2 and sets the slave flag.
    if ((flags & 0x78) != 0) {
        say("noise: flags with unknown bits");
        return;
    }
    ByteReader reader(payload.subspan(1));
    // Threshold and time follow the flags as one signed byte each per gate, which makes up the 7
    // payload bytes: 1 + 3 * 2.
    for (std::size_t gate = 0; gate < _globals.gates.size(); ++gate) {
        _globals.gates[gate].on = (flags >> gate) & 1;
        _globals.gates[gate].threshold = reader.signedByte();
        _globals.gates[gate].time = reader.signedByte();
    }
    _globals.noiseSlave = flags >> 7;
    _globalsChanged();
}

void Amplifier::_handleFrequencyMix(ByteView payload)
{
    if (payload[0] > 1 || payload[1] > 100 || payload[2] > 100) {
        say("frequency mix out of range");
        return;
    }
    std::copy(payload.begin(), payload.end(), _globals.frequencyMix.begin());
    _globalsChanged();
}

void Amplifier::_handleCrossover(ByteView payload)
{
    // The reader advances with each call, so the reads must stay in wire order: output, then
    // frequency and slope of the high side, then of the low side. The checks follow, and nothing
    // is stored until they pass.
    ByteReader reader(payload);
    const int channel = reader.byte();
    Crossover crossover;
    crossover.highFrequency = reader.word();
    crossover.highSlope = reader.signedByte();
    crossover.lowFrequency = reader.word();
    crossover.lowSlope = reader.signedByte();
    if (channel >= channelCount) {
        say("crossover: output " + std::to_string(channel) + " out of range 0..11");
        return;
    }
    if (!isCrossoverSlope(crossover.highSlope) || !isCrossoverSlope(crossover.lowSlope)) {
        say("crossover: slope not one of 0, -6, -12, -18, -24");
        return;
    }
    _working.crossovers[static_cast<std::size_t>(channel)] = crossover;
}

void Amplifier::_handleChannelMessage(int code, ByteView payload)
{
    int first = 0;
    // The code spans do not overlap, so at most one entry matches. One does match here, because
    // payloadLengthOf accepted the code and _handleShort has a case for each code outside the
    // table.
    for (const auto &entry : channelCodes) {
        if (code >= entry.first && code < entry.first + channelCodeSpan)
            first = entry.first;
    }
    const int channel = code - first;
    if (channel >= channelCount) {
        say(codeText(code) + ": output " + std::to_string(channel) + " out of range 0..11");
        return;
    }
    const auto c = static_cast<std::size_t>(channel);
    ByteReader reader(payload);
    switch (first) {
    case codeVolume:
        _working.volumes[c] = reader.signedByte();
        return;
    case codeDelay:
        _working.delays[c] = reader.word();
        return;
    case codePhase:
        if (payload[0] > 1) {
            say("phase of output " + std::to_string(channel) + " is neither 0 nor 1");
            return;
        }
        _working.phases[c] = payload[0];
        return;
    default:
        break;
    }

    // The equalizer messages: one value per band, then the band mask.
    auto bands = _working.bands[c];
    for (std::size_t band = 0; band < bands.size(); ++band) {
        if (first == codeEqualizerGain) {
            // The wire carries finer steps than the state keeps; after conversion to quarter dB
            // the gain must fit a signed byte, that is -32 dB to 31.75 dB.
            const int gain = hundredthsToQuarter(reader.signedWord());
            if (gain < -128 || gain > 127) {
                say("equalizer gain of output " + std::to_string(channel) + ", band " +
                    std::to_string(band) + " out of range");
                return;
            }
            bands[band].gain = gain;
        } else if (first == codeEqualizerQ) {
            bands[band].q = reader.byte();
        } else {
            bands[band].frequency = reader.word();
        }
    }
    // Bit k of the mask switches band k on, so a mask of 5 activates bands 0 and 2 and switches
    // the others off. Each of the three equalizer messages carries it, and the latest one decides.
    const std::uint64_t mask = reader.bandMask();
    if ((mask >> bandCount) != 0) {
        say("band mask of output " + std::to_string(channel) + " has bits beyond band 35");
        return;
    }
    for (std::size_t band = 0; band < bands.size(); ++band)
        bands[band].active = static_cast<int>((mask >> band) & 1);
    _working.bands[c] = bands;
}

void Amplifier::_handleLong(ByteView payload)
{
    if (payload.front() != longCodeImport) {
        say("long frame with unknown " + codeText(payload.front()) + " ignored");
        return;
    }
    _handleImportSlice(payload);
}

void Amplifier::_handleImportSlice(ByteView payload)
{
    const int slice = payload[1];
    if (slice > 7) {
        say("import slice " + std::to_string(slice) + " out of range 0..7");
        return;
    }
    // Slices below modeCount are the modes; slices 6 and 7 both carry a globals block.
    const std::size_t expected = slice < modeCount ? modeSlicePayloadSize : globalsSlicePayloadSize;
    if (payload.size() != expected) {
        say("import slice " + std::to_string(slice) + " of " + std::to_string(payload.size()) +
            " bytes, expected " + std::to_string(expected));
        return;
    }
    if (slice < modeCount) {
        // Read into a local first, so a refused block leaves the stored mode as it was.
        Mode mode;
        if (auto error = readModeBlock(payload.subspan(1), mode)) {
            say("import slice " + std::to_string(slice) + " refused: " + *error);
            return;
        }
        // An import into the current mode also replaces the working copy, together with its
        // unsaved edits; an import into another mode leaves the working copy alone.
        _stored[static_cast<std::size_t>(slice)] = mode;
        if (slice == _currentMode)
            _working = mode;
    } else {
        // Starts as a copy of the current globals, and both globals and mask are taken over only
        // after the block was read without an error.
        Globals globals = _globals;
        int modeMask = 0;
        if (auto error = readGlobalsBlock(payload.subspan(2), globals, modeMask)) {
            say("import slice " + std::to_string(slice) + " refused: " + *error);
            return;
        }
        _globals = globals;
        _modeMask = modeMask;
    }
    // An amplifier whose memory did not take the slice does not confirm it:
    // the push then fails instead of reporting a success that is none.
    if (!_saveState()) {
        say("import slice " + std::to_string(slice) + " not acknowledged: the state file failed");
        return;
    }
    // The slice has been applied and saved by now; just the confirmation is withheld, and just
    // once, so sending the same slice again is acknowledged.
    if (_ackDropPending && _options.dropAck == slice) {
        _ackDropPending = false;
        say("acknowledgement of import slice " + std::to_string(slice) + " dropped");
        return;
    }
    const std::array<std::uint8_t, 2> acknowledgement{longCodeAcknowledgement,
                                                      static_cast<std::uint8_t>(slice)};
    _sendFrame(longFrame(acknowledgement));
}

void Amplifier::_sendFrame(Bytes frame, bool isImage)
{
    // Counts every frame from 1 over the life of the object, across connections, so corruptFrame 1
    // hits the first reply of the first session.
    ++_framesSent;
    if (_options.corruptFrame == _framesSent) {
        // The last payload byte: the frame then fails its payload checksum.
        frame[frame.size() - 2] ^= 0xFF;
        say("frame " + std::to_string(_framesSent) + " corrupted");
    }
    std::size_t limit = frame.size();
    bool dropAfter = false;
    if (isImage && _linkDropPending) {
        // The first image sent uses up the fault, so the image after a reconnect goes out
        // complete.
        _linkDropPending = false;
        dropAfter = true;
        // The limit counts frame bytes, head included. With a limit of 50 and an indication size
        // of 20 the pieces are 20, 20 and 10 bytes, then the link drops; a limit beyond the frame
        // sends all of it and still drops the link.
        limit = std::min(limit, *_options.dropLinkAfter);
    }
    for (std::size_t offset = 0; offset < limit; offset += _options.indicationSize) {
        const std::size_t end = std::min(limit, offset + _options.indicationSize);
        if (onIndicate)
            onIndicate(Bytes(frame.begin() + static_cast<long>(offset),
                             frame.begin() + static_cast<long>(end)));
    }
    if (dropAfter) {
        say("link dropped after " + std::to_string(limit) + " bytes of the parameter image");
        _dropLink();
    }
}

void Amplifier::_sendImage()
{
    const Bytes image = parameterImage();
    _sendFrame(longFrame(image), true);
}

void Amplifier::_sendStatus(int status)
{
    // The status is followed by two zero bytes.
    const std::array<std::uint8_t, 3> payload{static_cast<std::uint8_t>(status), 0, 0};
    _sendFrame(shortFrame(replyStatus, payload));
}

void Amplifier::_sendIdentity()
{
    // The model starts at offset 3 and the firmware at 13, with zeros in between and behind. The
    // model must fit in 10 bytes to stay clear of the firmware, and the firmware in the remaining
    // 51.
    Bytes payload(64, 0);
    std::copy(_options.model.begin(), _options.model.end(), payload.begin() + 3);
    std::copy(_options.firmware.begin(), _options.firmware.end(), payload.begin() + 13);
    _sendFrame(shortFrame(replyIdentity, payload));
}

void Amplifier::_dropLink()
{
    // The session is cleared before the callback runs, so the callback already sees a disconnected
    // amplifier, and _takeFrames stops once the handler returns.
    _connected = false;
    _loggedIn = false;
    _buffer.clear();
    if (onDropLink)
        onDropLink();
}

void Amplifier::_globalsChanged()
{
    // The result is not used: these messages have no acknowledgement to withhold, and _saveState
    // logs a failure itself.
    _saveState();
}

// Every failure here just logs and returns, leaving the members at their defaults, so a missing or
// damaged file does not keep the amplifier from starting.
void Amplifier::_loadState()
{
    if (_options.statePath.empty())
        return;
    namespace fs = std::filesystem;
    const fs::path path(_options.statePath);
    std::error_code error;
    if (!fs::exists(path, error)) {
        say("state file " + path.string() + " not there yet; starting from factory defaults");
        return;
    }
    if (!fs::is_regular_file(path, error)) {
        say("state file " + path.string() + " is not a regular file; keeping factory defaults");
        return;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > maxStateFileSize) {
        say("state file " + path.string() + " unreadable or too large; keeping factory defaults");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened leaves the stream in a failed state without end of file, and
    // is caught here.
    if (!in.good() && !in.eof()) {
        say("state file " + path.string() + " unreadable; keeping factory defaults");
        return;
    }
    // Decoded into a separate object, so a file that is refused partway does not leave a mix of
    // loaded and default values.
    PresetContent content;
    if (auto problem = decodePresetFile(bytes, content)) {
        say("state file " + path.string() + " refused (" + *problem +
            "); keeping factory defaults");
        return;
    }
    _stored = content.modes;
    _globals = content.globals;
    _modeMask = content.modeMask;
    say("state loaded from " + path.string());
}

bool Amplifier::_saveState() const
{
    // Without a state file the state lives in memory alone; this counts as success, so import
    // slices are still acknowledged.
    if (_options.statePath.empty())
        return true;
    const std::filesystem::path path(_options.statePath);
    // Takes the stored modes, not _working: edits that were never saved are not in the file.
    const Bytes bytes =
        encodePresetFile(PresetContent{_stored, _globals, _modeMask}, _options.allowances);
    if (auto failure = engine::writeFileAtomically(path, bytes)) {
        say("state file " + path.string() + " could not be written: " + *failure);
        return false;
    }
    return true;
}

} // namespace simulated

/*
 * Converts a store to the fixed preset layout and back, and moves those bytes to and from disk.
 * Encoding and decoding walk the same sequence of header, mode blocks, globals and mode mask, so a
 * change to one side needs the same change in the other. Loading reads the bytes first, then
 * checks header, length and mode numbers, fills a copy of the store, checks its ranges and only
 * then replaces the caller's store. The overloads without a store argument work on the shared
 * DataCenter instance.
 */
#include "quorin/core/files/config.h"

#include "engine/atomic_file.h"
#include "engine/log.h"
#include "quorin/core/store/byte_io.h"
#include "quorin/core/store/parameter_layout.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

namespace quorin {
namespace {

constexpr char magic[] = "TUNER";
constexpr std::size_t magicLength = 5;
constexpr std::uint8_t formatVersion = 5;
// 5 magic bytes and 1 version byte, then the band allowances from offset 6 up to the first mode
// block at offset 12.
constexpr std::size_t headerLength = 12;
constexpr std::size_t modeBlockLength = 2357;
constexpr std::size_t globalsLength = 206;
// 12 + 6 * 2357 + 206 = 14360. The sum has no separate term for the mode mask that ends the file,
// so globalsLength has to cover it.
static_assert(headerLength + modeCount * modeBlockLength + globalsLength == presetFileSize);

// Gives the bytes as decimal numbers for the log: 8 and 10 become "[8 10]", an empty span "[]".
std::string describeBytes(std::span<const std::uint8_t> bytes)
{
    std::string text = "[";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            text.push_back(' ');
        text.append(std::to_string(bytes[i]));
    }
    text.push_back(']');
    return text;
}

// Magic text and version; false with a reason when the bytes are not a
// preset file this program can read.
FileResult checkHeader(std::span<const std::uint8_t> bytes)
{
    // The extra byte in the length test guarantees that the version can be read below; the five
    // bytes "TUNER" alone are refused here. The length is tested first so that memcmp stays within
    // the data.
    if (bytes.size() < magicLength + 1 || std::memcmp(bytes.data(), magic, magicLength) != 0)
        return FileResult::failure(FileProblem::notPreset,
                                   "not a preset file (the \"TUNER\" header is missing)");
    if (bytes[magicLength] != formatVersion) {
        return FileResult::failure(FileProblem::newerFormat,
                                   "unsupported preset file version " +
                                       std::to_string(bytes[magicLength]) + " (expected 5)");
    }
    return FileResult::success();
}

// Writes one mode with its number in front. The order of the fields is the file format itself, and
// readModeBlock has to consume them in exactly this order.
void writeModeBlock(ByteWriter &out, int number, const ModeModel &mode)
{
    out.byte(number);
    for (const auto volume : mode.volumes)
        out.word(volume);
    for (const auto delay : mode.delays)
        out.word(delay);
    for (const auto phase : mode.phases)
        out.byte(phase);
    writeBandMasks(out, mode);
    writeCrossOvers(out, mode);
    for (const auto &bands : mode.equalizers) {
        // Bands are stored by kind: the gains of the whole equalizer, then its Q values, then its
        // frequencies. Merging the three loops would interleave them and change the format.
        for (const auto &band : bands)
            out.word(band.gain);
        for (const auto &band : bands)
            out.byte(band.qValue);
        for (const auto &band : bands)
            out.word(band.frequency);
    }
    for (const auto entry : mode.bass)
        out.byte(entry);
}

// Expects the reader to stand just after the mode number, which the caller has already consumed to
// choose `mode`. Volumes and gains are read as signed words, delays and frequencies as plain ones;
// the writer uses the same call for both, so the sign depends on the choice made here.
void readModeBlock(ByteReader &in, ModeModel &mode)
{
    for (auto &volume : mode.volumes)
        volume = in.signedWord();
    for (auto &delay : mode.delays)
        delay = in.word();
    for (auto &phase : mode.phases)
        phase = in.byte();
    readBandMasks(in, mode);
    readCrossOvers(in, mode);
    for (auto &bands : mode.equalizers) {
        for (auto &band : bands)
            band.gain = in.signedWord();
        for (auto &band : bands)
            band.qValue = in.byte();
        for (auto &band : bands)
            band.frequency = in.word();
    }
    for (auto &entry : mode.bass)
        entry = in.byte();
}

// The six mode blocks and the globals; the caller has checked the size and
// the mode numbers.
void readPresetContents(std::span<const std::uint8_t> bytes, DataCenter &into)
{
    ByteReader in(bytes, headerLength);
    for (int block = 0; block < modeCount; ++block) {
        const std::uint8_t number = in.byte();
        // The number in the block, not its position, picks the slot, so blocks may come in any
        // order: a first block numbered 3 fills modes[3].
        readModeBlock(in, into.modes[number]);
    }
    readGlobalSettings(in, into, MixBytes::Plain);
    into.modeMask = in.byte();
}

FileResult readPresetFile(const std::filesystem::path &path, std::vector<std::uint8_t> &bytes)
{
    // Passing an error code keeps the filesystem queries from throwing. A missing path gets
    // through both tests below and is reported when the open fails.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return FileResult::failure(FileProblem::cannotOpen, "is a folder, not a file");
    // Opening a pipe or a device could block or never end.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error))
        return FileResult::failure(FileProblem::cannotOpen, "is not a regular file");
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return FileResult::failure(FileProblem::cannotOpen,
                                   std::string("cannot be opened: ") + std::strerror(errno));
    // Bytes beyond the preset layout are ignored, so never read more.
    bytes.resize(presetFileSize);
    // A file shorter than the buffer sets the end and fail flags but not the bad flag, so it still
    // counts as read here; decode is what refuses it as truncated.
    file.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (file.bad())
        return FileResult::failure(FileProblem::cannotOpen, "cannot be read");
    // Cuts the zero-filled remainder: a file of 100 bytes leaves 100 bytes, which lets the
    // callers' length checks see the real size.
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    // The log gets the size on disk, which may exceed what was read; if that query fails, the
    // number of bytes read stands in.
    const auto size = std::filesystem::file_size(path, error);
    engine::log("config file size: " + std::to_string(error ? bytes.size() : size));
    return FileResult::success();
}

} // namespace

std::vector<std::uint8_t> Config::encode(const DataCenter &store)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(presetFileSize);
    ByteWriter out(bytes);
    out.text(magic);
    out.byte(formatVersion);
    for (const auto valid : store.eqValidNumbers)
        out.byte(valid);
    // Blocks are written in ascending mode order, each carrying its own number because the reader
    // relies on that number.
    for (int mode = 0; mode < modeCount; ++mode)
        writeModeBlock(out, mode, store.modes[mode]);
    writeGlobalSettings(out, store);
    out.byte(store.modeMask);
    return bytes;
}

FileResult Config::decode(std::span<const std::uint8_t> bytes, DataCenter &store)
{
    if (auto header = checkHeader(bytes); !header)
        return header;
    // Only too few bytes are refused; extra ones are ignored. Past this point the fixed offsets
    // used below lie inside the data.
    if (bytes.size() < presetFileSize) {
        return FileResult::failure(FileProblem::notPreset,
                                   "the file is truncated (" + std::to_string(bytes.size()) +
                                       " of " + std::to_string(presetFileSize) + " bytes)");
    }
    engine::log("valids: " + describeBytes(bytes.subspan(magicLength + 1, pairCount)));
    std::array<bool, modeCount> named{};
    for (int block = 0; block < modeCount; ++block) {
        // Looks at the number in each block before anything is copied: block 0 starts at offset
        // 12, block 1 at 12 + 2357 = 2369. readPresetContents uses these numbers as indexes
        // without testing them again.
        const std::uint8_t number = bytes[headerLength + block * modeBlockLength];
        if (!isMode(number)) {
            return FileResult::failure(FileProblem::notPreset,
                                       "mode block " + std::to_string(block + 1) + " names mode " +
                                           std::to_string(number) + " (expected 0 to 5)");
        }
        // A mode named twice leaves another mode out, which would then be sent as it was.
        if (named[number]) {
            return FileResult::failure(FileProblem::notPreset,
                                       "mode block " + std::to_string(block + 1) + " names mode " +
                                           std::to_string(number) + " again (each mode once)");
        }
        named[number] = true;
    }

    // Every mode is named once, so the file replaces every value the range check looks at:
    // what it checks is the file's own.
    DataCenter next = store;
    // Decoding goes into the copy, so a value refused by the range check leaves `store` as it was.
    readPresetContents(bytes, next);
    if (auto problem = firstOutOfRange(next))
        return FileResult::valueOutOfRange(std::move(*problem));
    // Offline, the file's band allowances describe the amplifier the work is for, and
    // writing the store back must keep them; a linked store keeps the amplifier's (a file
    // whose allowances differ is refused before it gets here).
    if (!store.connected) {
        for (int pair = 0; pair < pairCount; ++pair)
            next.eqValidNumbers[pair] = bytes[magicLength + 1 + pair];
    }
    // The file does not say which mode is active, so the store's own choice is selected again.
    // This has to follow the reading of the slots, so that the selection works on the file's
    // values.
    next.selectMode(store.effect);
    // The single write to the caller's store, made once nothing can be refused any more.
    store = std::move(next);
    return FileResult::success();
}

FileResult Config::readFile(const std::filesystem::path &path, std::vector<std::uint8_t> &bytes)
{
    return readPresetFile(path, bytes);
}

FileResult Config::save(const std::filesystem::path &path)
{
    return save(path, DataCenter::instance());
}

FileResult Config::save(const std::filesystem::path &path, const DataCenter &store)
{
    // A result that converts to true is the failure message, so this branch is the failing one. It
    // is logged first because the return below moves the text away.
    if (auto failure = engine::writeFileAtomically(path, encode(store))) {
        engine::log("Config.save " + path.string() + ": " + *failure);
        return FileResult::failure(FileProblem::cannotWrite, std::move(*failure));
    }
    return FileResult::success();
}

FileResult Config::load(const std::filesystem::path &path)
{
    return load(path, DataCenter::instance());
}

FileResult Config::load(const std::filesystem::path &path, DataCenter &store)
{
    std::vector<std::uint8_t> bytes;
    auto result = readPresetFile(path, bytes);
    // Decoding runs only after a successful read, and its outcome replaces the read's, so the one
    // log line below serves both kinds of failure.
    if (result)
        result = decode(bytes, store);
    if (!result)
        engine::log("Config.load " + path.string() + ": " + result.reason);
    return result;
}

bool Config::isMatch(const std::filesystem::path &path)
{
    return isMatch(path, DataCenter::instance());
}

bool Config::isMatch(const std::filesystem::path &path, const DataCenter &store)
{
    // Offline the answer comes before the file is touched, so even a path that cannot be read
    // matches.
    if (!store.connected)
        return true;
    std::vector<std::uint8_t> bytes;
    // The header check vouches for only 6 bytes, while the allowances need 12; without the length
    // test the subspan below could reach past the end. The mode blocks are not looked at, so a
    // match does not mean that decode will accept the file.
    if (!readPresetFile(path, bytes) || !checkHeader(bytes) || bytes.size() < headerLength)
        return false;
    engine::log("valids: " + describeBytes(std::span<const std::uint8_t>(bytes).subspan(
                                 magicLength + 1, pairCount)));
    const bool match = allowancesMatch(bytes, store);
    engine::log(std::string("isMatch: ") + (match ? "true" : "false"));
    return match;
}

bool Config::allowancesMatch(std::span<const std::uint8_t> bytes)
{
    return allowancesMatch(bytes, DataCenter::instance());
}

bool Config::allowancesMatch(std::span<const std::uint8_t> bytes, const DataCenter &store)
{
    // Repeats the checks made by isMatch because callers can also pass contents directly.
    if (!checkHeader(bytes) || bytes.size() < headerLength)
        return false;
    const auto valids = bytes.subspan(magicLength + 1, pairCount);
    for (int pair = 0; pair < pairCount; ++pair) {
        // A single differing pair is enough to refuse; the comparison is for equality, so a
        // smaller allowance in the file does not match either.
        if (valids[pair] != store.eqValidNumbers[pair])
            return false;
    }
    return true;
}

} // namespace quorin

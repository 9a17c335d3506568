// Loads arbitrary files as preset files. A refused file must leave the store
// exactly as it was; an accepted one must survive a save and load unchanged.

#include "fuzz_support.h"

#include "quorin/config.h"
#include "quorin/data_center.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

using quorin::Config;
using quorin::DataCenter;

// The file the target saves to and loads from, removed when the fuzzer ends.
const std::filesystem::path &scratchFile()
{
    struct Scratch {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() /
            ("norvane-config-fuzz-" + std::to_string(::getpid()) + ".tuner");
        ~Scratch()
        {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    };
    static const Scratch scratch;
    return scratch.path;
}

bool sameStore(const DataCenter &a, const DataCenter &b)
{
    return Config::encode(a) == Config::encode(b) && a.activeMode == b.activeMode &&
           a.effect == b.effect;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    CapturedLog log;
    auto &store = DataCenter::instance();
    store = DataCenter();
    store.selectMode(static_cast<int>(size % 6));
    {
        std::ofstream file(scratchFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    const DataCenter before = store;

    store.connected = true;
    Config::isMatch(scratchFile());
    store.connected = false;

    if (!Config::load(scratchFile())) {
        if (!sameStore(store, before))
            std::abort();
        return 0;
    }
    const DataCenter loaded = store;
    if (!Config::save(scratchFile()) || !Config::load(scratchFile()) || !sameStore(store, loaded))
        std::abort();
    return 0;
}

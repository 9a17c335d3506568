#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace engine {

// Replaces the contents of the file at `path` with `bytes` so that a reader
// (or a crash) sees either the old or the new contents, never a part: a
// temporary file beside the file is written completely and then renamed
// over it. A symbolic link at `path` (also a chain of links, also relative
// ones) is followed: the file it leads to is replaced and the links stay. An
// existing file keeps its permission bits (and, where allowed, its owner
// and group); a new file gets the default permissions of the process's
// umask. Returns the reason when nothing was replaced, empty on success.
std::optional<std::string> writeFileAtomically(const std::filesystem::path &path,
                                               std::span<const std::uint8_t> bytes);

} // namespace engine

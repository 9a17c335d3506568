#pragma once

namespace norvane_cli {

// Exit codes of the command-line tool.
inline constexpr int exitSuccess = 0;
inline constexpr int exitDiffers = 1; // preset diff: the files differ
inline constexpr int exitUsage = 2;   // usage error, unreadable or invalid file
inline constexpr int exitDevice = 3;  // no adapter, not found, wrong password, time-out, link lost

} // namespace norvane_cli

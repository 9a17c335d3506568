#pragma once

#include <string>
#include <string_view>

namespace norvane_cli {

// Command-line arguments on systems whose arguments are bytes (Linux, macOS)
// as text that keeps every byte, so that a file name that is not valid
// UTF-8 still names its file. Valid UTF-8 decodes as usual; each byte that
// is not part of valid UTF-8 becomes the lone surrogate U+DC80 + (byte -
// 0x80), which no decoded text contains otherwise. encodeArgument gives back
// exactly the bytes decodeArgument was given.
std::u16string decodeArgument(std::string_view bytes);
std::string encodeArgument(std::u16string_view text);

} // namespace norvane_cli

#pragma once

#include "quorin/core/store/notifier.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorin {

using Channels = std::vector<int>;

// Screen values to store integers. Non-finite values have no integer and
// are refused (nullopt); finite values beyond the 64-bit range saturate.
std::optional<std::int64_t> whole(double value);   // truncated toward zero
std::optional<std::int64_t> rounded(double value); // nearest, halves away from zero

// Logs why a setter left the store untouched.
void refuse(const std::string &operation, const std::string &reason);

// True when every channel is an output index; otherwise logs the refusal.
bool checkChannels(const char *operation, const Channels &channels);
bool checkChannel(const char *operation, int channel);
bool checkBand(const char *operation, int band);
bool checkGate(const char *operation, int gate);
bool checkMode(const char *operation, int mode);
bool checkInput(const char *operation, int mixKind, int input);
bool checkNumber(const char *operation, std::optional<std::int64_t> value);

} // namespace quorin

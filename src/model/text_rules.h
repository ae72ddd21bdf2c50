#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// Drops bytes 0x00..0x20 from both ends; UTF-8 bytes (>= 0x80) are left alone.
std::string trim(std::string_view text);

// Reads a 32-bit signed integer: leading spaces, an optional sign, then decimal digits or hex
// digits after "$", "x", "X", "0x" or "0X". Nothing may follow the digits.
std::optional<int32_t> tryReadInt(std::string_view text);

// As tryReadInt, but a refused text raises AppError naming the text.
int32_t readIntStrict(std::string_view text);

// As tryReadInt, but a refused text gives defaultValue.
int32_t readIntLenient(std::string_view text, int32_t defaultValue = 0);

}  // namespace model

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
std::optional<std::int32_t> tryReadInt(std::string_view text);

// As tryReadInt, but a refused text raises AppError naming the text.
std::int32_t readIntStrict(std::string_view text);

// As tryReadInt, but a refused text gives defaultValue.
// The usual cell is a few decimal digits: read here at once, inline, since every cell
// of a long effect file passes through; anything else takes the general reading.
inline std::int32_t readIntLenient(std::string_view text, std::int32_t defaultValue = 0) {
    if (!text.empty() && text.size() <= 9) {
        std::int32_t value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') {
                return tryReadInt(text).value_or(defaultValue);
            }
            value = value * 10 + (c - '0');
        }
        return value;
    }
    return tryReadInt(text).value_or(defaultValue);
}

// A count or an option's value: decimal digits only, at most `longest` of them (18 at
// most, so that it cannot overflow), from least to most; nothing for any other text.
std::optional<long long> readWholeNumber(std::string_view text, long long least, long long most,
                                         std::size_t longest = 12);

}  // namespace model

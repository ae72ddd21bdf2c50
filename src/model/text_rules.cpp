/*
 * Trims text and reads integers from it, byte by byte and without locale or state. tryReadInt is
 * the full reading that reports refusal as an empty optional, and readIntStrict turns that refusal
 * into an exception. readWholeNumber stands apart with its own loop, taking neither sign, spaces
 * nor hex, and its caller sets the length and range.
 */
#include "model/text_rules.h"

#include <cstddef>

#include "model/app_error.h"

namespace model {

namespace {

bool isTrimmable(char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // trimmed as well.
    return static_cast<unsigned char>(c) <= 0x20;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

int decimalDigitValue(char c) {
    return (c >= '0' && c <= '9') ? c - '0' : -1;
}

}  // namespace

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isTrimmable(text[begin])) {
        ++begin;
    }
    while (end > begin && isTrimmable(text[end - 1])) {
        --end;
    }
    return std::string(text.substr(begin, end - begin));
}

std::optional<std::int32_t> tryReadInt(std::string_view text) {
    std::size_t pos = 0;
    const std::size_t size = text.size();
    while (pos < size && text[pos] == ' ') {
        ++pos;
    }

    bool negative = false;
    if (pos < size && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }

    bool hex = false;
    if (pos < size && (text[pos] == '$' || text[pos] == 'x' || text[pos] == 'X')) {
        hex = true;
        ++pos;
    } else if (pos + 1 < size && text[pos] == '0' &&
               (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        hex = true;
        pos += 2;
    }

    // Refuses an empty text as well as a lone sign or prefix, such as "-" or "0x", before the loop
    // could pass them as 0.
    if (pos == size) {
        return std::nullopt;
    }

    // Accumulating in 64 bits and stopping as soon as the magnitude passes the limit keeps
    // every step well inside std::uint64_t, however many digits follow.
    const std::uint64_t limit = negative ? std::uint64_t{2147483648u} : std::uint64_t{2147483647u};
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t magnitude = 0;
    for (; pos < size; ++pos) {
        const int digit = hex ? hexDigitValue(text[pos]) : decimalDigitValue(text[pos]);
        if (digit < 0) {
            return std::nullopt;
        }
        magnitude = magnitude * base + static_cast<std::uint64_t>(digit);
        // Hex follows the same limit, so "$FFFFFFFF" is refused and not read as -1.
        if (magnitude > limit) {
            return std::nullopt;
        }
    }

    if (!negative) {
        return static_cast<std::int32_t>(magnitude);
    }
    // 2147483648 does not fit in std::int32_t, so this one magnitude cannot go through the
    // negation below.
    if (magnitude == limit) {
        return INT32_MIN;
    }
    return -static_cast<std::int32_t>(magnitude);
}

std::int32_t readIntStrict(std::string_view text) {
    if (const auto value = tryReadInt(text)) {
        return *value;
    }
    throw AppError("'" + std::string(text) + "' is not a valid integer value");
}

std::optional<long long> readWholeNumber(std::string_view text, long long least, long long most,
                                         std::size_t longest) {
    // The length is tested first because the loop has no overflow check of its own.
    if (text.empty() || text.size() > longest) {
        return std::nullopt;
    }
    long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < least || value > most) {
        return std::nullopt;
    }
    return value;
}

}  // namespace model

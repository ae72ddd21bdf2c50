/*
 * Turns a header text into a bounded number by trying the cases in order.
 */
#include "model/header_fields.h"

#include <algorithm>
#include <cstdint>

#include "model/text_rules.h"

namespace model {

std::int32_t spinBoxValue(std::string_view text, std::int32_t minimum, std::int32_t maximum,
                          std::int32_t previous) {
    // This test must come before the digit check: all_of holds for an empty range, which would
    // give the maximum.
    if (text.empty()) {
        return std::clamp<std::int32_t>(0, minimum, maximum);
    }
    if (const auto value = tryReadInt(text)) {
        return std::clamp(*value, minimum, maximum);
    }
    // Only digits, yet no 32-bit number: far above any top.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return maximum;
    }
    return previous;
}

}  // namespace model

#pragma once

#include <cstdint>
#include <string_view>

namespace model {

// What the effect header fields make of the texts the file reader hands them.

constexpr std::int32_t kMinSlot = 0;
constexpr std::int32_t kMaxSlot = 6;
constexpr std::int32_t kMinRepeat = 0;
constexpr std::int32_t kMaxRepeat = 65000;

// The value a whole-number box takes from a text: the empty text gives 0, a number is
// brought within minimum..maximum, digits too many for 32 bits give the maximum, and any
// other text leaves the box at its previous value.
std::int32_t spinBoxValue(std::string_view text, std::int32_t minimum, std::int32_t maximum,
                          std::int32_t previous);

}  // namespace model

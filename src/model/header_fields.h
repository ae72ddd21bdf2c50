#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// What the effect header fields make of the texts the file reader hands them.

constexpr int32_t kMinSlot = 0;
constexpr int32_t kMaxSlot = 6;
constexpr int32_t kMinRepeat = 0;
constexpr int32_t kMaxRepeat = 65000;

// The value a whole-number box takes from a text: the empty text gives 0, a number is
// brought within minimum..maximum, digits too many for 32 bits give the maximum, and any
// other text leaves the box at its previous value.
int32_t spinBoxValue(std::string_view text, int32_t minimum, int32_t maximum, int32_t previous);

// The most characters (UTF-16 code units) a one-line text field holds.
constexpr size_t kLineEditLimit = 32767;

// The UTF-16 length of a UTF-8 text; an invalid byte counts as one unit.
size_t utf16Length(std::string_view utf8);

// What the name field shows for a text: its first kLineEditLimit UTF-16 units, cut at a
// character boundary.
std::string nameFieldText(std::string_view name);

}  // namespace model

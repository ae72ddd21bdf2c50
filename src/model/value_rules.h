#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace model {

// The value fields' number rules: what the steppers do, the clamps of the
// key handlers and the coupling of the two shares.

// Which field a pair of stepper buttons serves.
enum class Stepped { Duration, Level, Temperature, WhiteShare };

// The value an up or down stepper gives for v, or nothing when its test
// refuses v. The duration has no upper bound here: its limit applies at keys.
std::optional<std::int64_t> steppedValue(Stepped field, bool up, std::int64_t v);

// Largest values the key handlers let stand in a field.
constexpr std::int32_t kMaxDuration = 65000;
constexpr std::int32_t kMaxLevel = 255;
constexpr std::int32_t kMaxShare = 100;

// The text a key handler puts into a field whose text reads (leniently, empty
// as 0) above the most it takes, or nothing when the text may stay.
std::optional<std::string> clampedText(std::string_view text, std::int32_t most);

// The other share: 100 minus the lenient reading of this one. Can be negative
// for a share above 100; the field's digit filter then drops the sign.
std::int64_t complementShare(std::string_view share);

}  // namespace model

#pragma once

#include <cstdint>

namespace model {

// A colour as 0xAARRGGBB.
using Argb = std::uint32_t;

constexpr Argb argb(std::uint32_t alpha, std::uint32_t red, std::uint32_t green,
                    std::uint32_t blue) {
    return (alpha & 0xFF) << 24 | (red & 0xFF) << 16 | (green & 0xFF) << 8 | (blue & 0xFF);
}

// The colour swatch: each level keeps its low eight bits (300 shows as 44), opaque.
Argb colourSwatch(std::int32_t red, std::int32_t green, std::int32_t blue);

// The white swatch for a temperature in kelvin: red full, green rising from
// 165 at 2700 K to 255 at 6500 K, blue off up to 4600 K and full from 4700 K.
// Works in whole hundreds of kelvin (truncated toward zero), rounds half to
// even, and keeps the low eight bits, also outside the usual range.
Argb whiteSwatch(std::int32_t kelvin);

// Rounds to the nearest integer, ties to the even one.
std::int64_t roundHalfEven(double value);

}  // namespace model

/*
 * Turns channel levels or a colour temperature into one packed colour without refusing any input.
 */
#include "model/swatch.h"

#include <cmath>

namespace model {

std::int64_t roundHalfEven(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    auto result = static_cast<std::int64_t>(below);
    // Odd negatives leave -1, so the remainder is tested against zero: -2.5 floors to -3 and
    // becomes -2.
    if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0)) {
        ++result;
    }
    return result;
}

Argb colourSwatch(std::int32_t red, std::int32_t green, std::int32_t blue) {
    return argb(0xFF, static_cast<std::uint32_t>(red), static_cast<std::uint32_t>(green),
                static_cast<std::uint32_t>(blue));
}

Argb whiteSwatch(std::int32_t kelvin) {
    const std::int64_t t = kelvin / 100 - 27;
    const double share = static_cast<double>(t) / 38.0;
    const std::int64_t green = roundHalfEven(share * 90.0) + 165;
    // At 4600 K share is 19 / 38 = 0.5, a tie that goes to 0; at 4700 K 20 / 38 rounds to 1 and
    // gives 255.
    const std::int64_t blue = roundHalfEven(share) * 255;
    return argb(0xFF, 0xFF, static_cast<std::uint32_t>(green), static_cast<std::uint32_t>(blue));
}

}  // namespace model

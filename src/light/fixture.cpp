/*
 * Maps a look onto a fixture's DMX channels. The white share divides the output: the colours are
 * scaled by what the share leaves, and the layout decides which channels follow them and how the
 * kelvin value shows there. The channel count, the source of each channel and the values are given
 * by separate switches, which must agree when a layout is added or changed.
 */
#include "light/fixture.h"

#include <algorithm>
#include <cmath>

namespace light {

std::optional<Layout> layoutByName(std::string_view name) {
    if (name == "rgbw") {
        return Layout::Rgbw;
    }
    if (name == "rgbww") {
        return Layout::Rgbww;
    }
    if (name == "rgb") {
        return Layout::Rgb;
    }
    if (name == "rgbw-cct") {
        return Layout::RgbwCct;
    }
    return std::nullopt;
}

int footprint(Layout layout) {
    switch (layout) {
        case Layout::Rgbw:
            return 4;
        case Layout::Rgb:
            return 3;
        case Layout::Rgbww:
        case Layout::RgbwCct:
            return 5;
    }
    return 4;
}

Source channelSource(Layout /*layout*/, int channel) {
    // Every layout begins with R, G, B; whatever follows carries the white.
    switch (channel) {
        case 0:
            return Source::Red;
        case 1:
            return Source::Green;
        case 2:
            return Source::Blue;
        default:
            return Source::White;
    }
}

namespace {

// a x b / c rounded to the nearest, halves up, for non-negative a, b and positive c.
int scaled(int a, int b, int c) {
    // Doubling both parts keeps the half in whole numbers: 255 x 50 / 100 is (25500 + 100) / 200 =
    // 128.
    return (a * b * 2 + c) / (c * 2);
}

}  // namespace

ChannelValues channelValues(Layout layout, const Look& look) {
    // Clamping the look first keeps every result within a byte and the kelvin divisor above zero.
    const int share = std::clamp(look.whiteShare, 0, 100);
    const int colourShare = 100 - share;
    const auto level = [](int v) { return std::clamp(v, 0, 255); };
    ChannelValues out{};
    out[0] = static_cast<std::uint8_t>(scaled(level(look.red), colourShare, 100));
    out[1] = static_cast<std::uint8_t>(scaled(level(look.green), colourShare, 100));
    out[2] = static_cast<std::uint8_t>(scaled(level(look.blue), colourShare, 100));
    const int white = scaled(255, share, 100);
    const int kelvin = std::clamp(look.kelvin, kWarmKelvin, kColdKelvin);
    switch (layout) {
        case Layout::Rgbw:
            out[3] = static_cast<std::uint8_t>(white);
            break;
        case Layout::Rgb:
            break;
        case Layout::Rgbww: {
            // The warm part is where the mired value lies between the cold and the warm end.
            const double mired = 1e6 / kelvin;
            const double coldMired = 1e6 / kColdKelvin;
            const double warmMired = 1e6 / kWarmKelvin;
            // 4000 K is 250 mired, between 153.8 and 370.4, so the warm part is about 0.444 and a
            // white of 255 gives 113 warm.
            const double warmPart = (mired - coldMired) / (warmMired - coldMired);
            const int warm = static_cast<int>(std::floor(white * warmPart + 0.5));
            out[3] = static_cast<std::uint8_t>(warm);
            // Cold takes the rest, so both add up to white whatever the rounding did.
            out[4] = static_cast<std::uint8_t>(white - warm);
            break;
        }
        case Layout::RgbwCct:
            out[3] = static_cast<std::uint8_t>(white);
            out[4] = static_cast<std::uint8_t>(
                scaled(kelvin - kWarmKelvin, 255, kColdKelvin - kWarmKelvin));
            break;
    }
    return out;
}

}  // namespace light

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// What an RGBW effect step puts on a fixture's DMX channels. The effect file knows no
// fixture; this is the program's own mapping, the same for every protocol.
namespace light {

enum class Layout { Rgbw, Rgbww, Rgb, RgbwCct };

constexpr int kMaxFootprint = 5;

// "rgbw", "rgbww", "rgb" or "rgbw-cct".
std::optional<Layout> layoutByName(std::string_view name);
// How many channels, from the fixture's first one on.
int footprint(Layout layout);

// The colour channel whose transition kind a fixture channel follows.
enum class Source { Red, Green, Blue, White };
Source channelSource(Layout layout, int channel);

// What the editor's fields and swatches show for a step.
struct Look {
    int red = 0;  // levels, 0 to 255
    int green = 0;
    int blue = 0;
    int kelvin = 6500;   // 2700 to 6500
    int whiteShare = 0;  // percent, 0 to 100
};

constexpr int kWarmKelvin = 2700;
constexpr int kColdKelvin = 6500;

using ChannelValues = std::array<std::uint8_t, kMaxFootprint>;

// The fixture's channel values for a look; channels past the footprint are 0.
// rgbw:      R, G, B = level x (100 - white share) / 100; W = 255 x white share / 100
// rgbww:     R, G, B; W split into warm (2700 K) and cold (6500 K), linear in mireds
// rgb:       R, G, B only
// rgbw-cct:  R, G, B; dimmer W; CCT 0 at 2700 K to 255 at 6500 K, linear in kelvin
// Each is rounded to the nearest whole number, halves up.
ChannelValues channelValues(Layout layout, const Look& look);

}  // namespace light

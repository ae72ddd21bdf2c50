#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "light/dmx_sender.h"
#include "light/fixture.h"

// Where the light goes and how: the options `brev play` and the editor share, and the
// editor's settings file (the same words without their dashes, group [light]).
namespace light {

struct LightSettings {
    Protocol protocol = Protocol::ArtNet;
    std::string host;              // empty for sACN: the universe's multicast group
    std::uint16_t universe = 0;    // Art-Net Port-Address from 0, sACN universe from 1
    std::vector<int> addresses{1}; // each fixture's first channel, 1 to 512
    Layout layout = Layout::Rgbw;
    double fps = 44;
    std::uint16_t port = 0;        // 0: the protocol's own
    bool blackout = false;
};

// What the editor was told about its light, and by whom.
struct EditorLightChoice {
    std::optional<LightSettings> settings;  // none: nothing is ever sent
    std::string origin;                     // "the command line", the settings file's path, or empty
    std::vector<std::string> errors;        // each names the file and line; the light stays off
};

// One line for people: where the light goes, or that it is off.
std::string describeLight(const EditorLightChoice& choice);

}  // namespace light

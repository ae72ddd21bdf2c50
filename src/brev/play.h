#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brev/brev.h"
#include "light/effect_show.h"
#include "light/fixture.h"
#include "light/show_player.h"

namespace brev {

// An effect as a fixture shows it: the steps the editor's playback plays after
// loading the file, up to and with a step that holds it.
using Show = light::EffectShow;
inline Show buildShow(const EffectFile& file, light::Layout layout) {
    return light::buildEffectShow([&](auto&& visit) { forEachRow(file, visit); }, layout);
}

int runPlay(const std::vector<std::string>& args, Streams io);
// brev light: the editor's light settings, shown or saved.
int runLight(const std::vector<std::string>& args, Streams io);

}  // namespace brev

#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "brev/brev.h"
#include "light/fixture.h"
#include "light/show_player.h"

namespace brev {

// An effect as a fixture shows it: the steps the editor's playback plays after
// loading the file, up to and with a step that holds it.
struct Show {
    std::vector<light::ShowStep> steps;
    std::vector<size_t> rows;                // the row of each step
    std::map<size_t, std::string> failures;  // steps whose showing fails, with the error
    std::optional<size_t> heldAt;            // the row it holds on
};
Show buildShow(const EffectFile& file, light::Layout layout);

int runPlay(const std::vector<std::string>& args, Streams io);
// brev light: the editor's light settings, shown or saved.
int runLight(const std::vector<std::string>& args, Streams io);

}  // namespace brev

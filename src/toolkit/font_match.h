#pragma once

#include <fontconfig/fontconfig.h>

namespace toolkit {

// The one font of the configuration (its system and application fonts) whose
// file is the one the pattern names; none where the pattern names no file, or
// where no font or several fonts have it.
FcPattern* fontWithFileOf(FcConfig* config, FcPattern* pattern);
// Fontconfig's own FcFontMatch, past this program's.
FcPattern* fontconfigFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result);

}  // namespace toolkit

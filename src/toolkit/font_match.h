#pragma once

#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace toolkit {

// The one font of the configuration (its system and application fonts) whose
// file is the one the pattern names; none where the pattern names no file, or
// where no font or several fonts have it.
FcPattern* fontWithFileOf(FcConfig* config, FcPattern* pattern);
// Fontconfig's own FcFontMatch, past this program's.
FcPattern* fontconfigFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result);

// Fontconfig's own FcConfigSubstitute, past this program's.
FcBool fontconfigSubstitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind);

// The patterns Qt makes to learn how to render the faces of a family (its
// name, the face's file and index, the pixel size) at the sizes given, each a
// pixel size and whether the face is bold; none for a face that no font or
// several fonts of the configuration have.
std::vector<FcPattern*> renderingPatterns(const char* family,
                                          const std::vector<std::pair<double, bool>>& sizes);
// Substitutes the patterns (which it takes) by the configuration, one after the
// other, for the program's FcConfigSubstitute to hand out when a pattern equal
// to one of them comes to be substituted, once each: a start whose window shows
// nine fonts has them substituted on a processor of their own while it makes the
// window. A pattern asked for while it is being substituted waits for it; one
// not yet started is substituted by the caller.
void substituteAhead(std::vector<FcPattern*> patterns);

}  // namespace toolkit

// Qt asks fontconfig, for each font it loads, for the best match of a pattern
// that already names the font's file, only to learn how to render it. The
// match compares the pattern with every installed font (a million
// instructions each time, nine fonts at the editor's start); the font with
// that file is the answer whenever one font alone has it, since the file comes
// first among what a match weighs. This program's FcFontMatch, which the
// libraries bind to before fontconfig's own, takes that font at once and
// prepares it as fontconfig's match would; every other pattern goes to
// fontconfig's FcFontMatch unchanged.

#include <dlfcn.h>

#include <cstring>
#include <initializer_list>

#include <fontconfig/fontconfig.h>

#include "toolkit/font_match.h"

namespace {

using MatchFunction = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

MatchFunction fontconfigMatch() {
    static const MatchFunction match =
        reinterpret_cast<MatchFunction>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return match;
}

}  // namespace

namespace toolkit {

FcPattern* fontWithFileOf(FcConfig* config, FcPattern* pattern) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) {
        return nullptr;
    }
    FcPattern* found = nullptr;
    for (FcSetName name : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* set = FcConfigGetFonts(config, name);
        if (!set) {
            continue;
        }
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* fontFile = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &fontFile) == FcResultMatch &&
                fontFile &&
                std::strcmp(reinterpret_cast<const char*>(fontFile),
                            reinterpret_cast<const char*>(file)) == 0) {
                if (found) {
                    return nullptr;  // several faces in one file: the match weighs the rest
                }
                found = set->fonts[i];
            }
        }
    }
    return found;
}

FcPattern* fontconfigFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    const MatchFunction match = fontconfigMatch();
    if (!match) {
        *result = FcResultNoMatch;
        return nullptr;
    }
    return match(config, pattern, result);
}

}  // namespace toolkit

extern "C" FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    if (FcPattern* font = toolkit::fontWithFileOf(config, pattern)) {
        if (FcPattern* prepared = FcFontRenderPrepare(config, pattern, font)) {
            *result = FcResultMatch;
            return prepared;
        }
    }
    return toolkit::fontconfigFontMatch(config, pattern, result);
}

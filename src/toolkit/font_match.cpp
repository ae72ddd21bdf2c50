// Qt asks fontconfig, for each font it loads, for the best match of a pattern
// that already names the font's file, only to learn how to render it. The
// match compares the pattern with every installed font (a million
// instructions each time, nine fonts at the editor's start); the font with
// that file is the answer whenever one font alone has it, since the file comes
// first among what a match weighs. This program's FcFontMatch, which the
// libraries bind to before fontconfig's own, takes that font at once and
// prepares it as fontconfig's match would; every other pattern goes to
// fontconfig's FcFontMatch unchanged.
//
// Before the match, Qt has fontconfig substitute each such pattern by the
// configuration's rules (another million instructions a font). Where a
// processor is free, the start has the patterns of the window's fonts
// substituted on a thread of its own while it makes the window, and this
// program's FcConfigSubstitute hands the results out (substituteAhead).

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <initializer_list>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include <fontconfig/fontconfig.h>

#include "toolkit/font_match.h"

namespace {

using MatchFunction = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);

MatchFunction fontconfigMatch() {
    static const MatchFunction match =
        reinterpret_cast<MatchFunction>(dlsym(RTLD_NEXT, "FcFontMatch"));
    return match;
}

using SubstituteFunction = FcBool (*)(FcConfig*, FcPattern*, FcMatchKind);

SubstituteFunction fontconfigSubstituteFunction() {
    static const SubstituteFunction substitute =
        reinterpret_cast<SubstituteFunction>(dlsym(RTLD_NEXT, "FcConfigSubstitute"));
    return substitute;
}

// A substituted pattern's values, object by object, read out on the thread
// that substituted it: fontconfig reaches a value by walking its object's list
// to it, and a substituted pattern holds some two hundred.
struct Values {
    struct Object {
        std::string name;
        std::vector<std::pair<FcValue, FcValueBinding>> values;
    };
    std::vector<Object> objects;

    Values() = default;
    Values(const Values&) = delete;
    Values& operator=(const Values&) = delete;
    ~Values() {
        for (Object& object : objects) {
            for (auto& [value, binding] : object.values) {
                FcValueDestroy(value);
            }
        }
    }
};

// A pattern substituted ahead, or being substituted, or waiting for its turn.
struct Ahead {
    enum class State { Queued, Working, Done, Used };
    FcConfig* config = nullptr;  // referenced while the entry holds patterns
    FcPattern* pattern = nullptr;
    std::unique_ptr<Values> result;  // none where the substitution failed
    State state = State::Queued;

    void release() {
        if (pattern) {
            FcPatternDestroy(pattern);
            pattern = nullptr;
        }
        result.reset();
        if (config) {
            FcConfigDestroy(config);
            config = nullptr;
        }
        state = State::Used;
    }
};

struct AheadList {
    std::mutex mutex;
    std::condition_variable done;
    std::list<Ahead> entries;      // the threads hold on to entries: none is erased
    std::atomic<bool> any{false};  // spares the program's other substitutions the lock

    ~AheadList() {
        for (Ahead& entry : entries) {
            entry.release();
        }
    }
};

AheadList& aheadList() {
    static AheadList list;
    return list;
}

FcConfig* currentConfig(FcConfig* config) {
    return config ? config : FcConfigGetCurrent();
}

// Every value of a substituted pattern is bound strongly or weakly; a pattern
// whose values could not be given their binding again is not handed out.
std::unique_ptr<Values> valuesOf(const FcPattern* pattern) {
    auto values = std::make_unique<Values>();
    FcPatternIter it;
    FcPatternIterStart(pattern, &it);
    if (!FcPatternIterIsValid(pattern, &it)) {
        return values;
    }
    do {
        Values::Object& object = values->objects.emplace_back();
        object.name = FcPatternIterGetObject(pattern, &it);
        const int count = FcPatternIterValueCount(pattern, &it);
        for (int i = 0; i < count; ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingStrong;
            if (FcPatternIterGetValue(pattern, &it, i, &value, &binding) != FcResultMatch ||
                (binding != FcValueBindingStrong && binding != FcValueBindingWeak)) {
                return nullptr;
            }
            object.values.emplace_back(FcValueSave(value), binding);
        }
    } while (FcPatternIterNext(pattern, &it));
    return values;
}

// The caller's pattern becomes the substituted one, value for value, in order
// and binding; each object's values are put in from its last, at the front.
void copyInto(FcPattern* pattern, const Values& from) {
    std::vector<std::string> objects;
    FcPatternIter it;
    FcPatternIterStart(pattern, &it);
    if (FcPatternIterIsValid(pattern, &it)) {
        do {
            objects.emplace_back(FcPatternIterGetObject(pattern, &it));
        } while (FcPatternIterNext(pattern, &it));
    }
    for (const std::string& object : objects) {
        FcPatternDel(pattern, object.c_str());
    }
    for (const Values::Object& object : from.objects) {
        for (auto value = object.values.rbegin(); value != object.values.rend(); ++value) {
            if (value->second == FcValueBindingWeak) {
                FcPatternAddWeak(pattern, object.name.c_str(), value->first, FcFalse);
            } else {
                FcPatternAdd(pattern, object.name.c_str(), value->first, FcFalse);
            }
        }
    }
}

// Gives the pattern its substitution worked out ahead, where there is one.
bool takeSubstitutedAhead(FcConfig* config, FcPattern* pattern) {
    AheadList& list = aheadList();
    if (!list.any) {
        return false;
    }
    std::unique_lock<std::mutex> lock(list.mutex);
    FcConfig* const current = currentConfig(config);
    for (Ahead& entry : list.entries) {
        if (entry.state == Ahead::State::Used || entry.config != current ||
            !FcPatternEqual(entry.pattern, pattern)) {
            continue;
        }
        if (entry.state == Ahead::State::Queued) {
            entry.release();  // the caller's own turn
            return false;
        }
        list.done.wait(lock, [&] { return entry.state == Ahead::State::Done; });
        const std::unique_ptr<Values> result = std::move(entry.result);
        entry.release();
        lock.unlock();
        if (!result) {
            return false;
        }
        copyInto(pattern, *result);
        return true;
    }
    return false;
}

// The one face of the family, of that weight, upright and of normal width.
bool faceOf(FcConfig* config, const char* family, int weight, std::string& file, int& index) {
    int found = 0;
    for (FcSetName name : {FcSetSystem, FcSetApplication}) {
        const FcFontSet* set = FcConfigGetFonts(config, name);
        if (!set) {
            continue;
        }
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* fontFamily = nullptr;
            FcChar8* fontFile = nullptr;
            int fontWeight = -1;
            int slant = -1;
            int width = FC_WIDTH_NORMAL;
            int fontIndex = 0;
            FcPatternGetInteger(font, FC_WIDTH, 0, &width);
            FcPatternGetInteger(font, FC_INDEX, 0, &fontIndex);
            if (FcPatternGetString(font, FC_FAMILY, 0, &fontFamily) != FcResultMatch ||
                std::strcmp(reinterpret_cast<const char*>(fontFamily), family) != 0 ||
                FcPatternGetInteger(font, FC_WEIGHT, 0, &fontWeight) != FcResultMatch ||
                fontWeight != weight ||
                FcPatternGetInteger(font, FC_SLANT, 0, &slant) != FcResultMatch ||
                slant != FC_SLANT_ROMAN || width != FC_WIDTH_NORMAL ||
                FcPatternGetString(font, FC_FILE, 0, &fontFile) != FcResultMatch) {
                continue;
            }
            file = reinterpret_cast<const char*>(fontFile);
            index = fontIndex;
            ++found;
        }
    }
    return found == 1;
}

}  // namespace

namespace toolkit {

FcBool fontconfigSubstitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind) {
    const SubstituteFunction substitute = fontconfigSubstituteFunction();
    return substitute ? substitute(config, pattern, kind) : FcFalse;
}

std::vector<FcPattern*> renderingPatterns(const char* family,
                                          const std::vector<std::pair<double, bool>>& sizes) {
    std::vector<FcPattern*> patterns;
    FcConfig* config = FcConfigGetCurrent();
    for (const auto& [pixelSize, bold] : sizes) {
        std::string file;
        int index = 0;
        if (!faceOf(config, family, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, file, index)) {
            continue;
        }
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(file.c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, index);
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
        patterns.push_back(pattern);
    }
    return patterns;
}

void substituteAhead(std::vector<FcPattern*> patterns) {
    AheadList& list = aheadList();
    std::vector<Ahead*> mine;
    FcConfig* const config = FcConfigGetCurrent();
    {
        const std::lock_guard<std::mutex> lock(list.mutex);
        for (FcPattern* pattern : patterns) {
            Ahead& entry = list.entries.emplace_back();
            entry.config = FcConfigReference(config);
            entry.pattern = pattern;
            mine.push_back(&entry);
        }
        if (!list.entries.empty()) {
            list.any = true;
        }
    }
    for (Ahead* entry : mine) {
        FcPattern* substituted = nullptr;
        {
            const std::lock_guard<std::mutex> lock(list.mutex);
            if (entry->state != Ahead::State::Queued) {
                continue;
            }
            entry->state = Ahead::State::Working;
            substituted = FcPatternDuplicate(entry->pattern);
        }
        std::unique_ptr<Values> result;
        if (substituted) {
            if (fontconfigSubstitute(entry->config, substituted, FcMatchPattern)) {
                result = valuesOf(substituted);
            }
            FcPatternDestroy(substituted);
        }
        {
            const std::lock_guard<std::mutex> lock(list.mutex);
            entry->result = std::move(result);
            entry->state = Ahead::State::Done;
        }
        list.done.notify_all();
    }
}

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

extern "C" FcBool FcConfigSubstitute(FcConfig* config, FcPattern* pattern, FcMatchKind kind) {
    if (kind == FcMatchPattern && takeSubstitutedAhead(config, pattern)) {
        return FcTrue;
    }
    return toolkit::fontconfigSubstitute(config, pattern, kind);
}

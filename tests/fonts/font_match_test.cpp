// The program's FcFontMatch against fontconfig's own: for the patterns Qt
// makes to learn how to render a font (its family, file, index and pixel size,
// substituted by the configuration), both give the same prepared pattern; any
// other pattern is fontconfig's to match.

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include "toolkit/font_match.h"

namespace {

struct Font {
    std::string file;
    int index;
};

// What fontconfig itself matches for a family and style.
Font fontFor(const char* family, bool bold) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = toolkit::fontconfigFontMatch(nullptr, pattern, &result);
    Font font{"", 0};
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        font.file = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &font.index);
    }
    if (match) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return font;
}

// A pattern as Qt makes it for a font it loads, before it is substituted.
FcPattern* unsubstitutedPattern(const char* family, const Font& font, double pixelSize) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (!font.file.empty()) {
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(font.file.c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, font.index);
    }
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    return pattern;
}

// A pattern as Qt makes it for a font it loads.
FcPattern* renderingPattern(const char* family, const Font& font, double pixelSize) {
    FcPattern* pattern = unsubstitutedPattern(family, font, pixelSize);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

void expectSameMatch(FcPattern* pattern) {
    FcResult ours = FcResultNoMatch;
    FcResult theirs = FcResultNoMatch;
    FcPattern* quick = FcFontMatch(nullptr, pattern, &ours);
    FcPattern* full = toolkit::fontconfigFontMatch(nullptr, pattern, &theirs);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(ours, theirs);
    EXPECT_TRUE(FcPatternEqual(quick, full));
    FcPatternDestroy(quick);
    FcPatternDestroy(full);
}

class FontMatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FcInit()); }
    // Fontconfig keeps what it read until it is told to let go.
    static void TearDownTestSuite() { FcFini(); }
};

TEST_F(FontMatchTest, AFontNamedByItsFileMatchesAsFontconfigMatchesIt) {
    for (const char* family : {"Liberation Sans", "DejaVu Sans", "Liberation Mono"}) {
        for (bool bold : {false, true}) {
            const Font font = fontFor(family, bold);
            ASSERT_FALSE(font.file.empty()) << family;
            for (double size : {8.0, 10.0, 11.0, 12.0, 14.0, 16.0, 20.0, 24.0, 40.0}) {
                SCOPED_TRACE(std::string(family) + (bold ? " bold " : " ") + std::to_string(size));
                FcPattern* pattern = renderingPattern(family, font, size);
                // The quick road is taken: exactly one font has the file.
                EXPECT_NE(toolkit::fontWithFileOf(nullptr, pattern), nullptr);
                expectSameMatch(pattern);
                FcPatternDestroy(pattern);
            }
        }
    }
}

TEST_F(FontMatchTest, APatternWithoutAKnownFileIsFontconfigsToMatch) {
    const struct {
        const char* name;
        Font font;
    } cases[] = {
        {"no file", {"", 0}},
        {"a file no font has", {"/nonexistent/Font.ttf", 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FcPattern* pattern = renderingPattern("Liberation Sans", c.font, 12);
        EXPECT_EQ(toolkit::fontWithFileOf(nullptr, pattern), nullptr);
        expectSameMatch(pattern);
        FcPatternDestroy(pattern);
    }
}

// Each value's object, place and binding, which FcPatternEqual leaves aside.
std::vector<std::string> bindingsOf(const FcPattern* pattern) {
    std::vector<std::string> bindings;
    FcPatternIter it;
    FcPatternIterStart(pattern, &it);
    if (!FcPatternIterIsValid(pattern, &it)) {
        return bindings;
    }
    do {
        const std::string object = FcPatternIterGetObject(pattern, &it);
        for (int i = 0; i < FcPatternIterValueCount(pattern, &it); ++i) {
            FcValue value;
            FcValueBinding binding = FcValueBindingStrong;
            FcPatternIterGetValue(pattern, &it, i, &value, &binding);
            bindings.push_back(object + " " + std::to_string(i) + " " + std::to_string(binding));
        }
    } while (FcPatternIterNext(pattern, &it));
    return bindings;
}

// What fontconfig's own substitution makes of a copy of the pattern.
FcPattern* substitutedByFontconfig(const FcPattern* pattern, FcMatchKind kind) {
    FcPattern* copy = FcPatternDuplicate(pattern);
    EXPECT_TRUE(toolkit::fontconfigSubstitute(nullptr, copy, kind));
    return copy;
}

void expectSameSubstitution(FcPattern* ours, const FcPattern* theirs) {
    EXPECT_TRUE(FcPatternEqual(ours, theirs));
    EXPECT_EQ(bindingsOf(ours), bindingsOf(theirs));
}

const std::vector<std::pair<double, bool>> kSizes = {
    {12, false}, {14, false}, {11, false}, {24, true}, {14, true},
    {16, false}, {20, false}, {10, true},  {8, false},
};

// The patterns made for a family are those Qt makes, for the face fontconfig
// itself matches to the family and weight; a family not installed gives none.
TEST_F(FontMatchTest, RenderingPatternsAreThoseQtMakes) {
    for (const char* family : {"Liberation Sans", "DejaVu Sans"}) {
        const std::vector<FcPattern*> patterns = toolkit::renderingPatterns(family, kSizes);
        ASSERT_EQ(patterns.size(), kSizes.size()) << family;
        for (size_t i = 0; i < kSizes.size(); ++i) {
            SCOPED_TRACE(std::string(family) + " " + std::to_string(kSizes[i].first) +
                         (kSizes[i].second ? " bold" : ""));
            FcPattern* qt =
                unsubstitutedPattern(family, fontFor(family, kSizes[i].second), kSizes[i].first);
            EXPECT_TRUE(FcPatternEqual(patterns[i], qt));
            FcPatternDestroy(qt);
            FcPatternDestroy(patterns[i]);
        }
    }
    EXPECT_TRUE(toolkit::renderingPatterns("No Such Family", kSizes).empty());
}

// Patterns substituted ahead on another thread, while the same patterns are
// asked for here one after the other (some before their turn came, some while
// being substituted, most after): each is given what fontconfig itself makes
// of it, value for value and binding for binding; asked for again, and any
// other pattern or kind of substitution, as fontconfig makes it.
TEST_F(FontMatchTest, APatternSubstitutedAheadIsWhatFontconfigMakesOfIt) {
    for (const char* family : {"Liberation Sans", "DejaVu Sans"}) {
        for (const bool waitForAll : {false, true}) {
            SCOPED_TRACE(std::string(family) + (waitForAll ? ", all done first" : ", at once"));
            const std::vector<FcPattern*> asked = toolkit::renderingPatterns(family, kSizes);
            ASSERT_FALSE(asked.empty());
            std::vector<FcPattern*> expected;
            std::vector<FcPattern*> ahead;
            for (FcPattern* pattern : asked) {
                expected.push_back(substitutedByFontconfig(pattern, FcMatchPattern));
                ahead.push_back(FcPatternDuplicate(pattern));
            }
            std::thread thread([&ahead] { toolkit::substituteAhead(ahead); });
            if (waitForAll) {
                thread.join();
            }
            for (int round = 0; round < 2; ++round) {
                for (size_t i = 0; i < asked.size(); ++i) {
                    SCOPED_TRACE("round " + std::to_string(round) + ", pattern " +
                                 std::to_string(i));
                    FcPattern* pattern = FcPatternDuplicate(asked[i]);
                    EXPECT_TRUE(FcConfigSubstitute(nullptr, pattern, FcMatchPattern));
                    expectSameSubstitution(pattern, expected[i]);
                    FcPatternDestroy(pattern);
                }
            }
            if (thread.joinable()) {
                thread.join();
            }
            // Another size, and the font's own kind of substitution.
            FcPattern* other = unsubstitutedPattern(family, fontFor(family, false), 13);
            FcPattern* otherExpected = substitutedByFontconfig(other, FcMatchPattern);
            FcPattern* otherAsked = FcPatternDuplicate(other);
            EXPECT_TRUE(FcConfigSubstitute(nullptr, otherAsked, FcMatchPattern));
            expectSameSubstitution(otherAsked, otherExpected);
            FcPattern* fontKind = FcPatternDuplicate(asked[0]);
            FcPattern* fontKindExpected = substitutedByFontconfig(asked[0], FcMatchFont);
            EXPECT_TRUE(FcConfigSubstitute(nullptr, fontKind, FcMatchFont));
            expectSameSubstitution(fontKind, fontKindExpected);
            for (FcPattern* pattern :
                 {other, otherExpected, otherAsked, fontKind, fontKindExpected}) {
                FcPatternDestroy(pattern);
            }
            for (size_t i = 0; i < asked.size(); ++i) {
                FcPatternDestroy(asked[i]);
                FcPatternDestroy(expected[i]);
            }
        }
    }
}

}  // namespace

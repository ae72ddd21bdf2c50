// The program's FcFontMatch against fontconfig's own: for the patterns Qt
// makes to learn how to render a font (its family, file, index and pixel size,
// substituted by the configuration), both give the same prepared pattern; any
// other pattern is fontconfig's to match.

#include <string>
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

// A pattern as Qt makes it for a font it loads.
FcPattern* renderingPattern(const char* family, const Font& font, double pixelSize) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (!font.file.empty()) {
        FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(font.file.c_str()));
        FcPatternAddInteger(pattern, FC_INDEX, font.index);
    }
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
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

}  // namespace

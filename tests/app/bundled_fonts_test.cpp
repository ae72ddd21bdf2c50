// Fonts that come with the program, taken from a folder at start.

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include "test_support.h"
#include "toolkit/bundled_fonts.h"

namespace {

// A font the window tests' platform does not otherwise offer on Windows.
const QString kFontFile = QStringLiteral(BREVANTO_TEST_FONT_FILE);

TEST(BundledFontsTest, TakesTheFontsOfAFolderAndLeavesOutOtherFiles) {
    ASSERT_TRUE(QFile::exists(kFontFile)) << kFontFile.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(kFontFile, dir.filePath("DejaVuSans.ttf")));
    writeFile(dir.filePath("broken.ttf"), "not a font at all");
    writeFile(dir.filePath("LICENSE"), "licence text");
    ASSERT_TRUE(QFile::copy(kFontFile, dir.filePath("font.txt")));

    EXPECT_EQ(toolkit::addFontsFrom(dir.path()), 1);
    EXPECT_TRUE(QFontDatabase::families().contains("DejaVu Sans"));
}

TEST(BundledFontsTest, AMissingOrEmptyFolderAddsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(toolkit::addFontsFrom(dir.path()), 0);
    EXPECT_EQ(toolkit::addFontsFrom(dir.filePath("none")), 0);
}

}  // namespace

// Text files: byte-order marks, the system code page, line ends, and writing
// through a temporary file.

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include "model/app_error.h"
#include "model/effect_file.h"
#include "test_support.h"
#include "toolkit/text_file.h"

namespace {

QString writeBytes(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("input.brev"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

TEST(TextFileTest, ReadsEachByteOrderMarkAndLineEnd) {
    const QString text = QStringLiteral("#1,Été,2,#\r\n$,1$\r$,2$\n$,3$");
    QByteArray utf16le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray utf16be = utf16le;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2) {
        std::swap(utf16be[i], utf16be[i + 1]);
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE", QByteArray("\xFF\xFE") + utf16le},
        {"UTF-16 BE", QByteArray("\xFE\xFF") + utf16be},
        {"system code page", text.toLocal8Bit()},
    };
    const std::vector<std::string> expected = {"#1,Été,2,#", "$,1$", "$,2$", "$,3$"};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolkit::readTextLines(writeBytes(dir, c.bytes)), expected);
    }
}

TEST(TextFileTest, OnlyTheFirstByteOrderMarkIsRemoved) {
    // A second mark is text: line 0 then starts with U+FEFF and is no header.
    const QString text = QStringLiteral("\uFEFF#1,a,2,#\r\n$,1$");
    QByteArray utf16le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray utf16be = utf16le;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2) {
        std::swap(utf16be[i], utf16be[i + 1]);
    }
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE", QByteArray("\xFF\xFE") + utf16le},
        {"UTF-16 BE", QByteArray("\xFE\xFF") + utf16be},
    };
    const std::vector<std::string> expected = {"\xEF\xBB\xBF#1,a,2,#", "$,1$"};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const model::LineList lines = toolkit::readTextLines(writeBytes(dir, c.bytes));
        EXPECT_EQ(lines, expected);
        EXPECT_TRUE(model::ParseEffectLines(lines).invalidHeader);
    }
}

TEST(TextFileTest, ANulEndsTheTextAndAFinalLineEndStartsNoLine) {
    QTemporaryDir dir;
    const QByteArray withNul("#1,a,2,#\r\n$,1$\r\n\0$,2$", 20);
    EXPECT_EQ(toolkit::readTextLines(writeBytes(dir, withNul)),
              (std::vector<std::string>{"#1,a,2,#", "$,1$"}));
    EXPECT_EQ(toolkit::readTextLines(writeBytes(dir, "a\r\n\r\n")),
              (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(toolkit::readTextLines(writeBytes(dir, "")).empty());
}

TEST(TextFileTest, BytesOutsideTheCodePageDoNotBreakTheLines) {
    // A Latin-1 name read on a UTF-8 system: the odd bytes stay inside their line.
    QTemporaryDir dir;
    const model::LineList lines =
        toolkit::readTextLines(writeBytes(dir, "#1,Sun\xE9rise,2,#\r\n$,1$"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "$,1$");
    EXPECT_EQ(lines[0].substr(0, 6), "#1,Sun");
}

TEST(TextFileTest, WritesCrLfBetweenLinesWithoutMark) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.brev"));
    toolkit::writeTextLines(path, {"#1,Été,2,#", "$,1$"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QStringLiteral("#1,Été,2,#\r\n$,1$").toLocal8Bit());
}

TEST(TextFileTest, FailuresNameThePathAndTheReason) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/x.brev"));
    try {
        toolkit::writeTextLines(missing, {"x"});
        FAIL() << "no error";
    } catch (const model::AppError& e) {
        const QString message = QString::fromStdString(e.what());
        EXPECT_TRUE(message.startsWith("Cannot create file \"" + missing + "\". ")) << e.what();
        EXPECT_GT(message.size(), QString("Cannot create file \"" + missing + "\". ").size());
    }
    try {
        toolkit::readTextLines(missing);
        FAIL() << "no error";
    } catch (const model::AppError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("Cannot open file \"" + missing))
            << e.what();
    }
}

}  // namespace

// Text files: byte-order marks, the system code page, line ends, and writing
// through a temporary file.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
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

// The text in UTF-16 of the given byte order, without a mark.
QByteArray utf16(const QString& text, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding);
    return encoder(text);
}

TEST(TextFileTest, ReadsEachByteOrderMarkAndLineEnd) {
    const QString text = QStringLiteral("#1,Été,2,#\r\n$,1$\r$,2$\n$,3$");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE", QByteArray("\xFF\xFE") + utf16(text, QStringConverter::Utf16LE)},
        {"UTF-16 BE", QByteArray("\xFE\xFF") + utf16(text, QStringConverter::Utf16BE)},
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
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"UTF-16 LE", QByteArray("\xFF\xFE") + utf16(text, QStringConverter::Utf16LE)},
        {"UTF-16 BE", QByteArray("\xFE\xFF") + utf16(text, QStringConverter::Utf16BE)},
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
    // Messages show the path as the platform writes paths.
    const QString shown = QDir::toNativeSeparators(missing);
    try {
        toolkit::writeTextLines(missing, {"x"});
        FAIL() << "no error";
    } catch (const model::AppError& e) {
        const QString message = QString::fromStdString(e.what());
        EXPECT_TRUE(message.startsWith("Cannot create file \"" + shown + "\". ")) << e.what();
        EXPECT_GT(message.size(), QString("Cannot create file \"" + shown + "\". ").size());
    }
    try {
        toolkit::readTextLines(missing);
        FAIL() << "no error";
    } catch (const model::AppError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).startsWith("Cannot open file \"" + shown))
            << e.what();
    }
}

}  // namespace

// Valid UTF-8 is taken as it is, without Qt's decoder; every text must come out as the
// decoder gives it.
TEST(TextFileTest, TakingUtf8AsItIsGivesWhatTheDecoderGives) {
    const QByteArray cases[] = {
        "plain ASCII, long enough for eight bytes at a time",
        "Caf\xC3\xA9 \xE2\x98\x80 \xF0\x9F\x8C\x85 \xEF\xBF\xBE \xEF\xBF\xBF \xF4\x8F\xBF\xBF",
        QByteArray("nul\0inside", 10),
        "\xEF\xBB\xBF"
        "after a mark",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "two marks",
        "\xC3",               // cut off
        "\xC0\xAF overlong",  // overlong
        "\xED\xA0\x80 surrogate",
        "\xF4\x90\x80\x80 above",
        "\xFF\xFE",  // a mark alone
        "bad \x80 byte \xE2\x82 cut \xF0\x9F\x8C",
        "",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        const bool marked = bytes.startsWith("\xEF\xBB\xBF");
        if (bytes.startsWith("\xFF\xFE")) {
            EXPECT_EQ(toolkit::decodeText(bytes), "");
            continue;
        }
        // Only the file's own mark is removed: a second one is text.
        QStringDecoder decoder(
            marked ? QStringConverter::Utf8 : QStringConverter::System,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QString expected = decoder(QByteArrayView(bytes).sliced(marked ? 3 : 0));
        EXPECT_EQ(toolkit::decodeText(bytes), expected.toStdString());
    }
}

// NULs at the end of a text are its characters as those inside it are, in every encoding.
TEST(TextFileTest, NulsAtTheEndAreKept) {
    using namespace std::string_literals;
    const struct {
        QByteArray bytes;
        std::string text;
    } cases[] = {
        {QByteArray("ab\0", 3), "ab\0"s},
        {QByteArray("\0", 1), "\0"s},
        {QByteArray("a\0b\0\0", 5), "a\0b\0\0"s},
        {QByteArray("a\r\n\0", 4), "a\r\n\0"s},
        {QByteArray("\xFF\xFE"
                    "a\0\0\0",
                    6),
         "a\0"s},
        {QByteArray("\xFE\xFF\0a\0\0", 6), "a\0"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes.toStdString()));
        EXPECT_EQ(toolkit::decodeText(c.bytes), c.text);
    }
}

TEST(TextFileTest, WritingUtf8AsItIsGivesWhatTheEncoderGives) {
    const std::string cases[] = {
        "#1,Caf\xC3\xA9 \xF0\x9F\x8C\x85,2,#\r\n$,1$",
        std::string("nul\0inside", 10),
        "bad \xFF byte",
        "\xED\xA0\x80 surrogate",
        "",
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.brev"));
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
        const QByteArray expected = encoder(QString::fromStdString(text));
        toolkit::writeTextLines(path, model::LineList{text});
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), expected);
    }
}

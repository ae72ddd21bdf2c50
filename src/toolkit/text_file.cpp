#include "toolkit/text_file.h"

#include <string_view>

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "model/app_error.h"
#include "model/effect_file.h"

namespace toolkit {

namespace {

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < static_cast<qsizetype>(mark.size())) {
        return false;
    }
    qsizetype i = 0;
    for (unsigned char byte : mark) {
        if (static_cast<unsigned char>(bytes[i++]) != byte) {
            return false;
        }
    }
    return true;
}

// Qt Core only, so that the command-line companion can share it: errors are
// thrown as the model's error type directly.
[[noreturn]] void fileError(const char* what, const QString& path, const QString& reason) {
    throw model::AppError(QStringLiteral("%1 \"%2\". %3")
                              .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason)
                              .toStdString());
}

}  // namespace

std::string_view decodedView(const QByteArray& bytes, std::string& decoded) {
    QStringConverter::Encoding encoding = QStringConverter::System;
    qsizetype skip = 0;
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
        encoding = QStringConverter::Utf8;
        skip = 3;
    } else if (startsWith(bytes, {0xFF, 0xFE})) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (startsWith(bytes, {0xFE, 0xFF})) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    }
    const QByteArrayView text = QByteArrayView(bytes).sliced(skip);
    const bool utf8 = encoding == QStringConverter::Utf8 ||
                      (encoding == QStringConverter::System && kSystemIsUtf8);
    if (utf8 && text.isValidUtf8()) {
        return std::string_view(text.data(), static_cast<size_t>(text.size()));
    }
    decoded = decodedWith(encoding, text);
    return decoded;
}

std::string decodedWith(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    // Windows' conversion from the system's code page takes a NUL at the end for a
    // terminator and drops it. A NUL is one byte in every code page, so those at the end are
    // decoded here.
    qsizetype nuls = 0;
    if (encoding == QStringConverter::System) {
        while (nuls < bytes.size() && bytes[bytes.size() - 1 - nuls] == '\0') {
            ++nuls;
        }
    }
    // The decoder would drop a mark at the start, which is text here.
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    std::string text = QString(decoder(bytes.chopped(nuls))).toStdString();
    text.append(static_cast<size_t>(nuls), '\0');
    return text;
}

namespace {

void writeText(const QString& path, std::string_view text, PipeWait wait) {
    const QByteArrayView utf8(text.data(), qsizetype(text.size()));
    if (kSystemIsUtf8 && utf8.isValidUtf8()) {
        // The text is UTF-8 already: its bytes are the file's.
        writeFileBytes(path, utf8, wait);
        return;
    }
    writeFileBytes(path, encodeText(std::string(text)), wait);
}

}  // namespace

std::string decodeText(const QByteArray& bytes) {
    std::string decoded;
    return std::string(decodedView(bytes, decoded));
}

QByteArray encodeText(const std::string& text) {
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return encoder(QString::fromStdString(text));
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fileError("Cannot open file", path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fileError("Cannot open file", path, file.errorString());
    }
    return bytes;
}

model::LineList readTextLines(const QString& path) {
    std::string decoded;
    return model::splitLineList(decodedView(readRegularFileBytes(path), decoded));
}

void writeTextLines(const QString& path, const model::LineList& lines, PipeWait wait) {
    writeText(path, lines.joined(), wait);
}

}  // namespace toolkit

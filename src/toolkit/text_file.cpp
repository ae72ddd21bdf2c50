#include "toolkit/text_file.h"

#include <cstdint>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QSaveFile>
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

// Whether the bytes are UTF-8 as Qt's decoder takes it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no cut-off sequence.
bool isValidUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        // Plain ASCII, the usual text, eight bytes at a time.
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080u) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (end - p < length) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (p[k] & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) ||
            (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        p += length;
    }
    return true;
}

}  // namespace

std::string decodeText(const QByteArray& bytes) {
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
#if !defined(Q_OS_WIN)
    // Qt's system code page is UTF-8 everywhere but on Windows, and valid UTF-8
    // decodes to itself: a long file is then taken as it is, without the round trip
    // through UTF-16.
    constexpr bool kSystemIsUtf8 = true;
#else
    constexpr bool kSystemIsUtf8 = false;
#endif
    // Qt's decoder would drop a second mark at the start: that text takes the long way.
    const bool utf8 = encoding == QStringConverter::Utf8 ||
                      (encoding == QStringConverter::System && kSystemIsUtf8);
    if (utf8 && !text.startsWith("\xEF\xBB\xBF") && isValidUtf8(text)) {
        return std::string(text.data(), static_cast<size_t>(text.size()));
    }
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    const QString decoded = decoder(text);
    return decoded.toStdString();
}

QByteArray encodeText(const std::string& text) {
#if !defined(Q_OS_WIN)
    // As for reading: in UTF-8, valid UTF-8 encodes to itself.
    if (isValidUtf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())))) {
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    }
#endif
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return encoder(QString::fromStdString(text));
}

std::string readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fileError("Cannot open file", path, file.errorString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fileError("Cannot open file", path, file.errorString());
    }
    return decodeText(bytes);
}

std::vector<std::string> readTextLines(const QString& path) {
    return model::splitLines(readText(path));
}

void writeTextLines(const QString& path, const std::vector<std::string>& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        fileError("Cannot create file", path, file.errorString());
    }
    const QByteArray bytes = encodeText(model::joinLines(lines));
    // The buffered write only fails when flushed, and commit() does not look at
    // a failed flush: flush first, so a full disk never replaces the old file
    // with a cut-off one.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fileError("Cannot create file", path, reason);
    }
}

}  // namespace toolkit

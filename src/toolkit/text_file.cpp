#include "toolkit/text_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "model/effect_file.h"
#include "toolkit/guard.h"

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

QString fileError(const char* what, const QString& path, const QString& reason) {
    return QStringLiteral("%1 \"%2\". %3")
        .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason);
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
    // The mark is removed above; the decoder would drop a second one as well,
    // which is text.
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder(QByteArrayView(bytes).sliced(skip));
    return text.toStdString();
}

QByteArray encodeText(const std::string& text) {
    QStringEncoder encoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    return encoder(QString::fromStdString(text));
}

std::vector<std::string> readTextLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        raiseError(fileError("Cannot open file", path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        raiseError(fileError("Cannot open file", path, file.errorString()));
    }
    return model::splitLines(decodeText(bytes));
}

void writeTextLines(const QString& path, const std::vector<std::string>& lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        raiseError(fileError("Cannot create file", path, file.errorString()));
    }
    const QByteArray bytes = encodeText(model::joinLines(lines));
    // The buffered write only fails when flushed, and commit() does not look at
    // a failed flush: flush first, so a full disk never replaces the old file
    // with a cut-off one.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        raiseError(fileError("Cannot create file", path, reason));
    }
}

}  // namespace toolkit

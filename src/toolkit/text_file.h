#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringConverter>

#include "model/effect_file.h"
#include "toolkit/file_io.h"

namespace toolkit {

// Text files as lists of lines, each line held as UTF-8. Qt Core only: the
// editor and the command-line companion read and write effect files alike.
//
// Reading honours a UTF-8, UTF-16 LE or UTF-16 BE byte-order mark and decodes
// anything else in the system's code page; lines end at CR LF, CR or LF.
// Writing uses the system's code page without a byte-order mark and puts
// CR LF between lines, none after the last.

// The system's code page, where it is plain UTF-8, needs no converting.
constexpr bool kSystemIsUtf8 =
#ifdef Q_OS_WIN
    false;
#else
    true;
#endif

// The text of a file's bytes, as UTF-8.
std::string decodeText(const QByteArray& bytes);
// The bytes of a file for the text (UTF-8): the system's code page, no mark.
QByteArray encodeText(const std::string& text);

// The text of a file's bytes as UTF-8, as a view into the bytes themselves when
// they are valid UTF-8 already (a long file is then not copied), else into
// decoded, which then holds the converted text.
std::string_view decodedView(const QByteArray& bytes, std::string& decoded);
// The text of bytes in the encoding, no mark taken off, as UTF-8: a mark inside the text is
// text.
std::string decodedWith(QStringConverter::Encoding encoding, QByteArrayView bytes);

// A file's bytes. Raises "Cannot open file ..." with the path and the system's
// reason.
QByteArray readFileBytes(const QString& path);
// The lines of a regular file's text, as the editor loads it: anything else,
// or a file above kMaxLoadBytes, is refused as readRegularFileBytes() does.
model::LineList readTextLines(const QString& path);

// Writes the lines as writeFileBytes() writes bytes: never a cut or a lost
// file. Raises "Cannot create file ..." with the path and the reason.
void writeTextLines(const QString& path, const model::LineList& lines,
                    PipeWait wait = PipeWait::Refuse);

}  // namespace toolkit

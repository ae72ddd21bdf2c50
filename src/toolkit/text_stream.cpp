#include "toolkit/text_stream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include "model/app_error.h"
#include "toolkit/text_file.h"

namespace toolkit {

namespace {

// Where the first byte of code '\r' or below (a line end, or a NUL) stands from i on, or
// size: lines are long runs of other bytes, looked at sixteen at a time.
inline std::size_t nextControl(const char* data, std::size_t i, std::size_t size) {
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, top), bytes));
        if (found != 0) {
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
    }
#endif
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) <= '\r') {
            return i;
        }
    }
    return size;
}

bool startsWith(const std::string& bytes, std::string_view mark) {
    return bytes.compare(0, mark.size(), mark) == 0 && bytes.size() >= mark.size();
}

}  // namespace

void LineStream::feed(const char* data, std::size_t size, LineSink& sink) {
    if (m_mode == Mode::Undecided) {
        m_raw.append(data, size);
        if (m_raw.size() < 3) {
            return;  // the byte-order mark is not yet known
        }
        decide();
        std::string start;
        start.swap(m_raw);
        feed(start.data(), start.size(), sink);
        return;
    }
    std::string joined;
    std::string_view bytes(data, size);
    if (!m_raw.empty()) {
        joined.swap(m_raw);
        joined.append(data, size);
        bytes = joined;
    }
    // Pieces are decoded apart, so they are cut where no decoder carries anything over:
    // after an ASCII byte in UTF-8, after a code unit that opens no surrogate pair in
    // UTF-16, and after a line end in another code page (whose second bytes of a
    // character are never CR or LF).
    std::size_t cut = 0;
    switch (m_mode) {
        case Mode::Utf8:
            for (std::size_t i = bytes.size(); i > 0; --i) {
                if (static_cast<unsigned char>(bytes[i - 1]) < 0x80) {
                    cut = i;
                    break;
                }
            }
            break;
        case Mode::Utf16LE:
        case Mode::Utf16BE: {
            const bool little = m_mode == Mode::Utf16LE;
            // The last unit waits for what follows: an odd byte at the end of the text is
            // decoded as the whole-text reading does only after a unit.
            for (std::size_t i = bytes.size() / 2 == 0 ? 0 : bytes.size() / 2 - 1; i > 0; --i) {
                const auto lead = static_cast<unsigned char>(bytes[2 * i - (little ? 1 : 2)]);
                if (lead < 0xD8 || lead > 0xDB) {
                    cut = 2 * i;
                    break;
                }
            }
            break;
        }
        default:
            for (std::size_t i = bytes.size(); i > 0; --i) {
                if (bytes[i - 1] == '\n' || bytes[i - 1] == '\r') {
                    cut = i;
                    break;
                }
            }
            break;
    }
    // A UTF-8 line is at least as long as its bytes, and one in UTF-16 or a code page at
    // least half as long: bytes past twice the limit without a cut belong to too long a line.
    const std::string rest(bytes.substr(cut));
    decodeSegment(bytes.substr(0, cut), sink);
    if (rest.size() > 2 * m_maxLine + 8) {
        tooLong();
    }
    m_raw = rest;
}

void LineStream::finish(LineSink& sink) {
    if (m_mode == Mode::Undecided) {
        decide();
    }
    std::string rest;
    rest.swap(m_raw);
    // The decoder ends the text as the whole-text reading does, at its end.
    decodeSegment(rest, sink);
    if (!m_nulLine && !m_line.empty()) {
        ++m_lines;
        sink.line(m_line);
    }
    m_line.clear();
}

void LineStream::decide() {
    m_mode = kSystemIsUtf8 ? Mode::Utf8 : Mode::System;
    std::size_t skip = 0;
    if (startsWith(m_raw, "\xEF\xBB\xBF")) {
        m_mode = Mode::Utf8;
        skip = 3;
    } else if (startsWith(m_raw, "\xFF\xFE")) {
        m_mode = Mode::Utf16LE;
        skip = 2;
    } else if (startsWith(m_raw, "\xFE\xFF")) {
        m_mode = Mode::Utf16BE;
        skip = 2;
    }
    m_raw.erase(0, skip);
}

void LineStream::decodeSegment(std::string_view raw, LineSink& sink) {
    if (raw.empty()) {
        return;
    }
    const QByteArrayView view(raw.data(), static_cast<qsizetype>(raw.size()));
    if (m_mode == Mode::Utf8 && view.isValidUtf8()) {
        split(raw, sink);
        return;
    }
    QStringConverter::Encoding encoding = QStringConverter::System;
    if (m_mode == Mode::Utf8) {
        encoding = QStringConverter::Utf8;
    } else if (m_mode == Mode::Utf16LE) {
        encoding = QStringConverter::Utf16LE;
    } else if (m_mode == Mode::Utf16BE) {
        encoding = QStringConverter::Utf16BE;
    }
    // As the whole-text reading decodes.
    split(decodedWith(encoding, view), sink);
}

void LineStream::grow(std::size_t more) {
    m_lineLength += more;
    if (m_lineLength > m_maxLine) {
        tooLong();
    }
}

void LineStream::endLine(std::string_view tail, LineSink& sink) {
    grow(tail.size());
    if (!m_nulLine) {
        ++m_lines;
        if (m_line.empty()) {
            sink.line(tail);
        } else {
            m_line += tail;
            sink.line(m_line);
            m_line.clear();
        }
    }
    ++m_lineEnds;
    m_lineLength = 0;
}

void LineStream::split(std::string_view text, LineSink& sink) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t start = 0;
    if (m_afterCr) {
        m_afterCr = false;
        if (size > 0 && data[0] == '\n') {
            start = 1;
        }
    }
    for (std::size_t i = start; (i = nextControl(data, i, size)) < size; ++i) {
        const char c = data[i];
        if (c == '\n' || c == '\r') {
            endLine(text.substr(start, i - start), sink);
            if (c == '\r') {
                if (i + 1 == size) {
                    m_afterCr = true;
                } else if (data[i + 1] == '\n') {
                    ++i;
                }
            }
            start = i + 1;
        } else if (c == '\0' && !m_nulLine) {
            // The text ends here: the line so far is its last. What follows is still
            // read, line by line, but no more lines are handed on.
            grow(i - start);
            if (!m_line.empty() || i > start) {
                m_line.append(data + start, i - start);
                ++m_lines;
                sink.line(m_line);
            }
            m_line.clear();
            m_nulLine = m_lineEnds;
            start = i;
        }
    }
    grow(size - start);
    if (!m_nulLine) {
        m_line.append(data + start, size - start);
    }
}

[[noreturn]] void LineStream::tooLong() const {
    throw model::AppError("line " + std::to_string(m_lineEnds + 1) + " is longer than " +
                          std::to_string(m_maxLine) + " bytes");
}

}  // namespace toolkit

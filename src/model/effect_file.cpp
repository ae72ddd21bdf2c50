#include "model/effect_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "model/text_rules.h"

namespace model {

namespace {

constexpr std::size_t kLineFields = LineFields::kMost;
// A step line as Save writes it: fourteen fields, the total last.
constexpr std::size_t kWrittenCommas = 13;

constexpr std::int32_t kMaxLevel = 255;
constexpr std::int32_t kMaxMix = 100;
constexpr std::int64_t kMinWhite = 2700;
constexpr std::int64_t kMaxWhite = 6500;

bool isBlank(std::string_view line) {
    for (const char c : line) {
        if (static_cast<unsigned char>(c) > 0x20) {
            return false;
        }
    }
    return true;
}

enum CharClass : unsigned char { kDropped, kKept, kSeparator };

// How the scan treats each byte: ASCII letters and digits are kept, a comma ends a field,
// everything else is dropped.
struct CharClasses {
    std::array<unsigned char, 256> of{};
    constexpr CharClasses() {
        for (int c = '0'; c <= '9'; ++c) {
            of[c] = kKept;
        }
        for (int c = 'A'; c <= 'Z'; ++c) {
            of[c] = kKept;
            of[c - 'A' + 'a'] = kKept;
        }
        of[','] = kSeparator;
    }
};
constexpr CharClasses kCharClasses;

template <typename Text>
void appendNumber(Text& out, std::int64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

}  // namespace

void LineFields::scan(std::string_view text) {
    const char* const in = text.data();
    const std::size_t size = text.size();
    m_count = 0;
    m_writtenShape = false;
    std::size_t start = 0;  // of the field being read
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time while they hold only letters, digits and commas, as
    // nearly every line does: each comma ends a field that is a view into the line.
    // A byte is a digit when byte - '0', and a letter when (byte | 0x20) - 'a', is
    // below 10 or 26: shifted by 0x80, the unsigned test becomes a signed one.
    const __m128i digitShift = _mm_set1_epi8(static_cast<char>(0x80 - '0'));
    const __m128i digitTop = _mm_set1_epi8(static_cast<char>(-128 + 10));
    const __m128i lower = _mm_set1_epi8(0x20);
    const __m128i letterShift = _mm_set1_epi8(static_cast<char>(0x80 - 'a'));
    const __m128i letterTop = _mm_set1_epi8(static_cast<char>(-128 + 26));
    const __m128i comma = _mm_set1_epi8(',');
    for (; i < size; i += 16) {
        __m128i bytes;
        if (i + 16 <= size) {
            bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        } else {
            // The last bytes, short of a block, in a block of their own, whose bytes past
            // the text are letters: looked at one by one, they cost a guess each.
            char tail[16];
            std::memset(tail, 'a', sizeof tail);
            std::memcpy(tail, in + i, size - i);
            bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
        }
        const __m128i digit = _mm_cmplt_epi8(_mm_add_epi8(bytes, digitShift), digitTop);
        const __m128i letter =
            _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(bytes, lower), letterShift), letterTop);
        const unsigned kept = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digit, letter)));
        unsigned commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, comma)));
        if ((kept | commas) != 0xFFFFu) {
            break;  // a dropped byte: the bytes from here on one by one
        }
        while (commas != 0) {
            const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(commas));
            m_fields[m_count++] = std::string_view(in + start, at - start);
            start = at + 1;
            if (m_count == kLineFields) {
                return;  // nothing after the last field kept can be stored
            }
            commas &= commas - 1;
        }
    }
#endif
    bool anyDropped = false;
    // One by one: a field with a dropped byte is gathered in the buffer.
    if (m_buffer.size() < size) {
        m_buffer.resize(size);
    }
    char* const out = m_buffer.data();
    std::size_t length = 0;    // of the buffer in use
    std::size_t gathered = 0;  // where the field being read starts in it
    bool dropped = false;      // the field being read has lost a byte
    for (; i < size; ++i) {
        const char c = in[i];
        const unsigned char cls = kCharClasses.of[static_cast<unsigned char>(c)];
        if (cls == kSeparator) {
            m_fields[m_count++] = dropped ? std::string_view(out + gathered, length - gathered)
                                          : std::string_view(in + start, i - start);
            if (m_count == kLineFields) {
                return;
            }
            start = i + 1;
            dropped = false;
        } else if (cls == kDropped && !dropped) {
            dropped = true;
            anyDropped = true;
            gathered = length;
            std::copy(in + start, in + i, out + length);
            length += i - start;
        } else if (dropped) {
            out[length] = c;
            length += cls == kKept;
        }
    }
    // The text after the last comma is never stored.
    m_writtenShape = !anyDropped && m_count == kWrittenCommas;
}

namespace {

std::string_view bounded(std::string_view field, std::int32_t top, std::string_view topText) {
    return readIntLenient(field) > top ? topText : field;
}

}  // namespace

void FillStepRow(const LineFields& fields, StepRecord& row) {
    auto& cells = row.cells;
    const auto set = [&cells](int col, std::string_view text) { cells[col].assign(text); };
    set(ColDuration, fields[0]);
    set(ColRed, bounded(fields[1], kMaxLevel, "255"));
    set(ColRedEffect, fields[2]);
    set(ColGreen, bounded(fields[3], kMaxLevel, "255"));
    set(ColGreenEffect, fields[4]);
    set(ColBlue, bounded(fields[5], kMaxLevel, "255"));
    set(ColBlueEffect, fields[6]);
    const std::string_view hundreds = fields[11];
    const auto twoDigits = [&hundreds] { return (hundreds[0] - '0') * 10 + (hundreds[1] - '0'); };
    if (hundreds.size() == 2 && hundreds[0] >= '2' && hundreds[0] <= '6' && hundreds[1] >= '0' &&
        hundreds[1] <= '9' && twoDigits() >= 27 && twoDigits() <= 65) {
        // The usual white, two digits within the bounds: those digits and two zeros.
        const char kelvin[4] = {hundreds[0], hundreds[1], '0', '0'};
        set(ColWhite, std::string_view(kelvin, 4));
    } else {
        // In 64 bits, so that a huge field still ends at the upper bound instead of wrapping.
        std::int64_t white = std::int64_t{readIntLenient(hundreds)} * 100;
        if (white > kMaxWhite) {
            white = kMaxWhite;
        }
        if (white < kMinWhite) {
            white = kMinWhite;
        }
        cells[ColWhite].assign({});
        appendNumber(cells[ColWhite], white);
    }
    set(ColWhiteEffect, fields[8]);
    set(ColWhiteMix, bounded(fields[12], kMaxMix, "100"));
    set(ColHidden, {});
}

bool IsStepLine(std::string_view text) {
    // Blank lines are tested trimmed, but everything else works on the line as it is.
    return !isBlank(text) && text.size() >= 3 && text[0] == '$' && text[1] == ',' &&
           text.back() == '$';
}

namespace {

// A row of a line that is no step line: empty. Rows of a step list are made empty.
void clearRow(std::vector<StepRecord>& rows, std::size_t k) {
    rows[k] = StepRecord();
}
void clearRow(StepList&, std::size_t) {}

std::string headerLine(const EffectHeader& header) {
    std::string line;
    line.reserve(header.slot.size() + header.name.size() + header.repeat.size() + 5);
    line += '#';
    line += header.slot;
    line += ',';
    line += header.name;
    line += ',';
    line += header.repeat;
    line += ",#";
    return line;
}

void appendStepLine(std::string& line, const StepRecord& row) {
    const auto& cells = row.cells;
    const std::int32_t whiteHundreds = readIntLenient(cells[ColWhite]) / 100;
    const std::int64_t total = std::int64_t{readIntLenient(cells[ColDuration])} +
                               readIntLenient(cells[ColRed]) + readIntLenient(cells[ColGreen]) +
                               readIntLenient(cells[ColBlue]) + whiteHundreds +
                               readIntLenient(cells[ColWhiteMix]);

    std::size_t textSize = 0;
    for (int col = ColDuration; col <= ColWhiteMix; ++col) {
        textSize += cells[col].size();
    }
    // Markers, separators, the two fixed zeros and up to three 20-digit numbers.
    line.reserve(line.size() + textSize + cells[ColWhiteEffect].size() + 80);
    line += "$,";
    for (int col = ColDuration; col <= ColBlueEffect; ++col) {
        line += cells[col];
        line += ',';
    }
    line += "0,";
    line += cells[ColWhiteEffect];
    line += ",0,";
    line += cells[ColWhiteEffect];
    line += ',';
    appendNumber(line, whiteHundreds);
    line += ',';
    line += cells[ColWhiteMix];
    line += ',';
    appendNumber(line, total);
    line += '$';
}

template <typename Lines>
void buildLines(const EffectHeader& header, const StepList& rows, Lines& lines) {
    if (rows.empty()) {
        return;
    }
    lines.push_back(headerLine(header));
    std::string line;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        line.clear();
        appendStepLine(line, rows[i]);
        lines.push_back(line);
    }
}

// The rows of lines first..end-1 (first at least 1) into rows[0..end-first-1], which
// are empty.
template <typename Rows>
void readRows(const LineList& lines, std::size_t first, std::size_t end, Rows& rows,
              std::vector<unsigned char>* shapes = nullptr) {
    LineFields fields;
    if (shapes) {
        shapes->assign(end - first, 0);
    }
    for (std::size_t i = first; i < end; ++i) {
        const std::string_view text(lines[i]);
        if (IsStepLine(text)) {
            fields.scan(StepLineText(text));
            FillStepRow(fields, rows[i - first]);
            if (shapes) {
                (*shapes)[i - first] = fields.writtenShape();
            }
        } else {
            clearRow(rows, i - first);
        }
    }
}

ParsedEffect parseLines(const LineList& lines) {
    ParsedEffect result;
    if (lines.empty()) {
        return result;
    }
    const std::string_view text(lines[0]);
    if (!isBlank(text)) {
        if (text.front() == '#' && text.back() == '#') {
            // A lone "#" is both markers, with nothing between them.
            LineFields fields;
            fields.scan(text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view());
            result.header = EffectHeader{std::string(fields[0]), std::string(fields[1]),
                                         std::string(fields[2])};
        } else {
            result.invalidHeader = true;
        }
    }
    result.rows.resize(lines.size() - 1);
    readRows(lines, 1, lines.size(), result.rows);
    return result;
}

// Hands each line of the text to addLine, as splitLines describes.
template <typename AddLine>
void forEachLine(std::string_view text, AddLine addLine) {
    text = text.substr(0, text.find('\0'));
    const std::size_t size = text.size();
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < size) {
        const char c = text[pos];
        if (c != '\r' && c != '\n') {
            ++pos;
            continue;
        }
        addLine(text.substr(start, pos - start));
        pos += (c == '\r' && pos + 1 < size && text[pos + 1] == '\n') ? 2 : 1;
        start = pos;
    }
    if (start < size) {
        addLine(text.substr(start));
    }
}

}  // namespace

LineList::LineList(const std::vector<std::string>& lines) {
    std::size_t bytes = 0;
    for (const std::string& line : lines) {
        bytes += line.size() + 2;
    }
    reserve(lines.size(), bytes);
    for (const std::string& line : lines) {
        push_back(line);
    }
}

LineList::LineList(std::initializer_list<std::string_view> lines) {
    for (const std::string_view line : lines) {
        push_back(line);
    }
}

void LineList::push_back(std::string_view line) {
    if (!m_starts.empty()) {
        m_text += "\r\n";
    }
    m_starts.push_back(m_text.size());
    m_text += line;
}

void LineList::append(const LineList& more) {
    if (more.empty()) {
        return;
    }
    const std::size_t base = empty() ? 0 : m_text.size() + 2;
    reserve(size() + more.size(), base + more.m_text.size());
    if (!empty()) {
        m_text += "\r\n";
    }
    m_text += more.m_text;
    for (const std::size_t start : more.m_starts) {
        m_starts.push_back(base + start);
    }
}

void LineList::reserve(std::size_t lines, std::size_t bytes) {
    m_starts.reserve(lines);
    m_text.reserve(bytes);
}

void LineList::erase(std::size_t first, std::size_t count) {
    count = std::min(count, size() - std::min(first, size()));
    if (count == 0) {
        return;
    }
    const std::size_t last = first + count;
    // The removed lines with the line end after each; the last line of the
    // list has none, so then the line end before them goes instead.
    std::size_t from = m_starts[first];
    std::size_t to = last < size() ? m_starts[last] : m_text.size();
    if (last == size() && first > 0) {
        from -= 2;
    }
    m_text.erase(from, to - from);
    m_starts.erase(m_starts.begin() + std::ptrdiff_t(first),
                   m_starts.begin() + std::ptrdiff_t(last));
    for (std::size_t i = first; i < m_starts.size(); ++i) {
        m_starts[i] -= to - from;
    }
}

bool operator==(const LineList& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> BuildEffectLines(const EffectHeader& header, const StepList& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.empty() ? 0 : rows.size() + 1);
    buildLines(header, rows, lines);
    return lines;
}

LineList BuildEffectLineList(const EffectHeader& header, const StepList& rows) {
    LineList lines;
    buildLines(header, rows, lines);
    return lines;
}

ParsedEffect ParseEffectLines(const LineList& lines) {
    return parseLines(lines);
}

StepList ParseEffectRows(const LineList& lines, std::size_t first, std::size_t end) {
    StepList rows;
    end = std::min(end, lines.size());
    if (first < 1 || first >= end) {
        return rows;
    }
    rows.resize(end - first);
    readRows(lines, first, end, rows);
    return rows;
}

void ParseEffectRows(const LineList& lines, std::size_t first, std::size_t end,
                     std::vector<StepRecord>& rows) {
    ParseEffectRows(lines, first, end, rows, nullptr);
}

void ParseEffectRows(const LineList& lines, std::size_t first, std::size_t end,
                     std::vector<StepRecord>& rows, std::vector<unsigned char>* shapes) {
    end = std::min(end, lines.size());
    if (first < 1 || first >= end) {
        rows.clear();
        if (shapes) {
            shapes->clear();
        }
        return;
    }
    // Every row is set or emptied by the reading.
    rows.resize(end - first);
    readRows(lines, first, end, rows, shapes);
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    forEachLine(text, [&lines](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

LineList splitLineList(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    // Counted first, so that a file of millions of lines is held in exactly
    // the room it needs, without the spare room of a growing vector.
    std::size_t lineEnds = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        lineEnds += c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
    }
    // Each line end read becomes at most one CR LF pair between lines.
    LineList lines;
    lines.reserve(lineEnds + 1, text.size() + lineEnds);
    forEachLine(text, [&lines](std::string_view line) { lines.push_back(line); });
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    if (lines.empty()) {
        return text;
    }
    std::size_t size = 2 * (lines.size() - 1);
    for (const std::string& line : lines) {
        size += line.size();
    }
    text.reserve(size);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += lines[i];
    }
    return text;
}

}  // namespace model

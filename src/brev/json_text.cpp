/*
 * Turns text into JSON strings and reads an effect's JSON back into a document, in one forward
 * pass. The readEffectJson overloads all end in one that builds a Reader, which pulls bytes from a
 * source into a sliding buffer and checks each value against the shape expected at that point.
 * Rows go either to the caller's sink or into the document. The first thing refused throws
 * ParseError with its place, and readEffectJson turns that into the error text. The writing and
 * the reading side share the scan for plain runs and the UTF-8 check.
 */
#include "brev/json_text.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace brev {

namespace {

// Where a run of characters that a JSON string holds as they are (printable
// ASCII but the quote and the backslash) ends, looking from `from` on.
size_t plainRunEnd(std::string_view text, size_t from) {
    while (from < text.size()) {
        const auto c = static_cast<unsigned char>(text[from]);
        // The cast to unsigned char matters: where char is signed, bytes from 0x80 on would be
        // negative and pass for control characters. 0x7F counts as plain. For ab"c read from 0 the
        // result is 2, the index of the quote; with nothing to stop at, it is text.size().
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') {
            break;
        }
        ++from;
    }
    return from;
}

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one (overlong
// forms, surrogates and code points above U+10FFFF are not).
size_t utf8SequenceLength(std::string_view text, size_t i) {
    // The caller must give an i below text.size(), since the lead byte is read before any bounds
    // check.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    uint32_t code = 0;
    // C0 and C1 could only begin overlong two-byte forms, so the range starts at C2 and the
    // overlong test below need not look at length 2. Continuation bytes (80 to BF) and F5 onwards
    // match no range and give 0.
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
        return 0;
    }
    // A sequence cut by the end of text counts as invalid, so a caller that reads in pieces has to
    // have up to four bytes at hand first.
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits. For E2 82 AC the lead leaves 2, then 2 << 6 | 0x02
        // is 0x82, then 0x82 << 6 | 0x2C is 0x20AC.
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0, ED A0 80 to the
    // surrogate 0xD800, and F4 90 80 80 to 0x110000.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

// The shift binds tighter than the or, so 0xC0 | code >> 6 puts the top bits into the lead byte:
// 0xE9 becomes C3 A9. Surrogates are not checked for here; string() joins or refuses them before
// it calls this.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Carries the place apart from the message, so that readEffectJson can put "line L, column C" in
// front. Reader::fail is what throws it.
struct ParseError : std::runtime_error {
    ParseError(size_t atLine, size_t atColumn, const std::string& what)
        : std::runtime_error(what), line(atLine), column(atColumn) {}
    size_t line;
    size_t column;
};

// Shown in a message: the start of a long text.
std::string shown(const std::string& text) {
    // The cut is made by bytes, which would split a multi-byte character; the callers pass
    // numbers, which are ASCII.
    std::string out = text.size() > 24 ? text.substr(0, 24) + "..." : text;
    std::string json;
    appendJsonString(json, out);
    return json;
}

// A JSON number: -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view text) {
    size_t i = 0;
    // Moves the shared i past a run of digits and tells whether there was at least one, so that
    // "-", "1." and "1e" are refused.
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i > from;
    };
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    // A leading zero stands alone: in "01" it is taken, i stays at 1, and the final comparison
    // with the size 2 refuses the text.
    if (i < text.size() && text[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) {
            return false;
        }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (!digits()) {
            return false;
        }
    }
    return i == text.size();
}

// A reader that expects the effect's shape at every step, so that it never recurses
// and never keeps more than the effect itself. It reads its text piece by piece, and
// hands each row on as soon as it is read where it is given somewhere to hand it.
class Reader {
public:
    // The three functions are held by reference, so they must outlive the Reader. Default
    // arguments made in a readEffectJson call last until that call returns, which is long enough.
    Reader(const JsonSource& source, const RowSink& sink, const RowsStart& start)
        : m_source(source), m_sink(sink), m_start(start) {}

    // Takes the keys in whatever order they come and checks at the end that all five were there.
    // With a sink, rows have already been handed on by the time a later fault is found, so a
    // caller must be ready to have received rows and still get a failure.
    EffectDocument document() {
        EffectDocument doc;
        // A UTF-8 byte-order mark may be ignored.
        if (fill(3) && std::string_view(m_buf).substr(m_pos, 3) == "\xEF\xBB\xBF") {
            m_pos = 3;
        }
        skipSpace();
        if (peek() != '{') {
            fail("expected an object, {\"header\": ..., \"rows\": [...]}");
        }
        ++m_pos;
        bool seen[5] = {};
        // The order here fixes the index used by seen, by the switch below and by the array a
        // RowsStart receives; change them together.
        static const char* const kKeys[5] = {"header", "name", "slot", "repeat", "rows"};
        if (!closesAtOnce('}')) {
            do {
                skipSpace();
                if (peek() != '"') {
                    fail("expected a key in double quotes");
                }
                // Kept before string() moves the reading on, so that an unknown or repeated key is
                // reported where it starts.
                const size_t keyAt = offset();
                const std::string key = string();
                int index = -1;
                for (int k = 0; k < 5; ++k) {
                    if (key == kKeys[k]) {
                        index = k;
                    }
                }
                if (index < 0) {
                    // The key is escaped again because it may have held escapes such as \n, which
                    // would otherwise break the message over two lines.
                    fail(keyAt, "unknown key \"" + printable(key) +
                                    "\" (the keys are header, name, slot, repeat and rows)");
                }
                if (seen[index]) {
                    fail(keyAt, "key \"" + key + "\" given twice");
                }
                seen[index] = true;
                skipSpace();
                expect(':');
                skipSpace();
                switch (index) {
                    case 0:
                        doc.header = boolean("header");
                        break;
                    case 1:
                        doc.name = stringValue("name");
                        break;
                    case 2:
                        doc.slot = textValue("slot");
                        break;
                    case 3:
                        doc.repeat = textValue("repeat");
                        break;
                    default:
                        if (m_start) {
                            // The seen entry for rows is already true here, while doc.rows is
                            // still empty. Header keys that come after the rows are not yet in
                            // doc, and their entries are false.
                            m_start(doc, seen);
                        }
                        rows(doc.rows);
                        break;
                }
            } while (anotherItem('}', "expected ',' or '}'"));
        }
        for (int k = 0; k < 5; ++k) {
            if (!seen[k]) {
                fail(std::string("the key \"") + kKeys[k] + "\" is missing");
            }
        }
        skipSpace();
        if (!atEnd()) {
            fail("unexpected text after the object");
        }
        return doc;
    }

    static std::string printable(const std::string& text) {
        std::string out;
        appendJsonString(out, text);
        // Drops the quotes that appendJsonString puts around its result, which is therefore at
        // least two bytes long.
        return out.substr(1, out.size() - 2);
    }

    // The place is on the line being read: the text between it and the reading holds
    // no line feed (only blanks between values do, and those are counted as read).
    [[noreturn]] void fail(size_t at, const std::string& what) {
        // Columns count bytes from 1, not characters: with a line starting at offset 40, a fault
        // at offset 47 is in column 8.
        throw ParseError(m_line, at - m_lineStart + 1, what);
    }
    [[noreturn]] void fail(const std::string& what) {
        if (atEnd()) {
            // Something read and then the end: a text cut off, as by a stopped writer.
            fail(offset(), what + ", found the end of the text" +
                               (offset() > 0 ? ": the text is cut off" : ""));
        }
        fail(offset(), what);
    }

private:
    static constexpr size_t kPiece = 1 << 16;

    // The place in the whole text, which stays the same when fill drops the front of the buffer. A
    // position kept across further reading must be taken from here, not from m_pos.
    size_t offset() const { return m_base + m_pos; }

    // Whether count bytes are at hand from the reading on, reading more where needed.
    bool fill(size_t count) {
        // The subtraction is unsigned, so m_pos must not be beyond the end of m_buf, or it would
        // wrap and claim that bytes are at hand. The loop goes on because a source may give fewer
        // bytes than asked for.
        while (m_buf.size() - m_pos < count) {
            if (m_ended) {
                return false;
            }
            // Text already read is dropped once it fills a whole piece, which bounds the buffer
            // without moving bytes at each call. With m_pos at 70000, m_base grows by 70000 and
            // m_pos becomes 0, so offset() is unchanged.
            if (m_pos >= kPiece) {
                m_buf.erase(0, m_pos);
                m_base += m_pos;
                m_pos = 0;
            }
            const size_t had = m_buf.size();
            m_buf.resize(had + kPiece);
            const size_t got = m_source(&m_buf[had], kPiece);
            m_buf.resize(had + got);
            // A count of 0 is remembered as the end, so the source is not called again after it.
            m_ended = got == 0;
        }
        return true;
    }

    // The end reads as '\0', and so does a real NUL byte. No caller accepts that character, and
    // fail() then asks atEnd() which of the two it was.
    char peek() { return m_pos < m_buf.size() || fill(1) ? m_buf[m_pos] : '\0'; }
    bool atEnd() { return m_pos >= m_buf.size() && !fill(1); }

    void skipSpace() {
        while (!atEnd()) {
            const char c = m_buf[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                break;
            }
            ++m_pos;
            // The line starts after the line feed, hence the step before this test. A CR LF pair
            // counts as one line, and a lone CR as none.
            if (c == '\n') {
                ++m_line;
                m_lineStart = offset();
            }
        }
    }

    void expect(char c) {
        if (atEnd() || m_buf[m_pos] != c) {
            fail(std::string("expected '") + c + "'");
        }
        ++m_pos;
    }

    // The word of letters here, up to six of them.
    std::string wordHere() {
        // The result is ignored: near the end there may be fewer than six bytes, and the loop
        // stops at what the buffer holds. Six is one more than the length of "false", so that
        // "falsey" is not taken for it.
        fill(6);
        std::string word;
        for (size_t i = m_pos; i < m_buf.size() && word.size() < 6; ++i) {
            const char c = m_buf[i];
            if (c < 'a' || c > 'z') {
                break;
            }
            word += c;
        }
        return word;
    }

    // Refuses the value here: what was wanted, and what is found.
    [[noreturn]] void failKind(const std::string& wanted) {
        if (atEnd()) {
            fail(wanted);
        }
        const char c = peek();
        if (c >= 'a' && c <= 'z') {
            const std::string word = wordHere();
            if (word == "true" || word == "false") {
                fail(wanted + ", found a boolean");
            }
            if (word == "null") {
                fail(wanted + ", found null");
            }
            // A word that the end of the text cuts short of a value.
            const bool atTextEnd = !fill(word.size() + 1);
            for (const char* literal : {"true", "false", "null"}) {
                if (atTextEnd && std::string_view(literal).substr(0, word.size()) == word) {
                    fail(offset(),
                         wanted + ", but the text ends in \"" + word + "\": the text is cut off");
                }
            }
            fail(wanted + ", found \"" + word + "\", which is no JSON value");
        }
        switch (c) {
            case '"':
                fail(wanted + ", found a string");
            case '{':
                fail(wanted + ", found an object");
            case '[':
                fail(wanted + ", found an array");
            default:
                break;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            fail(wanted + ", found a number");
        }
        fail(wanted + ", found no JSON value");
    }

    bool literal(std::string_view word) {
        // The reading moves only on a full match, so a caller can try another word at the same
        // place or report what stands there.
        if (fill(word.size()) && std::string_view(m_buf).substr(m_pos, word.size()) == word) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    bool boolean(const char* what) {
        if (literal("true")) {
            return true;
        }
        if (literal("false")) {
            return false;
        }
        failKind(std::string(what) + " must be true or false");
    }

    std::string stringValue(const std::string& what) {
        if (peek() != '"') {
            failKind(what + " must be a string");
        }
        return string();
    }

    // A string, or a whole number of 0 or more whose digits stand for it, as a text.
    std::string textValue(const std::string& what) {
        const char c = peek();
        if (c == '"') {
            return string();
        }
        const std::string wanted = what + " must be a string or a whole number of 0 or more";
        if (c != '-' && (c < '0' || c > '9')) {
            failKind(wanted);
        }
        const size_t at = offset();
        std::string number;
        // Gathers whatever could belong to a number before judging it, so that "1.2.3" is refused
        // as one malformed number. atEnd() runs first on each turn because it may refill the
        // buffer that m_buf[m_pos] reads.
        for (char d; !atEnd() && (((d = m_buf[m_pos]) >= '0' && d <= '9') || d == '-' || d == '+' ||
                                  d == '.' || d == 'e' || d == 'E');) {
            if (number.size() >= kMaxLineBytes) {
                fail(at, "a number longer than " + std::to_string(kMaxLineBytes) + " characters");
            }
            number += d;
            ++m_pos;
        }
        if (!isJsonNumber(number)) {
            fail(at, "malformed number " + shown(number));
        }
        // Looks at the spelling, not the value: -0, 2.0 and 1e3 are valid JSON numbers but are
        // refused, because the digits themselves become the text.
        if (number[0] == '-' || number.find_first_of(".eE") != std::string::npos) {
            fail(at, wanted + ", found " + shown(number));
        }
        return number;
    }

    unsigned hex4() {
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
            // At the end of the text peek() gives '\0', which is no digit, so a cut escape fails
            // here too.
            const char c = peek();
            int digit = -1;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else if (c >= 'A' && c <= 'F') {
                digit = c - 'A' + 10;
            }
            if (digit < 0) {
                fail("expected four hexadecimal digits after \\u");
            }
            value = value << 4 | static_cast<unsigned>(digit);
            ++m_pos;
        }
        return value;
    }

    // A string, at its opening quote.
    std::string string() {
        // An offset rather than an index, since a long string makes fill shift the buffer.
        const size_t at = offset();
        ++m_pos;
        std::string out;
        for (;;) {
            if (atEnd()) {
                fail("unterminated string");
            }
            // Tested before the closing quote is looked at, because a plain run is appended whole
            // and may overshoot the limit. A string of exactly kMaxLineBytes is still accepted.
            if (out.size() > kMaxLineBytes) {
                fail(at, "a string longer than " + std::to_string(kMaxLineBytes) +
                             " bytes, more than brev holds");
            }
            const auto c = static_cast<unsigned char>(m_buf[m_pos]);
            if (c == '"') {
                ++m_pos;
                return out;
            }
            // Refusing a raw line feed here also keeps the line count right, since skipSpace is
            // where lines are counted.
            if (c < 0x20) {
                fail("control character in a string (write it as an escape such as \\n)");
            }
            if (c == '\\') {
                ++m_pos;
                const char e = peek();
                ++m_pos;
                switch (e) {
                    case '"':
                    case '\\':
                    case '/':
                        out += e;
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u': {
                        uint32_t code = hex4();
                        if (code >= 0xDC00 && code <= 0xDFFF) {
                            // The reading is just after the four digits, so six bytes back is the
                            // backslash of the escape.
                            fail(offset() - 6, "a low surrogate \\u escape without its high one");
                        }
                        if (code >= 0xD800 && code <= 0xDBFF) {
                            if (!literal("\\u")) {
                                fail("a high surrogate \\u escape without its low one");
                            }
                            const uint32_t low = hex4();
                            if (low < 0xDC00 || low > 0xDFFF) {
                                fail(offset() - 6,
                                     "a high surrogate \\u escape without its low one");
                            }
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        }
                        appendUtf8(out, code);
                        break;
                    }
                    default:
                        // Steps back onto the unknown letter so that the message points at it.
                        // When the text ended after the backslash, this also brings m_pos back to
                        // the end of the buffer, which fill's subtraction and the end-of-text
                        // message depend on.
                        --m_pos;
                        fail("unknown escape in a string");
                }
                continue;
            }
            if (c < 0x80) {
                // Runs of plain characters, the usual case, are taken whole.
                const size_t end = plainRunEnd(m_buf, m_pos + 1);
                // The run may stop just because the buffer ends; the next turn then refills it and
                // goes on with the same string.
                out.append(m_buf, m_pos, end - m_pos);
                m_pos = end;
                continue;
            }
            // A character may lie across two pieces, so the rest of it is fetched first. At the
            // end of the text fewer than four bytes may remain, and utf8SequenceLength checks the
            // length itself.
            fill(4);
            const size_t length = utf8SequenceLength(m_buf, m_pos);
            if (length == 0) {
                fail("a byte that is no valid UTF-8");
            }
            out.append(m_buf, m_pos, length);
            m_pos += length;
        }
    }

    // Without a sink, each row is appended empty and filled in place. With one, doc.rows stays
    // empty and a single record serves for all rows.
    void rows(model::StepList& rows) {
        if (peek() != '[') {
            failKind("rows must be an array of rows");
        }
        ++m_pos;
        if (closesAtOnce(']')) {
            return;
        }
        size_t number = 0;
        model::StepRecord record;
        do {
            skipSpace();
            ++number;
            if (m_sink) {
                // Cleared for each row, or a short row would keep the last cells of a longer one
                // before it. The sink must copy what it wants to keep, as the next row overwrites
                // the record.
                record = model::StepRecord{};
                row(record, number);
                m_sink(record, number);
            } else {
                rows.push_back(model::StepRecord{});
                row(rows[rows.size() - 1], number);
            }
        } while (anotherItem(']', "expected ',' or ']' after a row"));
    }

    void row(model::StepRecord& record, size_t number) {
        const std::string which = "row " + std::to_string(number);
        if (peek() != '[') {
            failKind(which + " must be an array of cell texts");
        }
        ++m_pos;
        if (closesAtOnce(']')) {
            return;
        }
        size_t cells = 0;
        do {
            skipSpace();
            // Checked before the cell is read, so that the index stays within record.cells. A row
            // of exactly kStepColumns cells passes; one more is refused at its first character.
            if (cells == model::kStepColumns) {
                fail(which + " has more than " + std::to_string(model::kStepColumns) + " cells");
            }
            const char c = peek();
            // Strings, the common case, are taken directly so that the cell's name for a message
            // is built only for the rest.
            if (c == '"') {
                record.cells[cells++] = string();
            } else {
                record.cells[cells] = textValue(which + ", cell " + std::to_string(cells + 1));
                ++cells;
            }
        } while (anotherItem(']', "expected ',' or ']' in ", which));
    }

    // Just after an opening bracket: whether the list is empty, its closing
    // bracket then taken.
    bool closesAtOnce(char close) {
        // On false the reading is left at the first item, which the caller's loop then requires.
        skipSpace();
        if (peek() != close) {
            return false;
        }
        ++m_pos;
        return true;
    }

    // After an item: a comma means another follows, the closing bracket ends
    // the list; anything else is refused with the refusal and what it is about
    // (the message is made only then: cells pass here by the million).
    bool anotherItem(char close, const char* refusal, const std::string& about = {}) {
        // After a comma the callers' loops demand an item, so a trailing comma as in [1,] is
        // refused at the bracket.
        skipSpace();
        if (peek() == ',') {
            ++m_pos;
            return true;
        }
        if (peek() != close) {
            fail(refusal + about);
        }
        ++m_pos;
        return false;
    }

    const JsonSource& m_source;
    const RowSink& m_sink;
    const RowsStart& m_start;
    std::string m_buf;     // the text from m_base on
    size_t m_pos = 0;      // the reading, in m_buf
    size_t m_base = 0;     // where m_buf starts in the text
    bool m_ended = false;  // the source has given all
    size_t m_line = 1;
    size_t m_lineStart = 0;  // where the line being read starts in the text
};

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 on are left to the default case below, which has to check them as UTF-8.
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            // Runs of plain characters, the usual case, are copied whole.
            const size_t end = plainRunEnd(text, i + 1);
            out.append(text.substr(i, end - i));
            i = end;
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                } else if (const size_t length = utf8SequenceLength(text, i)) {
                    out.append(text.substr(i, length));
                    i += length;
                    // Skips the ++i below, as i has already moved past the whole sequence.
                    continue;
                } else {
                    out += "\\ufffd";
                }
                break;
        }
        ++i;
    }
    out += '"';
}

std::optional<EffectDocument> readEffectJson(const JsonSource& source, std::string& error,
                                             const RowSink& rows) {
    return readEffectJson(source, error, rows, RowsStart());
}

std::optional<EffectDocument> readEffectJson(const JsonSource& source, std::string& error,
                                             const RowSink& rows, const RowsStart& start) {
    try {
        Reader reader(source, rows, start);
        return reader.document();
    } catch (const ParseError& e) {
        error = "line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " +
                e.what();
        return std::nullopt;
    }
}

std::optional<EffectDocument> readEffectJson(std::string_view text, std::string& error) {
    // The view itself is the reading state: each call copies from its front and shortens it, until
    // count is 0 and signals the end. The lambda refers to the parameter, so it must not be kept
    // after this function returns.
    const JsonSource source = [&text](char* data, size_t size) {
        const size_t count = std::min(size, text.size());
        std::copy(text.data(), text.data() + count, data);
        text.remove_prefix(count);
        return count;
    };
    return readEffectJson(source, error, RowSink());
}

}  // namespace brev

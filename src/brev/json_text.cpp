#include "brev/json_text.h"

#include <cstdint>
#include <stdexcept>

namespace brev {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one (overlong
// forms, surrogates and code points above U+10FFFF are not).
size_t utf8SequenceLength(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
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
        return 0;
    }
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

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

struct ParseError : std::runtime_error {
    ParseError(size_t at, const std::string& what) : std::runtime_error(what), offset(at) {}
    size_t offset;
};

// A reader that expects the effect's shape at every step, so that it never recurses
// and never keeps more than the effect itself.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    EffectDocument document() {
        EffectDocument doc;
        // A UTF-8 byte-order mark may be ignored.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") {
            m_pos = 3;
        }
        skipSpace();
        if (peek() != '{') {
            fail("expected an object, {\"header\": ..., \"rows\": [...]}");
        }
        ++m_pos;
        bool seen[5] = {};
        static const char* const kKeys[5] = {"header", "name", "slot", "repeat", "rows"};
        if (!closesAtOnce('}')) {
            do {
                skipSpace();
                if (peek() != '"') {
                    fail("expected a key in double quotes");
                }
                const size_t keyAt = m_pos;
                const std::string key = string();
                int index = -1;
                for (int k = 0; k < 5; ++k) {
                    if (key == kKeys[k]) {
                        index = k;
                    }
                }
                if (index < 0) {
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
                        doc.slot = stringValue("slot");
                        break;
                    case 3:
                        doc.repeat = stringValue("repeat");
                        break;
                    default:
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
        if (m_pos < m_text.size()) {
            fail("unexpected text after the object");
        }
        return doc;
    }

    static std::string printable(const std::string& text) {
        std::string out;
        appendJsonString(out, text);
        return out.substr(1, out.size() - 2);
    }

    [[noreturn]] void fail(size_t at, const std::string& what) { throw ParseError(at, what); }
    [[noreturn]] void fail(const std::string& what) {
        if (m_pos >= m_text.size()) {
            fail(m_pos, what + ", found the end of the text");
        }
        fail(m_pos, what);
    }

private:
    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }
    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipSpace() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                break;
            }
            ++m_pos;
        }
    }

    void expect(char c) {
        if (atEnd() || m_text[m_pos] != c) {
            fail(std::string("expected '") + c + "'");
        }
        ++m_pos;
    }

    // What kind of value starts here, for the messages.
    std::string kindHere() const {
        switch (peek()) {
            case '"':
                return "a string";
            case '{':
                return "an object";
            case '[':
                return "an array";
            case 't':
            case 'f':
                return "a boolean";
            case 'n':
                return "null";
            default:
                break;
        }
        const char c = peek();
        if (c == '-' || (c >= '0' && c <= '9')) {
            return "a number";
        }
        return "no JSON value";
    }

    bool literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) == word) {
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
        fail(std::string(what) + " must be true or false, found " + kindHere());
    }

    std::string stringValue(const std::string& what) {
        if (peek() != '"') {
            fail(what + " must be a string, found " + kindHere());
        }
        return string();
    }

    unsigned hex4() {
        unsigned value = 0;
        for (int k = 0; k < 4; ++k) {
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
        ++m_pos;
        std::string out;
        for (;;) {
            if (atEnd()) {
                fail("unterminated string");
            }
            const auto c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                ++m_pos;
                return out;
            }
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
                            fail(m_pos - 6, "a low surrogate \\u escape without its high one");
                        }
                        if (code >= 0xD800 && code <= 0xDBFF) {
                            if (!literal("\\u")) {
                                fail("a high surrogate \\u escape without its low one");
                            }
                            const uint32_t low = hex4();
                            if (low < 0xDC00 || low > 0xDFFF) {
                                fail(m_pos - 6, "a high surrogate \\u escape without its low one");
                            }
                            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        }
                        appendUtf8(out, code);
                        break;
                    }
                    default:
                        --m_pos;
                        fail("unknown escape in a string");
                }
                continue;
            }
            const size_t length = utf8SequenceLength(m_text, m_pos);
            if (length == 0) {
                fail("a byte that is no valid UTF-8");
            }
            out.append(m_text.substr(m_pos, length));
            m_pos += length;
        }
    }

    void rows(model::StepList& rows) {
        if (peek() != '[') {
            fail("rows must be an array of rows, found " + kindHere());
        }
        ++m_pos;
        if (closesAtOnce(']')) {
            return;
        }
        do {
            skipSpace();
            rows.push_back(model::StepRecord{});
            row(rows[rows.size() - 1], rows.size());
        } while (anotherItem(']', "expected ',' or ']' after a row"));
    }

    void row(model::StepRecord& record, size_t number) {
        const std::string which = "row " + std::to_string(number);
        if (peek() != '[') {
            fail(which + " must be an array of cell texts, found " + kindHere());
        }
        ++m_pos;
        if (closesAtOnce(']')) {
            return;
        }
        size_t cells = 0;
        do {
            skipSpace();
            if (cells == model::kStepColumns) {
                fail(which + " has more than " + std::to_string(model::kStepColumns) + " cells");
            }
            if (peek() != '"') {
                fail(which + ", cell " + std::to_string(cells + 1) + " must be a string, found " +
                     kindHere());
            }
            record.cells[cells++] = string();
        } while (anotherItem(']', "expected ',' or ']' in ", which));
    }

    // Just after an opening bracket: whether the list is empty, its closing
    // bracket then taken.
    bool closesAtOnce(char close) {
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

    std::string_view m_text;
    size_t m_pos = 0;
};

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            // Runs of plain characters, the usual case, are copied whole.
            size_t end = i + 1;
            while (end < text.size()) {
                const auto d = static_cast<unsigned char>(text[end]);
                if (d < 0x20 || d >= 0x80 || d == '"' || d == '\\') {
                    break;
                }
                ++end;
            }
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

std::optional<EffectDocument> readEffectJson(std::string_view text, std::string& error) {
    try {
        Reader reader(text);
        return reader.document();
    } catch (const ParseError& e) {
        size_t line = 1;
        size_t column = 1;
        for (size_t i = 0; i < e.offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        error =
            "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + e.what();
        return std::nullopt;
    }
}

}  // namespace brev

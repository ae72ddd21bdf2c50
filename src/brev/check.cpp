// brev check: everything the editor's reader does silently with a file, or that
// will bite later, one finding a line.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "brev/brev.h"
#include "brev/command_line.h"
#include "brev/interrupted_save.h"
#include "brev/json_text.h"
#include "model/app_error.h"
#include "model/header_fields.h"
#include "model/playback.h"
#include "model/playback_run.h"
#include "model/text_rules.h"

namespace brev {

namespace {

const char kCheckUsage[] =
    "Usage: brev check FILE...\n"
    "Reports, one line each on standard output, as FILE:LINE: message, everything the\n"
    "editor's reader does silently with each FILE or that will bite later: a first line\n"
    "that is no header, lines that are no step lines and blank lines (empty rows),\n"
    "values brought to a bound, characters the reader drops, step lines with fewer or\n"
    "more fields than the fourteen Save writes, fields past the fifteenth, totals that\n"
    "differ from the computed ones, transition kinds other than SMOOTH and EDGE (the\n"
    "value fields take SMOTH for Smooth, and Save writes it back), colour levels\n"
    "without digits (showing the step fails), empty durations and durations of 0\n"
    "(playback holds), texts the value fields show otherwise, and a header without the\n"
    "comma before its closing \"#\" (the repeat count is lost).\n"
    "\n"
    "Messages about the run itself (a file that cannot be read) go to standard error.\n"
    "\n"
    "Exit status: 0 when no file has a finding, 1 otherwise, 2 when a file cannot be\n"
    "read (the others are still checked).\n";

constexpr size_t kLineFields = 15;
constexpr size_t kStepCommas = 13;  // fourteen fields as written, the total last

bool isKept(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string keptText(std::string_view raw) {
    std::string kept;
    for (const char c : raw) {
        if (isKept(c)) {
            kept += c;
        }
    }
    return kept;
}

std::string quotedText(std::string_view text) {
    std::string out;
    appendJsonString(out, text);
    return out;
}

bool isBlank(std::string_view line) {
    for (const char c : line) {
        if (static_cast<unsigned char>(c) > 0x20) {
            return false;
        }
    }
    return true;
}

// The texts between the commas of a scanned part of a line, untouched.
void splitRaw(std::string_view region, std::vector<std::string_view>& pieces) {
    pieces.clear();
    // Fields are a few characters long: looked at one by one rather than searched for.
    const char* const data = region.data();
    size_t start = 0;
    for (size_t i = 0; i < region.size(); ++i) {
        if (data[i] == ',') {
            pieces.emplace_back(data + start, i - start);
            start = i + 1;
        }
    }
    pieces.emplace_back(data + start, region.size() - start);
}

// Whether a value field shows the text as it is: digits only, within its limit.
bool fieldKeeps(std::string_view text, size_t limit) {
    return text.size() <= limit &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal text read at once; anything else by the general reading.
std::optional<int32_t> readNumber(std::string_view text) {
    if (text.empty() || text.size() > 9) {
        return model::tryReadInt(text);
    }
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return model::tryReadInt(text);
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The commas of a scanned part of a line, and whether all else in it is kept: one
// pass over each of a million lines, so each character is classed by a table.
struct RegionShape {
    size_t commas = 0;
    bool clean = true;
};

RegionShape regionShape(std::string_view region) {
    enum : unsigned char { kDropped, kKept, kComma };
    static const auto kClass = [] {
        std::array<unsigned char, 256> table{};
        for (int c = 0; c < 256; ++c) {
            table[c] = c == ',' ? kComma : isKept(static_cast<char>(c)) ? kKept : kDropped;
        }
        return table;
    }();
    RegionShape shape;
    bool dropped = false;
    for (const char c : region) {
        const unsigned char kind = kClass[static_cast<unsigned char>(c)];
        shape.commas += kind == kComma;
        dropped |= kind == kDropped;
    }
    shape.clean = !dropped;
    return shape;
}

// The total a step line should end with: the sum Save writes for the row.
int64_t computedTotal(const model::StepRecord& row) {
    const auto& c = row.cells;
    const auto read = [](const model::CellText& cell) {
        return int64_t{model::readIntLenient(cell)};
    };
    return read(c[model::ColDuration]) + read(c[model::ColRed]) + read(c[model::ColGreen]) +
           read(c[model::ColBlue]) + read(c[model::ColWhite]) / 100 + read(c[model::ColWhiteMix]);
}

// Whether the reader may have brought a value of the row to a bound, which leaves the
// bound in the cell.
// Whether text is the word: compared inline, as every cell of a long effect passes here.
template <size_t N>
inline bool isWord(std::string_view text, const char (&word)[N]) {
    if (text.size() != N - 1) {
        return false;
    }
    for (size_t i = 0; i < N - 1; ++i) {
        if (text[i] != word[i]) {
            return false;
        }
    }
    return true;
}

bool atBound(const model::StepRecord& row) {
    const auto holds = [&row](int column, const auto& bound) {
        return isWord(row.cells[column].view(), bound);
    };
    return holds(model::ColRed, "255") || holds(model::ColGreen, "255") ||
           holds(model::ColBlue, "255") || holds(model::ColWhite, "2700") ||
           holds(model::ColWhite, "6500") || holds(model::ColWhiteMix, "100");
}

// The two words the editor writes; any other text is a hand edit.
inline bool knownEffect(std::string_view cell) {
    // Compared as words of four bytes and two: every line has four of them.
    const char* const text = cell.data();
    uint32_t head = 0;
    if (cell.size() == 4) {
        std::memcpy(&head, text, 4);
        uint32_t edge = 0;
        std::memcpy(&edge, "EDGE", 4);
        return head == edge;
    }
    if (cell.size() == 6) {
        std::memcpy(&head, text, 4);
        uint32_t smoo = 0;
        std::memcpy(&smoo, "SMOO", 4);
        return head == smoo && text[4] == 'T' && text[5] == 'H';
    }
    return false;
}

// The number of a text of at most `most` decimal digits and at least one, or -1.
inline int32_t plainDigits(std::string_view text, size_t most) {
    if (text.empty() || text.size() > most) {
        return -1;
    }
    int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// What a line's row does in the value fields and gives of its own (StepMark), worked
// out for many rows side by side, as they are read. A step line of the shape Save
// writes, whose duration, levels and mix the value fields take as they stand, is copied
// whole: only what playback makes of the rows around it (a failed copy) can be reported
// of its playback, and that is looked at row by row in order. Such a line gives no
// finding of its own either when its fields are within their bounds, its total is right
// and its transition kinds are known.
unsigned char stepMark(std::string_view text, const model::StepRecord& row, bool writtenShape) {
    // A step line of the shape Save writes: its fields are its cells as they stand.
    if (!writtenShape) {
        return 0;
    }
    const auto& cells = row.cells;
    const int32_t duration = plainDigits(cells[model::ColDuration], model::kDurationFieldLimit);
    const int32_t red = plainDigits(cells[model::ColRed], model::kLevelFieldLimit);
    const int32_t green = plainDigits(cells[model::ColGreen], model::kLevelFieldLimit);
    const int32_t blue = plainDigits(cells[model::ColBlue], model::kLevelFieldLimit);
    // The reader makes the white a number of kelvin within its bounds.
    const int32_t white = plainDigits(cells[model::ColWhite], 4);
    // A share of 0 to 100 in plain digits is the one the two share fields settle on.
    const std::string_view mixText = cells[model::ColWhiteMix];
    const int32_t mix = plainDigits(mixText, 3);
    if (duration <= 0 || red < 0 || green < 0 || blue < 0 || white < 0 || mix < 0 || mix > 100 ||
        (mixText.size() > 1 && mixText[0] == '0')) {
        return 0;
    }
    // A cell at a bound may have been brought there by the reader (atBound()); in plain
    // digits of at most three (four for white) the number tells it.
    if (red == 255 || green == 255 || blue == 255 || white == 2700 || white == 6500 || mix == 100) {
        return kCopiedWhole;
    }
    for (const int effect : {model::ColRedEffect, model::ColGreenEffect, model::ColBlueEffect,
                             model::ColWhiteEffect}) {
        if (!knownEffect(cells[effect])) {
            return kCopiedWhole;
        }
    }
    const int64_t total = int64_t{duration} + red + green + blue + white / 100 + mix;
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, total);
    const size_t length = static_cast<size_t>(written.ptr - digits);
    // The total is the text after the last comma, before the closing "$".
    const std::string_view region = text.substr(2, text.size() - 3);
    if (region.size() <= length || region[region.size() - length - 1] != ',') {
        return kCopiedWhole;
    }
    const char* tail = region.data() + region.size() - length;
    for (size_t i = 0; i < length; ++i) {
        if (tail[i] != digits[i]) {
            return kCopiedWhole;
        }
    }
    return kCopiedWhole | kPlainStep;
}

// The decimal digits of a number, written from at on; gives where they end. Two
// digits at a time from a table: every line of a damaged file has a few numbers.
inline char* putDecimal(char* at, uint64_t value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    size_t length = 1;
    for (uint64_t rest = value; rest >= 10; rest /= 10) {
        ++length;
    }
    char* end = at + length;
    char* p = end;
    while (value >= 100) {
        const size_t pair = static_cast<size_t>(value % 100) * 2;
        value /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (value >= 10) {
        const size_t pair = static_cast<size_t>(value) * 2;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    } else {
        *--p = static_cast<char>('0' + value);
    }
    return end;
}

// The number of a field of 1 to 9 decimal digits, or -1 for any other text.
inline int32_t shortDecimal(std::string_view text) {
    if (text.empty() || text.size() > 9) {
        return -1;
    }
    int32_t value = 0;
    for (const char c : text) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) {
            return -1;
        }
        value = value * 10 + static_cast<int32_t>(digit);
    }
    return value;
}

// A step line of the written shape whose duration, levels, white and mix are plain
// decimal numbers and whose transition kinds are SMOOTH or EDGE, as nearly every line
// is, even of a generated or damaged file: what the reader makes of it, and what a
// check that does not walk it reports, follow from its numbers, with no row made.
struct PlainNumbers {
    std::string_view region;  // the text between the markers
    std::string_view durationText;
    int32_t duration, red, green, blue, white, mix;
    std::string_view redText, greenText, blueText, whiteText, mixText, totalText;
    // The total Save writes for the row, and whether the line holds it.
    char expected[24];
    size_t expectedLength;
    bool totalRight;

    bool read(std::string_view text, const model::LineFields& fields) {
        region = text;
        durationText = fields[0];
        duration = shortDecimal(durationText);
        redText = fields[1];
        greenText = fields[3];
        blueText = fields[5];
        whiteText = fields[11];
        mixText = fields[12];
        red = shortDecimal(redText);
        green = shortDecimal(greenText);
        blue = shortDecimal(blueText);
        white = shortDecimal(whiteText);
        mix = shortDecimal(mixText);
        if ((duration | red | green | blue | white | mix) < 0) {
            return false;
        }
        if (!knownEffect(fields[2]) || !knownEffect(fields[4]) || !knownEffect(fields[6]) ||
            !knownEffect(fields[8])) {
            return false;
        }
        // The written shape has fourteen fields, each a view into the text: the total is
        // the text after the comma that ends the mix.
        totalText =
            region.substr(static_cast<size_t>(mixText.data() - region.data()) + mixText.size() + 1);
        expectedLength = static_cast<size_t>(
            putDecimal(expected, static_cast<uint64_t>(computedTotal())) - expected);
        totalRight = sameText(totalText, expected, expectedLength);
        return true;
    }

    // The cells' numbers as the reader sets them: the levels and the mix brought to
    // their upper bounds, the white to whole hundreds of kelvin within its bounds.
    int32_t redCell() const { return std::min(red, 255); }
    int32_t greenCell() const { return std::min(green, 255); }
    int32_t blueCell() const { return std::min(blue, 255); }
    int32_t whiteHundredsCell() const { return std::clamp(white, 27, 65); }
    int32_t mixCell() const { return std::min(mix, 100); }
    int64_t computedTotal() const {
        return int64_t{duration} + redCell() + greenCell() + blueCell() + whiteHundredsCell() +
               mixCell();
    }
    static bool sameText(std::string_view text, const char* other, size_t length) {
        if (text.size() != length) {
            return false;
        }
        for (size_t i = 0; i < length; ++i) {
            if (text[i] != other[i]) {
                return false;
            }
        }
        return true;
    }

    // What stepMark() gives of the row.
    unsigned char mark() const {
        // A level cell is plain digits of at most three as the bound or as written.
        const auto level = [](int32_t value, std::string_view text) {
            return value > 255 ? 255 : text.size() <= 3 ? value : -1;
        };
        const int32_t durationCell =
            durationText.size() <= model::kDurationFieldLimit ? duration : -1;
        const int32_t r = level(red, redText);
        const int32_t g = level(green, greenText);
        const int32_t b = level(blue, blueText);
        const int32_t whiteCell = whiteHundredsCell() * 100;
        const bool mixAsWritten = mix <= 100;
        const int32_t m = !mixAsWritten ? 100 : mixText.size() <= 3 ? mix : -1;
        if (durationCell <= 0 || r < 0 || g < 0 || b < 0 || m < 0 ||
            (mixAsWritten && mixText.size() > 1 && mixText[0] == '0')) {
            return 0;
        }
        if (r == 255 || g == 255 || b == 255 || whiteCell == 2700 || whiteCell == 6500 ||
            m == 100) {
            return kCopiedWhole;
        }
        // Within the bounds the cells' numbers are the line's: the total is the computed one.
        return totalRight ? kCopiedWhole | kPlainStep : kCopiedWhole;
    }
    // Writes the findings of a line of these numbers that is not walked, each after
    // prefix, as the general check words them; gives their number. prefix may be read
    // up to kPrefixRoom bytes past its end, and so may out be written.
    static constexpr size_t kPrefixRoom = 32;
    // Room for every finding there can be: the texts, five prefixes and numbers.
    size_t room(std::string_view prefix) const {
        return 5 * (prefix.size() + kPrefixRoom) + redText.size() + greenText.size() +
               blueText.size() + whiteText.size() + mixText.size() + totalText.size() + 400;
    }
    // Writes from at, which has room(); gives where they end.
    char* writeFindings(char* at, std::string_view prefix, unsigned& count) const {
        count = 0;
        // The fixed words with their length known, so that each is a few moves.
        const auto words = [&at](const auto& text) {
            constexpr size_t length = sizeof text - 1;
            std::memcpy(at, text, length);
            at += length;
        };
        // The numbers' texts are at most nine digits: copied byte by byte.
        const auto digits = [&at](std::string_view text) {
            for (const char c : text) {
                *at++ = c;
            }
        };
        const auto putPrefix = [&at, prefix] {
            // In whole blocks: the bytes past the prefix are overwritten by what follows.
            for (size_t i = 0; i < prefix.size(); i += kPrefixRoom) {
                std::memcpy(at + i, prefix.data() + i, kPrefixRoom);
            }
            at += prefix.size();
        };
        const auto level = [&](int32_t value, const auto& name, std::string_view text) {
            if (value > 255) {
                putPrefix();
                words(name);
                digits(text);
                words(" is above 255: read as 255\n");
                ++count;
            }
        };
        level(red, "red ", redText);
        level(green, "green ", greenText);
        level(blue, "blue ", blueText);
        if (white > 65 || white < 27) {
            putPrefix();
            words("white ");
            digits(whiteText);
            words(" (");
            at = putDecimal(at, uint64_t{static_cast<uint32_t>(white)} * 100);
            if (white > 65) {
                words(" K) is above 6500 K: read as 6500 K\n");
            } else {
                words(" K) is below 2700 K: read as 2700 K\n");
            }
            ++count;
        }
        if (mix > 100) {
            putPrefix();
            words("mix ");
            digits(mixText);
            words(" is above 100: read as 100\n");
            ++count;
        }
        if (!totalRight) {
            const size_t length = expectedLength;
            putPrefix();
            words("total \"");
            if (totalText.size() <= 16) {
                for (const char c : totalText) {
                    *at++ = c;
                }
            } else {
                std::memcpy(at, totalText.data(), totalText.size());
                at += totalText.size();
            }
            words("\" differs from the computed ");
            std::memcpy(at, expected, sizeof expected);
            at += length;
            words(" (the reader ignores it; saving writes ");
            std::memcpy(at, expected, sizeof expected);
            at += length;
            words(")\n");
            ++count;
        }
        return at;
    }
};

// One file's findings, kept until the file is read: the finding of a NUL comes before
// all others but is known only at the end. Past a megabyte they wait in a temporary
// file, so that the findings of no file fill the memory.
class FindingSpool {
public:
    // plainAhead, where given, tells whether the file holds no NUL and no line too long to
    // read; once the findings pass a megabyte and it does, they go straight to out.
    FindingSpool(std::ostream& out, std::function<bool()> plainAhead)
        : m_out(out), m_plainAhead(std::move(plainAhead)) {}

    std::string& text() { return m_text; }

    // More findings after those in text(): straight to the output once they may go there.
    void put(std::string_view more) {
        if (!m_direct) {
            m_text.append(more);
            return;
        }
        if (!m_text.empty()) {
            m_out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
            m_text.clear();
        }
        m_out.write(more.data(), static_cast<std::streamsize>(more.size()));
    }

    void spillIfLarge() {
        if (m_text.size() < kSpillSize) {
            return;
        }
        if (!m_decided) {
            m_decided = true;
            m_direct = m_plainAhead && m_plainAhead();
        }
        if (m_direct) {
            m_out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
            m_text.clear();
            return;
        }
        if (!m_file) {
            m_file = std::make_unique<QTemporaryFile>();
            if (!m_file->open()) {
                throw model::AppError("cannot keep the findings in a temporary file: " +
                                      m_file->errorString().toStdString());
            }
        }
        if (m_file->write(m_text.data(), static_cast<qint64>(m_text.size())) !=
            static_cast<qint64>(m_text.size())) {
            throw model::AppError("cannot keep the findings in a temporary file: " +
                                  m_file->errorString().toStdString());
        }
        m_text.clear();
    }

    void writeTo(std::ostream& out) {
        if (m_file) {
            m_file->seek(0);
            std::vector<char> buffer(1 << 16);
            for (qint64 got; (got = m_file->read(buffer.data(), qint64(buffer.size()))) > 0;) {
                out.write(buffer.data(), static_cast<std::streamsize>(got));
            }
        }
        out.write(m_text.data(), static_cast<std::streamsize>(m_text.size()));
    }

private:
    static constexpr size_t kSpillSize = 1 << 20;
    std::ostream& m_out;
    std::function<bool()> m_plainAhead;
    bool m_decided = false;
    bool m_direct = false;
    std::string m_text;
    std::unique_ptr<QTemporaryFile> m_file;
};

// Whether the regular file at path holds no NUL and no line that could be too long to
// read (a byte that is no UTF-8 may take three when decoded): then no finding can come
// before the others, and none of them need wait for the end. Anything else, or a file
// that cannot be read, gives false.
bool plainBytesAhead(const std::string& path) {
    const QString name = fileNameFromArgument(path);
    const QFileInfo info(name);
    if (!info.isFile()) {
        return false;
    }
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return false;
    }
    constexpr size_t kLongest = kMaxLineBytes / 3;
    // Small enough that the buffer the system copies into stays in the cache.
    std::vector<char> buffer(1 << 16);
    size_t line = 0;
    for (qint64 got; (got = file.read(buffer.data(), qint64(buffer.size()))) != 0;) {
        if (got < 0) {
            return false;
        }
        const char* data = buffer.data();
        const size_t size = static_cast<size_t>(got);
        if (std::memchr(data, '\0', size)) {
            return false;
        }
        // Only a line that spans pieces can be too long, as a piece is far shorter than
        // the longest line: what counts is the text before a piece's first line feed and
        // after its last. A lone CR also ends a line; counting it as none only makes lines
        // longer.
        const void* first = std::memchr(data, '\n', size);
        if (!first) {
            line += size;
        } else {
            line += static_cast<size_t>(static_cast<const char*>(first) - data);
            if (line > kLongest) {
                return false;
            }
            size_t last = size - 1;
            while (data[last] != '\n') {
                --last;  // stops at the first line feed at the latest
            }
            line = size - 1 - last;
        }
        if (line > kLongest) {
            return false;
        }
    }
    return true;
}

class FileChecker {
public:
    FileChecker(const std::string& name, FindingSpool& spool)
        : m_name(name), m_spool(spool), m_out(&spool.text()) {}

    void header(const std::string* line0, const model::ParsedEffect& head) {
        if (line0) {
            m_line0Blank = isBlank(*line0);
            checkHeader(*line0, head);
        }
    }

    void batch(const LineBatch& batch) {
        const auto marked = [&batch](size_t k, StepMark mark) {
            return k < batch.marks.size() && (batch.marks[k] & mark) != 0;
        };
        const auto writtenShape = [&batch](size_t k) {
            return k < batch.shapes.size() && batch.shapes[k] != 0;
        };
        const auto rowRead = [&batch](size_t k) {
            return k >= batch.rowRead.size() || batch.rowRead[k] != 0;
        };
        for (size_t k = 0; k < batch.size(); ++k) {
            // A step copied while every level field holds a number is copied whole: its
            // fields then hold its own texts and the swatches and shares follow from them
            // alone, whatever came before. So within a run of such steps only the last is
            // walked, which leaves the fields as walking them all would, and the others are
            // copied and play their duration, with nothing to report of their playback.
            if (marked(k, kCopiedWhole) && marked(k + 1, kCopiedWhole) && m_walked &&
                levelsHoldNumbers()) {
                if (marked(k, kPlainStep)) {
                    continue;
                }
                if (!rowRead(k)) {
                    // Its findings are made already: those of the rows after it that are
                    // made too go with them at once.
                    size_t last = k;
                    while (last + 1 < batch.size() && !rowRead(last + 1) &&
                           marked(last + 1, kCopiedWhole) && marked(last + 2, kCopiedWhole)) {
                        ++last;
                    }
                    putPrepared(batch, k, last);
                    k = last;
                    continue;
                }
                checkStep(batch.first + k, batch.line(k), batch.rows[k], nullptr, m_walk.preview(),
                          m_held, writtenShape(k));
                continue;
            }
            const model::StepRecord& row = rowRead(k) ? batch.rows[k] : readRow(batch.line(k));
            const model::PlaybackWalk::Step step = m_walk.play(row);
            m_walked = true;
            const bool plain =
                marked(k, kPlainStep) && step.copy == model::RowCopy::Copied &&
                m_walk.preview().fields().whiteShare == row.cells[model::ColWhiteMix].view();
            if (!plain) {
                checkStep(batch.first + k, batch.line(k), row, &step, m_walk.preview(), m_held,
                          writtenShape(k));
            }
            if (step.interval <= 0) {
                m_held = true;
            }
        }
        m_spool.spillIfLarge();
    }

    // The prepared findings of rows first to last, none of them walked.
    void putPrepared(const LineBatch& batch, size_t first, size_t last) {
        const size_t from = first == 0 ? 0 : batch.textEnds[first - 1];
        m_spool.put(std::string_view(batch.text).substr(from, batch.textEnds[last] - from));
        for (size_t k = first; k <= last; ++k) {
            m_count += batch.textCounts[k];
        }
    }

    // The row of a step line whose row the reading left unread.
    const model::StepRecord& readRow(std::string_view line) {
        m_fields.scan(model::StepLineText(line));
        model::FillStepRow(m_fields, m_row);
        return m_row;
    }

    // Whether no level field is empty, so that no copy can fail on one left so.
    bool levelsHoldNumbers() const {
        const model::ValueFieldTexts& fields = m_walk.preview().fields();
        return !fields.red.empty() && !fields.green.empty() && !fields.blue.empty();
    }

    // Writes the findings in order; gives their number.
    size_t finish(const FileEnd& end, std::ostream& out) {
        std::string before;
        m_out = &before;
        if (end.lines == 0) {
            finding(0, "empty file: no header and no steps");
        }
        if (end.nulLine) {
            finding(*end.nulLine,
                    "NUL character: the reader stops here and ignores the rest of the file");
        }
        std::string after;
        m_out = &after;
        if (end.lines == 1 && !m_line0Blank) {
            finding(0, "the effect has no steps");
        }
        out.write(before.data(), static_cast<std::streamsize>(before.size()));
        m_spool.writeTo(out);
        out.write(after.data(), static_cast<std::streamsize>(after.size()));
        return m_count;
    }

private:
    void finding(size_t lineIndex, const std::string& message) {
        findingOf(lineIndex, std::string_view(message));
    }

    // A finding made of parts, written in place: the frequent ones make no string of
    // their own.
    template <typename... Parts>
    void findingOf(size_t lineIndex, const Parts&... parts) {
        // A line with findings has a few: its "FILE:LINE: " is made once.
        if (lineIndex != m_prefixLine || m_prefix.empty()) {
            m_prefixLine = lineIndex;
            m_prefix = m_name;
            m_prefix += ':';
            char digits[24];
            m_prefix.append(digits, std::to_chars(digits, digits + sizeof digits,
                                                  static_cast<int64_t>(lineIndex + 1))
                                        .ptr);
            m_prefix += ": ";
        }
        std::string& out = *m_out;
        const size_t used = out.size();
        // Room for each part (a number takes at most 20 digits), then the size they took.
        const size_t room = m_prefix.size() + 1 + (partRoom(parts) + ... + 0);
        if (out.capacity() < used + room) {
            out.reserve(2 * (used + room));
        }
        out.resize(used + room);
        char* at = out.data() + used;
        put(at, m_prefix);
        (put(at, parts), ...);
        *at++ = '\n';
        out.resize(static_cast<size_t>(at - out.data()));
        ++m_count;
    }
    // The fixed words of a message are copied with their length known.
    template <size_t N>
    static size_t partRoom(const char (&)[N]) {
        return N - 1;
    }
    static size_t partRoom(std::string_view part) { return part.size(); }
    static size_t partRoom(int64_t) { return 20; }
    template <size_t N>
    static void put(char*& at, const char (&part)[N]) {
        std::memcpy(at, part, N - 1);
        at += N - 1;
    }
    static void put(char*& at, std::string_view part) {
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    static void put(char*& at, int64_t number) { at = std::to_chars(at, at + 20, number).ptr; }

    // The drop of characters in one field, said with what the field is read as.
    void droppedCharacters(size_t line, const char* field, std::string_view raw) {
        const std::string kept = keptText(raw);
        if (kept.size() != raw.size()) {
            finding(line, std::string(field) + " " + quotedText(raw) + " is read as " +
                              quotedText(kept) +
                              " (the reader keeps only ASCII letters and digits)");
        }
    }

    void spinText(const char* field, std::string_view text, int32_t most) {
        const int32_t value = model::spinBoxValue(text, 0, most, -1);
        if (text.empty()) {
            finding(0, std::string("empty ") + field + ": the " + field + " field shows 0");
        } else if (value < 0) {
            finding(0, std::string(field) + " " + quotedText(text) + " is no number: the " + field +
                           " field keeps its previous value (0 in a freshly started editor)");
        } else if (!model::tryReadInt(text) || *model::tryReadInt(text) > most) {
            finding(0, std::string(field) + " " + std::string(text) + " is above " +
                           std::to_string(most) + ": the " + field + " field shows " +
                           std::to_string(most));
        } else if (std::to_string(value) != text) {
            finding(0, std::string(field) + " " + quotedText(text) + " shows as " +
                           std::to_string(value) + " in the " + field + " field");
        }
    }

    void checkHeader(std::string_view line, const model::ParsedEffect& head) {
        if (isBlank(line)) {
            finding(0,
                    "blank first line: no header is read; the slot, name and repeat fields "
                    "keep their texts");
            return;
        }
        if (!head.header) {
            const bool step =
                line.size() >= 3 && line[0] == '$' && line[1] == ',' && line.back() == '$';
            const std::string trimmed = model::trim(line);
            const bool marked = !trimmed.empty() && trimmed.front() == '#' && trimmed.back() == '#';
            finding(0, std::string("not a header line (one that begins and ends with \"#\"): the "
                                   "slot, name and repeat fields keep their texts") +
                           (step ? "; the step on this line is lost" : "") +
                           (marked ? " (blanks or control characters around the markers)" : ""));
            return;
        }
        const std::string_view text(line);
        const std::string_view region =
            text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string_view();
        splitRaw(region, m_pieces);
        const size_t commas = m_pieces.size() - 1;
        static const char* const kLost[] = {
            "the slot, the name and the repeat count are lost: the name field is emptied and "
            "both boxes show 0",
            "the name and the repeat count are lost: the name field is emptied and the repeat "
            "field shows 0",
            "the repeat count is lost: the repeat field shows 0"};
        if (commas < 3) {
            finding(0, std::string("header without the comma before its closing \"#\": ") +
                           kLost[commas]);
        } else if (commas > 3) {
            finding(0, "the header has " + std::to_string(std::min(commas, kLineFields)) +
                           " fields where 3 are read (a comma in the name?): the name reads as " +
                           quotedText(head.header->name) + " and the repeat count as " +
                           quotedText(head.header->repeat));
        } else if (!m_pieces[3].empty()) {
            finding(0, "text " + quotedText(m_pieces[3]) +
                           " between the last comma and the closing \"#\" is ignored");
        }
        static const char* const kNames[] = {"slot", "name", "repeat"};
        for (size_t f = 0; f < 3 && f < commas; ++f) {
            droppedCharacters(0, kNames[f], m_pieces[f]);
        }
        const model::EffectHeader& header = *head.header;
        if (commas >= 1) {
            spinText("slot", header.slot, model::kMaxSlot);
        }
        if (commas >= 3) {
            spinText("repeat", header.repeat, model::kMaxRepeat);
        }
    }

    // played is what the walk made of the row, or null for a row copied whole that was
    // not walked (kCopiedWhole): its duration, levels and share show as they stand.
    void checkStep(size_t i, std::string_view line, const model::StepRecord& row,
                   const model::PlaybackWalk::Step* played, const model::FieldPreview& preview,
                   bool heldBefore, bool writtenShape) {
        if (isBlank(line)) {
            finding(i, "blank line: gives an empty row");
            return;
        }
        const std::string_view text(line);
        if (!(text.size() >= 3 && text[0] == '$' && text[1] == ',' && text.back() == '$')) {
            const std::string trimmed = model::trim(text);
            const bool trailing = trimmed.size() >= 3 && trimmed[0] == '$' && trimmed[1] == ',' &&
                                  trimmed.back() == '$';
            finding(i, std::string("not a step line (one that begins with \"$,\" and ends with "
                                   "\"$\"): gives an empty row") +
                           (trailing ? " (blanks or control characters around the markers)" : ""));
            return;
        }
        const std::string_view region = text.substr(2, text.size() - 3);
        // The reading told already whether the line has the written shape.
        const RegionShape shape =
            writtenShape ? RegionShape{kStepCommas, true} : regionShape(region);
        const size_t commas = shape.commas;
        const bool clean = shape.clean;
        // A clean line of the written shape needs its fields one by one only where the
        // reader may have brought a value to a bound, which leaves the bound in the cell.
        if (!clean || commas != kStepCommas || atBound(row)) {
            splitRaw(region, m_pieces);
        } else {
            m_pieces.clear();
        }
        if (commas < kStepCommas) {
            finding(i, "only " + std::to_string(commas + 1) + (commas == 0 ? " field" : " fields") +
                           " where 14 are written: the missing ones read as empty");
        } else if (commas > kStepCommas) {
            std::string message = std::to_string(commas + 1) +
                                  " fields where 14 are written: a comma in a cell shifts every "
                                  "later field";
            if (commas >= kLineFields) {
                const size_t past = commas + 1 - kLineFields;
                message += ", and the " + std::to_string(past) + " past the fifteenth " +
                           (past == 1 ? "is" : "are") + " ignored";
            }
            finding(i, message);
        }

        static const char* const kFieldNames[kLineFields] = {
            "duration", "red",         "red effect", "green",        "green effect",
            "blue",     "blue effect", nullptr,      "white effect", nullptr,
            nullptr,    "white",       "mix",        nullptr,        nullptr};
        const size_t stored = std::min(commas, kLineFields);
        if (!clean) {
            for (size_t f = 0; f < stored; ++f) {
                if (kFieldNames[f]) {
                    droppedCharacters(i, kFieldNames[f], m_pieces[f]);
                }
            }
        }

        if (!m_pieces.empty()) {
            checkBounds(i, stored, clean);
        }
        if (commas == kStepCommas) {
            checkTotal(i, row, region.substr(region.rfind(',') + 1));
        }
        if (!played) {
            checkEffects(i, row);
            return;
        }
        const model::PlaybackWalk::Step& step = *played;
        checkDuration(i, row, step, heldBefore);
        if (step.copy == model::RowCopy::Skipped) {
            return;
        }
        checkLevels(i, row, step, preview);
        checkEffects(i, row);
        if (step.copy != model::RowCopy::Copied) {
            return;  // the copy stopped before the shares
        }
        // The two shares settle on each other after the copy: "050" ends as "50", a
        // share with no digits as "0".
        const std::string_view mix = row.cells[model::ColWhiteMix];
        const std::string& shown = preview.fields().whiteShare;
        if (shown != mix) {
            finding(i,
                    "mix " + quotedText(mix) + " shows as " + shown + " in the white share field");
        }
    }

    void checkBounds(size_t i, size_t stored, bool clean) {
        static const struct {
            size_t field;
            const char* name;
        } kLevels[] = {{1, "red"}, {3, "green"}, {5, "blue"}};
        // A clean line's fields are read as they stand.
        std::string buffers[3];
        int used = 0;
        const auto kept = [&](size_t f) -> std::string_view {
            if (f >= stored) {
                return {};
            }
            if (clean) {
                return m_pieces[f];
            }
            return buffers[used++ % 3] = keptText(m_pieces[f]);
        };
        for (const auto& level : kLevels) {
            const std::string_view value = kept(level.field);
            if (model::readIntLenient(value) > 255) {
                findingOf(i, std::string_view(level.name), " ", value,
                          " is above 255: read as 255");
            }
        }
        const std::string white(kept(11));
        const auto hundreds = readNumber(white);
        if (!hundreds) {
            if (stored > 11) {
                finding(i, "white field " + quotedText(white) +
                               " is no number: white is read as 2700 K");
            }
        } else {
            const int64_t kelvin = int64_t{*hundreds} * 100;
            if (kelvin > 6500) {
                findingOf(i, "white ", std::string_view(white), " (", kelvin,
                          " K) is above 6500 K: read as 6500 K");
            } else if (kelvin < 2700) {
                findingOf(i, "white ", std::string_view(white), " (", kelvin,
                          " K) is below 2700 K: read as 2700 K");
            }
        }
        const std::string_view mix = kept(12);
        if (model::readIntLenient(mix) > 100) {
            findingOf(i, "mix ", mix, " is above 100: read as 100");
        }
    }

    void checkTotal(size_t i, const model::StepRecord& row, std::string_view total) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, computedTotal(row));
        const std::string_view expected(digits, static_cast<size_t>(written.ptr - digits));
        if (total != expected) {
            findingOf(i, "total ", std::string_view(quotedText(total)),
                      " differs from the computed ", expected,
                      " (the reader ignores it; saving writes ", expected, ")");
        }
    }

    void checkDuration(size_t i, const model::StepRecord& row,
                       const model::PlaybackWalk::Step& step, bool heldBefore) {
        const std::string_view duration = row.cells[model::ColDuration];
        if (step.copy == model::RowCopy::Skipped) {
            finding(i,
                    "no duration: this step is never shown in the value fields; playback "
                    "shows the previous step for 1000 ms");
            return;
        }
        const auto value = readNumber(duration);
        if (!value) {
            finding(i, "duration " + quotedText(duration) +
                           " is no number: playback shows this step for 1000 ms");
        } else if (*value == 0) {
            if (step.interval <= 0 && !heldBefore) {
                finding(i,
                        "duration 0: playback holds at this step until Stop; the later steps "
                        "are never shown");
            } else if (step.interval <= 0) {
                finding(i, "duration 0: playback would hold at this step");
            } else {
                finding(i,
                        "duration 0 would hold playback, but showing this step fails, so the "
                        "previous duration goes on");
            }
        }
        if (fieldKeeps(duration, model::kDurationFieldLimit)) {
            return;  // the field shows it as it is
        }
        const std::string shown = model::valueFieldText(duration, model::kDurationFieldLimit);
        finding(i, "duration " + quotedText(duration) + " shows as " + quotedText(shown) +
                       " in the duration field");
    }

    void checkLevels(size_t i, const model::StepRecord& row, const model::PlaybackWalk::Step& step,
                     const model::FieldPreview& preview) {
        static const struct {
            int column;
            const char* name;
        } kLevels[] = {
            {model::ColRed, "red"}, {model::ColGreen, "green"}, {model::ColBlue, "blue"}};
        const model::ValueFieldTexts& fields = preview.fields();
        const std::string* texts[] = {&fields.red, &fields.green, &fields.blue};
        if (step.copy == model::RowCopy::Failed) {
            for (int k = 0; k < 3; ++k) {
                if (!texts[k]->empty()) {
                    continue;
                }
                const std::string_view cell = row.cells[kLevels[k].column];
                const std::string cause =
                    kLevels[k].column <= preview.failedColumn()
                        ? std::string(kLevels[k].name) + " " + quotedText(cell) + " has no digits"
                        : std::string("the ") + kLevels[k].name +
                              " field is still empty from an earlier step";
                finding(i, cause + ": showing this step stops with the error " +
                               quotedText(preview.error()) +
                               "; the swatches keep showing the previous step");
                break;
            }
        }
        for (int k = 0; k < 3; ++k) {
            const int column = kLevels[k].column;
            const std::string_view cell = row.cells[column];
            if (!cell.empty() && fieldKeeps(cell, model::kLevelFieldLimit)) {
                continue;
            }
            const std::string shown = model::valueFieldText(cell, model::kLevelFieldLimit);
            const bool reached =
                step.copy != model::RowCopy::Failed || column <= preview.failedColumn();
            if (shown.empty()) {
                if (step.copy != model::RowCopy::Failed) {
                    finding(i, std::string(kLevels[k].name) + " " + quotedText(cell) +
                                   " has no digits: the " + kLevels[k].name +
                                   " field is left empty and the colour swatch is not repainted");
                }
            } else if (shown != cell && reached) {
                finding(i, std::string(kLevels[k].name) + " " + quotedText(cell) + " shows as " +
                               shown + " in the " + kLevels[k].name + " field and the swatch");
            }
        }
    }

    void checkEffects(size_t i, const model::StepRecord& row) {
        static const struct {
            int column;
            const char* name;
        } kEffects[] = {{model::ColRedEffect, "red"},
                        {model::ColGreenEffect, "green"},
                        {model::ColBlueEffect, "blue"},
                        {model::ColWhiteEffect, "white"}};
        for (const auto& effect : kEffects) {
            const std::string_view cell = row.cells[effect.column];
            // The texts a saved file holds are read at once.
            if (knownEffect(cell)) {
                continue;
            }
            const std::string start = std::string(effect.name) + " effect " + quotedText(cell) +
                                      " is neither SMOOTH nor EDGE: ";
            // The row copy takes any text holding "SM" as Smooth, else one holding "EDG" as
            // Edge; the cell itself keeps the text, which the table shows and Save writes.
            const auto kind = model::readChannelEffect(cell);
            if (!kind) {
                finding(i, start + "the " + effect.name + " channel keeps its transition kind");
                continue;
            }
            const bool smooth = *kind == model::ChannelEffect::Smooth;
            finding(i, start + "the editor takes it for " + (smooth ? "Smooth" : "Edge") +
                           " (it holds \"" + (smooth ? "SM" : "EDG") + "\"), but the table shows " +
                           quotedText(cell) +
                           " and Save writes it back as it is; Update on this "
                           "step writes " +
                           (smooth ? "SMOOTH" : "EDGE"));
        }
    }

    const std::string& m_name;
    FindingSpool& m_spool;
    std::string* m_out;
    std::vector<std::string_view> m_pieces;
    model::LineFields m_fields;
    model::StepRecord m_row;
    std::string m_prefix;  // "FILE:LINE: " of the last finding
    size_t m_prefixLine = 0;
    size_t m_count = 0;
    bool m_line0Blank = false;
    model::PlaybackWalk m_walk;
    bool m_walked = false;  // a row has been walked: the first sets playback going
    bool m_held = false;
};

}  // namespace

void markPlainSteps(LineBatch& batch) {
    batch.marks.resize(batch.size());
    for (size_t k = 0; k < batch.size(); ++k) {
        batch.marks[k] =
            stepMark(batch.line(k), batch.rows[k], k < batch.shapes.size() && batch.shapes[k] != 0);
    }
}

namespace {

// The reading of a batch for check: each line scanned once; a line of plain numbers
// (PlainNumbers) gets its mark and the findings it has unless walked, and no row; any
// other line its row and mark as markPlainSteps() gives them.
void prepareCheck(LineBatch& batch, const std::string& name) {
    const size_t size = batch.size();
    batch.rows.resize(size);
    batch.shapes.assign(size, 0);
    batch.marks.assign(size, 0);
    batch.rowRead.assign(size, 1);
    // The text is kept at the size it grew to: only textEnds tell how much of it is used.
    size_t used = 0;
    batch.textEnds.resize(size);
    batch.textCounts.assign(size, 0);
    model::LineFields fields;
    PlainNumbers numbers;
    // "FILE:LINE: ", its line number counted up in place from line to line; its bytes
    // past the text, which the writing may read, are kept in room.
    std::string prefix = name + ':';
    const size_t named = prefix.size();
    prefix.resize(named + 24 + PlainNumbers::kPrefixRoom);
    size_t numberEnd =
        static_cast<size_t>(putDecimal(prefix.data() + named, batch.first) - prefix.data());
    const auto nextLine = [&] {
        size_t i = numberEnd;
        while (i > named && prefix[i - 1] == '9') {
            prefix[--i] = '0';
        }
        if (i > named) {
            ++prefix[i - 1];
        } else {
            prefix.insert(prefix.begin() + static_cast<std::ptrdiff_t>(named), '1');
            ++numberEnd;
        }
        prefix[numberEnd] = ':';
        prefix[numberEnd + 1] = ' ';
    };
    for (size_t k = 0; k < size; ++k) {
        nextLine();  // the line's number, one more than its index
        const std::string_view line = batch.line(k);
        if (!model::IsStepLine(line)) {
            batch.rows[k] = model::StepRecord();
            batch.textEnds[k] = used;
            continue;
        }
        const std::string_view region = model::StepLineText(line);
        fields.scan(region);
        const bool shape = fields.writtenShape();
        batch.shapes[k] = shape;
        if (shape && numbers.read(region, fields)) {
            batch.rowRead[k] = 0;
            batch.marks[k] = numbers.mark();
            if (!(batch.marks[k] & kPlainStep)) {
                const std::string_view lineAndName(prefix.data(), numberEnd + 2);
                const size_t room = numbers.room(lineAndName);
                if (batch.text.size() < used + room) {
                    batch.text.resize(std::max(2 * batch.text.size(), used + room));
                }
                unsigned count = 0;
                char* const from = batch.text.data() + used;
                used += static_cast<size_t>(numbers.writeFindings(from, lineAndName, count) - from);
                batch.textCounts[k] = static_cast<unsigned char>(count);
            }
        } else {
            model::FillStepRow(fields, batch.rows[k]);
            batch.marks[k] = stepMark(line, batch.rows[k], shape);
        }
        batch.textEnds[k] = used;
    }
}

}  // namespace

std::optional<size_t> checkEffect(const EffectReading& read, const std::string& name,
                                  std::ostream& out) {
    return checkEffect(read, name, out, {});
}

std::optional<size_t> checkEffect(const EffectReading& read, const std::string& name,
                                  std::ostream& out, std::function<bool()> plainAhead) {
    FindingSpool spool(out, std::move(plainAhead));
    FileChecker checker(name, spool);
    const auto end =
        read([&](const std::string* line0,
                 const model::ParsedEffect& head) { checker.header(line0, head); },
             [&](const LineBatch& batch) {
                 checker.batch(batch);
                 return true;
             },
             BatchPrepare::readingRows([&name](LineBatch& batch) { prepareCheck(batch, name); }));
    if (!end) {
        return std::nullopt;
    }
    return checker.finish(*end, out);
}

int runCheck(const std::vector<std::string>& args, Streams io) {
    int exitCode = kOk;
    const auto parsed = parseArgs(args, {}, io, "check", kCheckUsage, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (parsed->operands.empty()) {
        return usageError(io, "check", "needs at least one FILE");
    }
    bool unreadable = false;
    bool found = false;
    for (const std::string& name : parsed->operands) {
        const auto count = checkEffect(
            [&](const HeadVisit& head, const BatchVisit& batch, const BatchPrepare& prepare) {
                return readEffect(name, io, "check", head, batch, prepare);
            },
            name, io.out, [&name] { return name != "-" && plainBytesAhead(name); });
        if (!count) {
            unreadable = true;
            continue;
        }
        found |= *count > 0;
        found |= interruptedSave(name, io, "brev check");
        io.out.flush();
    }
    if (unreadable) {
        return kUsage;
    }
    return found ? kProblems : kOk;
}

}  // namespace brev

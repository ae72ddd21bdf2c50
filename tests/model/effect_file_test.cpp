/*
 * Checks the text format of light effects in both directions: step rows and a header become lines
 * and bytes, and lines become a header and rows again. Table tests pin the exact text the writer
 * gives and the exact cells the reader gives, and small helpers at the top put a single step
 * behind a valid header, so that an entry holds just the part under test. Reading is not the exact
 * inverse of writing: the writer passes odd texts through, while the reader strips characters and
 * bounds numbers. Later tests cover cutting text into lines, joining it again, erasing from the
 * line list and reading slices of it. The tests share nothing but constants, so their order does
 * not matter.
 */
#include "model/effect_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using model::BuildEffectLines;
using model::EffectHeader;
using model::joinLines;
using model::LineList;
using model::ParsedEffect;
using model::ParseEffectLines;
using model::splitLineList;
using model::splitLines;
using model::StepList;
using model::StepRecord;

using Cells = decltype(model::StepRecord::cells);
using Lines = std::vector<std::string>;

// The cells the reader gives for a step line with no fields at all.
const Cells kEmptyStep = {"", "", "", "", "", "", "", "2700"};

// Keeps the order, so row i comes from cells[i]. An empty set of cells still makes a row of its
// own.
StepList rowsOf(const std::vector<Cells>& cells) {
    StepList rows;
    for (const Cells& c : cells) {
        rows.push_back(StepRecord{c});
    }
    return rows;
}

// Goes by index over every row, so a row for which the list keeps no record also gives its (empty)
// cells and positions stay comparable.
std::vector<Cells> cellsOf(const StepList& rows) {
    std::vector<Cells> cells;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        cells.push_back(rows[i].cells);
    }
    return cells;
}

// Reads one step line behind a valid header and gives the cells of its row.
Cells readStep(const std::string& line) {
    // The header line has to come first: the reader takes the first line as the header's whatever
    // it holds, so a step line alone would give no row.
    const ParsedEffect parsed = ParseEffectLines({"#1,a,1,#", line});
    EXPECT_EQ(parsed.rows.size(), 1u);
    // EXPECT_EQ does not stop the test, so the empty case is handled here instead of indexing past
    // the end.
    return parsed.rows.empty() ? Cells{} : parsed.rows[0].cells;
}

// Runs the writer on a single row and returns the line after the header. The result is empty if
// the writer gave another number of lines, which then fails the caller's comparison too.
std::string writeStep(const Cells& cells) {
    const Lines lines = BuildEffectLines(EffectHeader{"1", "a", "1"}, rowsOf({cells}));
    EXPECT_EQ(lines.size(), 2u);
    return lines.size() == 2 ? lines[1] : std::string();
}

// --- Worked example -------------------------------------------------------------------------

const EffectHeader kSunrise{"2", "Sunrise", "3"};
// Column order: duration, red and its kind, green and its kind, blue and its kind, white
// temperature and its kind, white mix. The cell after these is left empty here; the writer never
// puts it in the file.
const std::vector<Cells> kSunriseCells = {
    {"200", "255", "SMOOTH", "128", "EDGE", "0", "SMOOTH", "6500", "SMOOTH", "100"},
    {"100", "0", "EDGE", "64", "SMOOTH", "255", "EDGE", "2700", "EDGE", "0"},
};
// The white temperature is written in hundreds and its kind appears twice, each time after a
// constant 0. The last number is the sum of the numeric fields: 200 + 255 + 128 + 0 + 65 + 100 =
// 748, and 100 + 0 + 64 + 255 + 27 + 0 = 446.
const Lines kSunriseLines = {
    "#2,Sunrise,3,#",
    "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$",
    "$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$",
};

TEST(EffectFileExampleTest, WritesTheExactLinesAndBytes) {
    const Lines lines = BuildEffectLines(kSunrise, rowsOf(kSunriseCells));
    EXPECT_EQ(lines, kSunriseLines);

    const std::string bytes = joinLines(lines);
    EXPECT_EQ(bytes,
              "#2,Sunrise,3,#\r\n"
              "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$\r\n"
              "$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$");
    // 14 + 64 + 55 characters of text and two CR LF pairs of 2 bytes each. The last line has no
    // line end, so an added one would show up here as 139.
    EXPECT_EQ(bytes.size(), 137u);
}

TEST(EffectFileExampleTest, ReadsBackTheSameRowsAndHeader) {
    // Goes through the joined bytes rather than the lines alone, so line splitting is part of the
    // round trip. The values are whole hundreds within the bounds and the kinds are plain letters,
    // which is why nothing changes on the way.
    const ParsedEffect parsed = ParseEffectLines(splitLines(joinLines(kSunriseLines)));
    EXPECT_EQ(cellsOf(parsed.rows), kSunriseCells);
    EXPECT_EQ(parsed.header, std::optional<EffectHeader>(kSunrise));
    EXPECT_FALSE(parsed.invalidHeader);
}

// --- Writer ---------------------------------------------------------------------------------

TEST(EffectFileWriterTest, NoRowsGiveNoLines) {
    // The header is left out as well, so an effect without steps gives an empty file and its
    // header texts are not kept.
    EXPECT_TRUE(BuildEffectLines(kSunrise, StepList()).empty());
}

// Commas are not escaped, so a header text that holds one reads back as two fields, as the
// reader's "comma in the name" case shows.
TEST(EffectFileWriterTest, HeaderTextsAreWrittenUnchanged) {
    const Lines lines =
        BuildEffectLines(EffectHeader{"9", "Sun rise-1, \xc3\xa9", ""}, rowsOf({Cells{}}));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "#9,Sun rise-1, \xc3\xa9,,#");
}

struct WriteCase {
    const char* name;
    // Cells left out at the end of an entry are empty strings.
    Cells cells;
    const char* line;
};

TEST(EffectFileWriterTest, StepLines) {
    // The total adds duration, red, green, blue, the written white hundreds and the mix. A text
    // that is no whole 32-bit number counts as 0: " 10", -5, "2.5", "abc", "x" and 7 give 10 - 5 +
    // 7 = 12. A "0x", "$" or "x" prefix means hex: 16 + 16 + 3 + 1000 / 100 = 45. The sum needs
    // more than 32 bits, since five times 2147483647 plus 21474836 is 10758893071. The lowest
    // 32-bit value, -2147483648, still counts as a number.
    const WriteCase cases[] = {
        {"all empty", {}, "$,,,,,,,,0,,0,,0,,0$"},
        {"hidden cell never written",
         {"1", "2", "E", "3", "E", "4", "E", "2700", "W", "5", "hidden"},
         "$,1,2,E,3,E,4,E,0,W,0,W,27,5,42$"},
        {"white remainder dropped", {"", "", "", "", "", "", "", "6550"}, "$,,,,,,,,0,,0,,65,,65$"},
        {"negative white truncated toward zero",
         {"", "", "", "", "", "", "", "-250"},
         "$,,,,,,,,0,,0,,-2,,-2$"},
        {"cells written unchanged, non-numbers add nothing",
         {" 10", "-5", "SM x", "2.5", "", "abc", ",", "x", "", "7"},
         "$, 10,-5,SM x,2.5,,abc,,,0,,0,,0,7,12$"},
        {"numbers read as the program reads them",
         {"0x10", "$10", "", "+3", "", "", "", "x3E8"},
         "$,0x10,$10,,+3,,,,0,,0,,10,,45$"},
        {"total does not overflow",
         {"2147483647", "2147483647", "", "2147483647", "", "2147483647", "", "2147483647", "",
          "2147483647"},
         "$,2147483647,2147483647,,2147483647,,2147483647,,0,,0,,21474836,2147483647,"
         "10758893071$"},
        {"out of range counts as zero",
         {"2147483648", "", "", "", "", "", "", "", "", "-2147483648"},
         "$,2147483648,,,,,,,0,,0,,0,-2147483648,-2147483648$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(writeStep(c.cells), c.line);
    }
}

// --- Reader: the header line ----------------------------------------------------------------

struct HeaderCase {
    const char* name;
    std::string line;
    std::optional<EffectHeader> header;
    // Set only for a first line that has text but is not a header. A blank or empty one gives no
    // header and leaves this false.
    bool invalid;
};

TEST(EffectFileReaderTest, HeaderLine) {
    // The line must begin and end with "#" with nothing outside, not even a space; a lone "#"
    // serves as both ends. The text is cut at commas, what follows the last comma is dropped, and
    // each field keeps only ASCII letters and digits. So "#2,Sunrise,3#" loses its 3, and a name
    // with a comma pushes its second half into the third field.
    const HeaderCase cases[] = {
        {"plain", "#2,Sunrise,3,#", EffectHeader{"2", "Sunrise", "3"}, false},
        {"comma in the name", "#2,Sun,rise,3,#", EffectHeader{"2", "Sun", "rise"}, false},
        {"no comma before the closing marker", "#2,Sunrise,3#", EffectHeader{"2", "Sunrise", ""},
         false},
        {"only letters and digits kept", "#2,Sun rise-1,3,#", EffectHeader{"2", "Sunrise1", "3"},
         false},
        {"non-ASCII dropped", "#2,S\xc3\xa9_t.,3,#", EffectHeader{"2", "St", "3"}, false},
        {"lower case kept", "#x,sunRise,y,#", EffectHeader{"x", "sunRise", "y"}, false},
        {"lone marker", "#", EffectHeader{}, false},
        {"two markers", "##", EffectHeader{}, false},
        {"inner markers dropped", "##2,#,3#,#", EffectHeader{"2", "", "3"}, false},
        {"space after the closing marker", "#2,Sunrise,3,# ", std::nullopt, true},
        {"space before the opening marker", " #2,Sunrise,3,#", std::nullopt, true},
        {"a step line", "$,1,2,E,3,E,4,E,0,E,0,E,30,5,0$", std::nullopt, true},
        {"plain text", "Sunrise", std::nullopt, true},
        {"blank", " \t\r", std::nullopt, false},
        {"empty", "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedEffect parsed = ParseEffectLines({c.line});
        EXPECT_EQ(parsed.header, c.header);
        EXPECT_EQ(parsed.invalidHeader, c.invalid);
        // The first line never becomes a row, even when it is a well-formed step line.
        EXPECT_TRUE(parsed.rows.empty());
    }
}

// --- Reader: one step line ------------------------------------------------------------------

struct StepCase {
    const char* name;
    std::string line;
    // An entry of {} means the line was no step line and its row is wholly empty. That differs
    // from kEmptyStep, where an accepted line without fields still gets the white temperature
    // 2700.
    Cells cells;
};

TEST(EffectFileReaderTest, StepLine) {
    // Fields count from 0 after the opening "$,". Fields 0 to 6 fill the first seven cells, 8
    // gives the white kind, 11 the white temperature and 12 the mix. With the fields 1 to 20 the
    // white field is 12, so 1200 is raised to 2700, the kind is 9 and the mix is 13. Text after
    // the last comma is never stored, which is why "$,100,200$" gives a duration and no red. The
    // total is not checked against the other fields.
    const StepCase cases[] = {
        {"written all-empty row", "$,,,,,,,,0,,0,,0,,0$", kEmptyStep},
        {"shortest step line", "$,$", kEmptyStep},
        {"wrong total ignored",
         "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,1$",
         {"200", "255", "SMOOTH", "128", "EDGE", "0", "SMOOTH", "6500", "SMOOTH", "100"}},
        {"white kind from field 8, fields 7, 9 and 10 unused",
         "$,1,2,E,3,E,4,E,999,EDGE,999,SMOOTH,30,5,0$",
         {"1", "2", "E", "3", "E", "4", "E", "3000", "EDGE", "5"}},
        {"signs and points dropped",
         "$,-10,-5,SM-OOTH,2.5,E D,+7,_E,0,.,0,,-30,-50,0$",
         {"10", "5", "SMOOTH", "25", "ED", "7", "E", "3000", "", "50"}},
        {"lower case kept",
         "$,10,1,smooth,2,Edge,3,sMooth,0,edge,0,edge,30,5,0$",
         {"10", "1", "smooth", "2", "Edge", "3", "sMooth", "3000", "edge", "5"}},
        {"text after the last comma never stored",
         "$,100,200$",
         {"100", "", "", "", "", "", "", "2700"}},
        {"more than fifteen fields",
         "$,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20$",
         {"1", "2", "3", "4", "5", "6", "7", "2700", "9", "13"}},
        {"thousands of fields", "$," + std::string(5000, ',') + "x$", kEmptyStep},
        {"space after the closing marker", "$,1,2,E,3,E,4,E,0,E,0,E,30,5,0$ ", {}},
        {"no comma after the opening marker", "$1,2,E,3,E,4,E,0,E,0,E,30,5,0$", {}},
        {"no closing marker", "$,1,2,E,3,E,4,E,0,E,0,E,30,5,0", {}},
        {"a lone opening marker", "$", {}},
        {"opening marker and comma only", "$,", {}},
        {"a header line", "#2,Sunrise,3,#", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused line must still give one row, which readStep checks, so that rows keep their
        // place relative to the lines.
        EXPECT_EQ(readStep(c.line), c.cells);
    }
}

// The reader keeps the white temperature, written in hundreds, within 2700 to 6500.
struct WhiteCase {
    // Also serves as the trace text, so a failure names the field that caused it.
    std::string field11;
    const char* white;
};

TEST(EffectFileReaderTest, WhiteTemperatureFromField11) {
    // The field is read as an integer, multiplied by 100 and then bounded: 26 gives 2600 and so
    // 2700, 66 gives 6600 and so 6500, and x41 is 65. The product has to be wider than 32 bits:
    // 21474837 times 100 is 2147483700, which would turn negative and end at 2700 instead of 6500.
    // Texts that do not read as a number count as 0 and end at the lower bound.
    const WhiteCase cases[] =
        {
            {"30", "3000"},         {"27", "2700"}, {"65", "6500"}, {"26", "2700"},
            {"66", "6500"},         {"0", "2700"},  {"", "2700"},   {"warm", "2700"},
            {"x41", "6500"},         // the program's integer reading takes hex
            {"99999999", "6500"},    // times 100 is past 32 bits
            {"21474837", "6500"},    // times 100 would wrap a 32-bit value to a negative one
            {"2147483647", "6500"},  // the largest field that reads as a number
            {"2147483648", "2700"},  // does not fit 32 bits, so reads as 0
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field11);
        const Cells cells = readStep("$,1,2,E,3,E,4,E,0,W,0,W," + c.field11 + ",5,0$");
        EXPECT_EQ(cells[model::ColWhite], c.white);
    }
}

// Levels stop at 255 and the mix at 100; the duration is never bounded.
struct BoundCase {
    std::string field;
    // The text after characters other than letters and digits are dropped, with no bound applied;
    // this is what the duration cell holds.
    const char* scanned;
    const char* level;
    const char* mix;
};

TEST(EffectFileReaderTest, LevelAndMixBounds) {
    // Stripping comes before bounding, so "-300" becomes 300 and then 255 or 100, never a negative
    // level. A bounded value is rewritten as a decimal number, but one in range keeps its text, as
    // "007" does. A text that reads as 0, such as "abc" or a number past 32 bits, counts as in
    // range and so stays as it is.
    const BoundCase cases[] = {
        {"0", "0", "0", "0"},
        {"100", "100", "100", "100"},
        {"101", "101", "101", "100"},
        {"255", "255", "255", "100"},
        {"256", "256", "255", "100"},
        {"99999", "99999", "255", "100"},
        {"x100", "x100", "255", "100"},  // hex 256
        {"-300", "300", "255", "100"},   // the sign is dropped before the bound
        {"007", "007", "007", "007"},    // in range: kept as written
        {"abc", "abc", "abc", "abc"},
        {"99999999999", "99999999999", "99999999999", "99999999999"},  // past 32 bits reads as 0
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string& f = c.field;
        const Cells cells =
            readStep("$," + f + "," + f + ",E," + f + ",E," + f + ",E,0,W,0,W,30," + f + ",0$");
        EXPECT_EQ(cells[model::ColDuration], c.scanned);
        EXPECT_EQ(cells[model::ColRed], c.level);
        EXPECT_EQ(cells[model::ColGreen], c.level);
        EXPECT_EQ(cells[model::ColBlue], c.level);
        EXPECT_EQ(cells[model::ColWhiteMix], c.mix);
    }
}

// --- Reader: whole files --------------------------------------------------------------------

struct FileCase {
    const char* name;
    Lines lines;
    // One entry for each line after the first, in the order of the lines.
    std::vector<Cells> rows;
    std::optional<EffectHeader> header;
    bool invalid;
};

TEST(EffectFileReaderTest, WholeFile) {
    const Cells one = {"1", "2", "E", "3", "E", "4", "E", "3000", "W", "5"};
    const Cells seven = {"7", "2", "E", "3", "E", "4", "E", "3000", "W", "5"};
    const std::string lineOne = "$,1,2,E,3,E,4,E,0,W,0,W,30,5,0$";
    const std::string lineSeven = "$,7,2,E,3,E,4,E,0,W,0,W,30,5,0$";
    const EffectHeader header{"2", "Sunrise", "3"};
    // Line i gives row i - 1 whatever the line holds, so blank lines, a second header and garbage
    // take up an empty row rather than vanish. The first line is used up even when it is a step
    // line, so of the two steps given only the one with duration 7 is left.
    const FileCase cases[] = {
        {"empty input", {}, {}, std::nullopt, false},
        {"header only", {"#2,Sunrise,3,#"}, {}, header, false},
        {"first line a step line", {lineOne, lineSeven}, {seven}, std::nullopt, true},
        {"blank lines give empty rows",
         {"#2,Sunrise,3,#", "", lineOne, " \t ", lineSeven, ""},
         {{}, one, {}, seven, {}},
         header,
         false},
        {"blank first line skipped", {"  ", lineOne}, {one}, std::nullopt, false},
        {"other lines give empty rows",
         {"#2,Sunrise,3,#", "#2,Sunrise,3,#", lineOne + " ", "garbage", lineSeven},
         {{}, {}, {}, seven},
         header,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedEffect parsed = ParseEffectLines(c.lines);
        EXPECT_EQ(cellsOf(parsed.rows), c.rows);
        EXPECT_EQ(parsed.header, c.header);
        EXPECT_EQ(parsed.invalidHeader, c.invalid);
    }
}

// --- Writing and reading back ---------------------------------------------------------------

TEST(EffectFileRoundTripTest, WhatTheReaderDropsOrBounds) {
    // What changes: 300 is bounded to 255 and 150 to 100, "-5" loses its sign, "2.5" loses its
    // point and becomes 25, and 6550 is written as 65 and comes back as 6500. The cell after the
    // mix is not written at all. The empty row is written with white 0, which the reader raises to
    // 2700.
    const std::vector<Cells> written = {
        {"20", "300", "SM", "-5", "E", "2.5", "E", "6550", "W", "150", "hidden"},
        {},
    };
    const std::vector<Cells> read = {
        {"20", "255", "SM", "5", "E", "25", "E", "6500", "W", "100"},
        kEmptyStep,
    };
    const ParsedEffect parsed =
        ParseEffectLines(BuildEffectLines(EffectHeader{"2", "Sun rise-1", "3"}, rowsOf(written)));
    EXPECT_EQ(cellsOf(parsed.rows), read);
    EXPECT_EQ(parsed.header, std::optional<EffectHeader>(EffectHeader{"2", "Sunrise1", "3"}));
    EXPECT_FALSE(parsed.invalidHeader);
}

// --- Lines of a text ------------------------------------------------------------------------

struct SplitCase {
    const char* name;
    std::string text;
    Lines lines;
};

TEST(EffectFileLinesTest, SplitLines) {
    using namespace std::string_literals;
    // CR LF is one line end, while a lone CR or LF is one each, so "\n\r" ends two lines. A line
    // end closes a line and does not open another: "a\r\n" is one line, and "\n" is one empty
    // line. A NUL ends the whole text, not just its line. The entries with a NUL need the s
    // suffix, as a plain literal would be cut at the NUL while the string is built.
    const SplitCase cases[] = {
        {"CR LF", "a\r\nb", {"a", "b"}},
        {"lone CR", "a\rb", {"a", "b"}},
        {"lone LF", "a\nb", {"a", "b"}},
        {"mixed", "a\r\nb\rc\nd\n\re", {"a", "b", "c", "d", "", "e"}},
        {"CR before CR LF", "a\r\r\nb", {"a", "", "b"}},
        {"trailing line end", "a\r\n", {"a"}},
        {"double trailing line end", "a\r\n\r\n", {"a", ""}},
        {"line end only", "\n", {""}},
        {"NUL ends the text", "a\nb\0c\nd"s, {"a", "b"}},
        {"NUL after a line end", "a\r\n\0b"s, {"a"}},
        {"first NUL ends the text", "a\0b\nc\0d"s, {"a"}},
        {"NUL first", "\0a\nb"s, {}},
        {"empty text", "", {}},
        {"no line end", "abc", {"abc"}},
        {"other control bytes kept", "a\tb\x0b\x0c", {"a\tb\x0b\x0c"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(splitLines(c.text), c.lines);
        // Both splitters must agree on every case: one gives a vector of strings, the other a
        // LineList.
        EXPECT_EQ(splitLineList(c.text), c.lines);
    }
}

struct JoinCase {
    Lines lines;
    std::string text;
};

TEST(EffectFileLinesTest, JoinLinesAndBack) {
    // Lists that end in an empty line are left out because they do not survive the way back: "a"
    // and "" join to "a\r\n", which splits into "a" alone.
    const JoinCase cases[] = {
        {{}, ""},
        {{"a"}, "a"},
        {{"a", "b"}, "a\r\nb"},
        {{"a", "", "b"}, "a\r\n\r\nb"},
        {{"", "a"}, "\r\na"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.lines));
        EXPECT_EQ(joinLines(c.lines), c.text);
        EXPECT_EQ(splitLines(c.text), c.lines);
        EXPECT_EQ(LineList(c.lines).joined(), c.text);
        EXPECT_EQ(splitLineList(c.text).joined(), c.text);
    }
}

// Blank lines cost the list an offset each and the rows nothing: the reader
// makes a record only for a step line.
TEST(EffectFileLinesTest, BlankLinesMakeRowsWithoutRecords) {
    // The 2000 line feeds end the header line and make 1999 blank lines, so the step line has
    // index 2000. Of the two CR LF pairs after it, the first ends that line and the second makes
    // one more blank line, which gives 2002 lines in all.
    const std::string text = "#1,a,1,#" + std::string(2000, '\n') + "$,5,$\r\n\r\n";
    const LineList lines = splitLineList(text);
    ASSERT_EQ(lines.size(), 2002u);
    EXPECT_EQ(lines[2001], "");
    EXPECT_EQ(lines[2000], "$,5,$");
    const ParsedEffect parsed = ParseEffectLines(lines);
    EXPECT_EQ(parsed.rows.size(), 2001u);
    EXPECT_EQ(parsed.rows.recordCount(), 1u);
    EXPECT_EQ(parsed.rows[1999].cells[model::ColDuration], "5");
    // A row without a record of its own still reads as an empty record.
    EXPECT_EQ(parsed.rows[0], StepRecord());
}

TEST(EffectFileLinesTest, TheLineListHoldsTheLinesOfTheWriter) {
    const StepList rows = rowsOf(kSunriseCells);
    const LineList lines = model::BuildEffectLineList(kSunrise, rows);
    // The list form and the vector form of the writer must give the same lines, so a change to one
    // has to be made to both.
    EXPECT_EQ(lines, BuildEffectLines(kSunrise, rows));
    EXPECT_EQ(lines.joined(), joinLines(kSunriseLines));
    EXPECT_TRUE(model::BuildEffectLineList(kSunrise, StepList()).empty());
}

// Erasing any run of lines leaves the list that the remaining lines make.
TEST(EffectFileLinesTest, ErasingLinesLeavesTheOthersAsIfPushedAlone) {
    const std::vector<std::string> all = {"#1,a,1,#", "", "$,1$", "x", "$,2$"};
    for (std::size_t size = 0; size <= all.size(); ++size) {
        const std::vector<std::string> some(all.begin(), all.begin() + std::ptrdiff_t(size));
        for (std::size_t first = 0; first <= size; ++first) {
            // Goes one past the lines that are left, so erase also has to cope with a count that
            // is too large. With first equal to size there is nothing to erase and the list must
            // stay as it was.
            for (std::size_t count = 0; count <= size - first + 1; ++count) {
                SCOPED_TRACE(testing::Message()
                             << size << " lines, " << count << " from " << first);
                LineList lines(some);
                lines.erase(first, count);
                std::vector<std::string> left = some;
                left.erase(left.begin() + std::ptrdiff_t(first),
                           left.begin() + std::ptrdiff_t(std::min(first + count, size)));
                EXPECT_EQ(lines, LineList(left));
                // Adding a line after the erase shows that the list is still in order inside, not
                // only that its remaining lines compare equal.
                lines.push_back("new");
                left.push_back("new");
                EXPECT_EQ(lines, LineList(left));
            }
        }
    }
}

// A slice of the lines reads as the same rows of the whole parse, wherever it starts and ends,
// also into records kept from earlier slices, which held other and longer texts.
TEST(EffectFileRowsTest, SlicesReadAsTheWholeFile) {
    // The texts mix line ends, blank lines, lines that are no steps, an invalid first line, a NUL
    // and inputs with no rows. The NUL entry passes a length because the string would otherwise
    // stop at the NUL.
    const std::string texts[] = {
        "#2,Sunrise,3,#\r\n$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$",
        "$,1,2$\r\r\n\n#x#\n$,$\n$,,,,,,,,0,,0,,0,,0$ \n $,7$\n$,8,300,,9$",
        std::string("#1,a,1,#\n$,5,1\0,2$\n$,6$", 22),
        "",
        "#",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const LineList lines = splitLineList(text);
        const ParsedEffect whole = ParseEffectLines(lines);
        StepRecord used;
        // Forty characters are longer than any cell in these texts, so a cell that is not fully
        // overwritten shows up as leftover x's.
        used.cells.fill(std::string(40, 'x'));
        std::vector<StepRecord> kept(3, used);
        for (std::size_t first = 1; first <= lines.size() + 1; ++first) {
            for (std::size_t end = first; end <= lines.size() + 2; ++end) {
                SCOPED_TRACE(testing::Message() << "lines " << first << ".." << end);
                const StepList slice = model::ParseEffectRows(lines, first, end);
                const std::size_t last = std::min(end, lines.size());
                // The comparison comes before the subtraction because the sizes are unsigned: a
                // start past the last line would otherwise wrap to a huge count.
                ASSERT_EQ(slice.size(), last > first ? last - first : 0);
                for (std::size_t i = 0; i < slice.size(); ++i) {
                    // Line first is row first - 1 of the whole parse.
                    EXPECT_EQ(slice[i], whole.rows[first - 1 + i]);
                }
                // This form fills the caller's vector and must leave it at exactly the size of the
                // slice, whether it held more or fewer records before.
                model::ParseEffectRows(lines, first, end, kept);
                ASSERT_EQ(kept.size(), slice.size());
                for (std::size_t i = 0; i < kept.size(); ++i) {
                    EXPECT_EQ(kept[i], slice[i]);
                }
                // Adds a dirty record for the next round. The next slice may be one row longer, so
                // this record is then reused and has to be cleaned completely.
                kept.resize(kept.size() + 1, used);
            }
        }
    }
    // Line 0 is the header's and never read as a row.
    EXPECT_TRUE(model::ParseEffectRows(splitLineList("$,1$\n$,2$"), 0, 2).empty());
    // Two records are already there, so the call must empty the vector and not just leave it
    // untouched.
    std::vector<StepRecord> kept(2);
    model::ParseEffectRows(splitLineList("$,1$\n$,2$"), 0, 2, kept);
    EXPECT_TRUE(kept.empty());
}

}  // namespace

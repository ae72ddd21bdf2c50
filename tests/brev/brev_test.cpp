// The command-line companion, run in this process on small files: each
// subcommand, its exit statuses and its usage errors.

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <map>
#include <sstream>

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QString>

#include "bad_lines.h"
#include "brev/json_text.h"
#include "brev_test_support.h"
#include "fixture_files.h"
#include "model/app_error.h"
#include "model/swatch.h"
#include "toolkit/text_file.h"
#include "toolkit/text_stream.h"

namespace {

// Builds a step line with the 14 fields a step is written with: duration, red, green 2, blue 3,
// their transition words, white 30 (read as 3000 K), mix 5 and a total. The total stays 0 whatever
// the arguments. For stepLine("200") the sum would be 200+1+2+3+30+5 = 241, so check has a finding
// on such a line, while the reader ignores the total. Both arguments go in as raw text, so blanks,
// words and empty cells can be tried too.
std::string stepLine(const std::string& duration, const std::string& red = "1") {
    return "$," + duration + "," + red + ",SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,0$";
}

// Looks a fixture up by its exact name. An unknown name is recorded as a failure, but the caller
// goes on with an empty text, so a misspelt name can also show up as odd results for an empty
// file.
std::string fixture(const char* name) {
    for (const FixtureFile& file : fixtureFiles()) {
        if (std::string(file.name) == name) {
            return file.bytes;
        }
    }
    ADD_FAILURE() << "no fixture " << name;
    return {};
}

}  // namespace

// ---- info ----------------------------------------------------------------------------------

struct InfoCase {
    // Becomes the last part of the test's name, so it has to be unique within the suite and made
    // of letters and digits.
    const char* name;
    std::string file;
    // The whole of standard output, compared for equality: a new line in what info prints has to
    // be added to each case.
    std::string expected;
};

// GoogleTest finds this overload through the type's namespace and uses it when it lists or reports
// a case. Without it the parameter would be printed as a dump of its bytes.
void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << c.name;
}

class BrevInfo : public ::testing::TestWithParam<InfoCase> {};

// Each case goes through a real file. The status comes first, with standard error as its message,
// so that a refused file explains itself before the output comparison fails as well.
TEST_P(BrevInfo, PrintsWhatTheEditorShowsAfterLoading) {
    FileFolder folder;
    const BrevResult result = runBrev({"info", folder.write("f.brev", GetParam().file)});
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    EXPECT_EQ(result.out, GetParam().expected);
    EXPECT_EQ(result.err, "");
}

// The playback line is the time of one pass: the worked example has steps of 200 and 100 ms and
// repeat 3, and shows 300 ms. A blank or word duration counts 1000 ms, so 200, " " and "abc" give
// 2200. In FailedCopyKeepsThePreviousInterval the second and third steps fail on their empty red
// and each take the 800 ms before them, so 3 x 800 + 1000 = 3400. A duration of 0 that is copied
// ends the sum, and the step's number from 1 is told instead.
INSTANTIATE_TEST_SUITE_P(
    Files, BrevInfo,
    ::testing::Values(
        InfoCase{"WorkedExample", kSunriseBytes,
                 "header: yes\nname: Sunrise\nslot: 2\nrepeat: 3\nsteps: 2\nplayback: 300 ms\n"},
        InfoCase{"FirstLineIsAStep", fixture("FirstLineIsAStep"),
                 "header: no\nname: \nslot: 0\nrepeat: 0\nsteps: 1\nplayback: 20 ms\n"},
        InfoCase{"BlankFirstLine", fixture("BlankFirstLine"),
                 "header: no\nname: \nslot: 0\nrepeat: 0\nsteps: 1\nplayback: 20 ms\n"},
        InfoCase{"EmptyFile", "",
                 "header: no\nname: \nslot: 0\nrepeat: 0\nsteps: 0\nplayback: 0 ms\n"},
        InfoCase{"HeaderOnly", "#1,Only,2,#",
                 "header: yes\nname: Only\nslot: 1\nrepeat: 2\nsteps: 0\nplayback: 0 ms\n"},
        InfoCase{"NumbersAboveTheTopShowTheTop", fixture("HeaderNumbersClamped"),
                 "header: yes\nname: Big\nslot: 6\nrepeat: 65000\nsteps: 1\nplayback: 10 ms\n"},
        InfoCase{"HexAndTooManyDigits", fixture("HeaderNumbersInHexAndHuge"),
                 "header: yes\nname: Hex\nslot: 5\nrepeat: 65000\nsteps: 1\nplayback: 10 ms\n"},
        InfoCase{"WordsLeaveTheFreshValues", fixture("HeaderWordsKeepThePreviousValues"),
                 "header: yes\nname: Words\nslot: 0\nrepeat: 0\nsteps: 1\nplayback: 10 ms\n"},
        InfoCase{"CommaInTheName", fixture("CommaInName"),
                 "header: yes\nname: Sun\nslot: 2\nrepeat: 0\nsteps: 1\nplayback: 10 ms\n"},
        InfoCase{"RepeatLostWithoutTheLastComma", fixture("NoCommaBeforeClosingMark"),
                 "header: yes\nname: Sunrise\nslot: 2\nrepeat: 0\nsteps: 1\nplayback: 10 ms\n"},
        InfoCase{"BlankAndWordDurationsPlayASecond",
                 "#1,a,1,#\n" + stepLine("200") + "\n" + stepLine(" ") + "\n" + stepLine("abc"),
                 "header: yes\nname: a\nslot: 1\nrepeat: 1\nsteps: 3\nplayback: 2200 ms\n"},
        InfoCase{"ZeroHolds",
                 "#1,a,1,#\n" + stepLine("200") + "\n" + stepLine("0") + "\n" + stepLine("300"),
                 "header: yes\nname: a\nslot: 1\nrepeat: 1\nsteps: 3\nplayback: holds at step 2\n"},
        InfoCase{"ZeroInHexHolds", "#1,a,1,#\n" + stepLine("x0"),
                 "header: yes\nname: a\nslot: 1\nrepeat: 1\nsteps: 1\nplayback: holds at step 1\n"},
        // A step whose copy fails never sets the timer: the previous interval goes on,
        // and its own 0 does not hold.
        InfoCase{"FailedCopyKeepsThePreviousInterval",
                 "#1,a,1,#\n" + stepLine("800") + "\n" + stepLine("200", "") + "\n" +
                     "$,0,,SMOOTH,7,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,0$\n" + stepLine("1000"),
                 "header: yes\nname: a\nslot: 1\nrepeat: 1\nsteps: 4\nplayback: 3400 ms\n"},
        // A row that equals the fields runs no reaction, so an empty red fails no more.
        InfoCase{"UnchangedFieldsDoNotFail",
                 "#1,a,1,#\n" + stepLine("800") + "\n" + stepLine("200", "") + "\n" +
                     stepLine("0", "") + "\n" + stepLine("1000"),
                 "header: yes\nname: a\nslot: 1\nrepeat: 1\nsteps: 4\nplayback: holds at step 3\n"},
        // Row 0 is copied by Load, and Play sets the timer all the same.
        InfoCase{"FirstRowFailingStillPlaysItsDuration", fixture("FirstRowFails"),
                 "header: yes\nname: F\nslot: 1\nrepeat: 2\nsteps: 2\nplayback: 700 ms\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The name field takes a name of any length, so nothing is cut and nothing reported.
TEST(BrevInfoName, KeepsTheWholeName) {
    FileFolder folder;
    const std::string file = folder.write("f.brev", fixture("LongName"));
    const BrevResult result = runBrev({"info", file});
    // The line feed after the 40000 letters is part of the search, so a longer name would fail as
    // well as a shorter one.
    EXPECT_NE(result.out.find("name: " + std::string(40000, 'n') + "\n"), std::string::npos);
    const BrevResult check = runBrev({"check", file});
    EXPECT_EQ(check.out.find("f.brev:1:"), std::string::npos) << check.out;
}

// ---- check ---------------------------------------------------------------------------------

struct CheckCase {
    const char* name;
    std::string file;
    // Each finding as "LINE: start of the message", in order.
    std::vector<std::string> findings;
};

// Keeps reports to the case's name; the default would dump the object's bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class BrevCheck : public ::testing::TestWithParam<CheckCase> {};

// Splits standard output into lines and matches them one to one with the expected findings. Order
// and number have to agree, but each expected text is only the start of its line, so a case can
// leave out the end of a long message. The status follows from the list: kOk when it is empty,
// kProblems otherwise.
TEST_P(BrevCheck, ReportsWhatTheReaderDoesSilently) {
    FileFolder folder;
    const std::string path = folder.write("f.brev", GetParam().file);
    const BrevResult result = runBrev({"check", path});
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    const auto& expected = GetParam().findings;
    // Fatal on purpose of the loop below, which indexes both vectors with the same i; with
    // different lengths it would read past the end of the shorter one.
    ASSERT_EQ(lines.size(), expected.size()) << result.out;
    for (size_t i = 0; i < lines.size(); ++i) {
        // rfind with position 0 can match at the very start alone, so this asks whether the line
        // begins with the path, a colon and the expected text, without searching the rest of the
        // line.
        EXPECT_EQ(lines[i].rfind(path + ":" + expected[i], 0), 0u)
            << lines[i] << "\n  expected: " << expected[i];
    }
    EXPECT_EQ(result.status, expected.empty() ? brev::kOk : brev::kProblems);
    // Findings are the command's output, so even a file full of them leaves standard error empty.
    EXPECT_EQ(result.err, "");
}

// White stands in the file in hundreds of kelvin, so 66 is reported as 6600 K and read as 6500 K.
// The computed total is the sum of duration, red, green, blue, white and mix: in WrongTotal
// 100+0+64+255+27+0 = 446 against a written 447. One cell can give several findings, as in
// CommaInName, where the header has a field too many and the word that slides into the repeat
// count is no number. Findings come in line order, and their order within a line is fixed by these
// lists too.
INSTANTIATE_TEST_SUITE_P(
    Files, BrevCheck,
    ::testing::Values(
        CheckCase{"WorkedExampleIsClean", kSunriseBytes, {}},
        CheckCase{"NameWithBlanksAndSigns",
                  fixture("NameWithBlanksAndSigns"),
                  {"1: name \"Sun rise-1\" is read as \"Sunrise1\""}},
        CheckCase{"CommaInName",
                  fixture("CommaInName"),
                  {"1: the header has 4 fields where 3 are read (a comma in the name?): the name "
                   "reads as \"Sun\" and the repeat count as \"rise\"",
                   "1: repeat \"rise\" is no number: the repeat field keeps its previous value"}},
        CheckCase{"NoCommaBeforeClosingMark",
                  fixture("NoCommaBeforeClosingMark"),
                  {"1: header without the comma before its closing \"#\": the repeat count is "
                   "lost"}},
        CheckCase{"HeaderNumbers",
                  fixture("HeaderNumbersClamped"),
                  {"1: slot 9 is above 6: the slot field shows 6",
                   "1: repeat 70000 is above 65000: the repeat field shows 65000"}},
        CheckCase{"HexHeaderNumber",
                  fixture("HeaderNumbersInHexAndHuge"),
                  {"1: slot \"x5\" shows as 5", "1: repeat 99999999999 is above 65000"}},
        CheckCase{"FirstLineIsAStep",
                  fixture("FirstLineIsAStep"),
                  {"1: not a header line (one that begins and ends with \"#\"): the slot, name "
                   "and repeat fields keep their texts; the step on this line is lost"}},
        CheckCase{"BlankFirstLine", fixture("BlankFirstLine"), {"1: blank first line"}},
        CheckCase{"BlankAfterTheHeader",
                  "#2,Sunrise,3,# \n$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,61$",
                  {"1: not a header line (one that begins and ends with \"#\"): the slot, name "
                   "and repeat fields keep their texts (blanks or control characters around the "
                   "markers)"}},
        CheckCase{"EmptyFile", "", {"1: empty file"}},
        CheckCase{"HeaderOnly", "#1,Only,2,#", {"1: the effect has no steps"}},
        CheckCase{"EmptyRowsAndOddLines",
                  fixture("EmptyRowsAndOddLines"),
                  {"2: white 0 (0 K) is below 2700 K: read as 2700 K",
                   "2: total \"0\" differs from the computed 27",
                   "2: no duration: this step is never shown in the value fields",
                   "3: only 1 field where 14 are written", "3: no duration",
                   "4: blank line: gives an empty row", "5: not a step line",
                   "6: not a step line (one that begins with \"$,\" and ends with \"$\"): gives "
                   "an empty row (blanks or control characters around the markers)",
                   "8: blank line"}},
        CheckCase{
            "SignsPointsBoundsAndLowerCase",
            fixture("SignsPointsBoundsAndLowerCase"),
            {"2: red \"-5\" is read as \"5\"", "2: green \"2.5\" is read as \"25\"",
             "2: blue 300 is above 255: read as 255",
             "2: white 66 (6600 K) is above 6500 K: read as 6500 K",
             "2: mix 150 is above 100: read as 100", "2: total \"1\" differs from the computed 550",
             "2: red effect \"smooth\" is neither SMOOTH nor EDGE", "3: red 1234 is above 255",
             "3: blue 0x1FF is above 255", "3: white 26 (2600 K) is below 2700 K",
             "3: total \"1\" differs from the computed 705",
             "3: green \"x12\" shows as 12 in the green field",
             "3: mix \"050\" shows as 50 in the white share field",
             "4: total \"1\" differs from the computed 123510",
             "4: duration \"123456\" shows as \"12345\" in the duration field",
             "4: mix \"abc\" shows as 0 in the white share field"}},
        CheckCase{"LevelsWithoutDigits",
                  fixture("LevelsWithoutDigits"),
                  {"3: red \"\" has no digits: showing this step stops with the error \"'' is "
                   "not a valid integer value\"",
                   "4: red \"\" has no digits: showing this step stops",
                   "5: duration 0 would hold playback, but showing this step fails",
                   "5: red \"\" has no digits: showing this step stops",
                   "6: green \"abc\" has no digits: showing this step stops",
                   "7: the green field is still empty from an earlier step: showing this step "
                   "stops"}},
        CheckCase{"Durations",
                  fixture("DurationsEmptyZeroAndWords"),
                  {"3: duration \" \" is read as \"\"",
                   "3: no duration: this step is never shown in the value fields; playback shows "
                   "the previous step for 1000 ms",
                   "4: duration \"abc\" is no number: playback shows this step for 1000 ms",
                   "4: duration \"abc\" shows as \"\" in the duration field",
                   "5: duration 0: playback holds at this step until Stop",
                   "5: duration \"x0\" shows as \"0\" in the duration field"}},
        CheckCase{"FieldsPastTheFifteenth",
                  fixture("FieldsPastTheFifteenth"),
                  {"2: 17 fields where 14 are written: a comma in a cell shifts every later "
                   "field, and the 2 past the fifteenth are ignored",
                   "2: white field \"SMOOTH\" is no number: white is read as 2700 K",
                   "2: green \"OOTH\" has no digits: showing this step stops",
                   "2: red effect \"SM\" is neither SMOOTH nor EDGE: the editor takes it for "
                   "Smooth",
                   "2: green effect \"2\" is neither SMOOTH nor EDGE",
                   "2: blue effect \"3\" is neither SMOOTH nor EDGE",
                   "2: white effect \"0\" is neither SMOOTH nor EDGE"}},
        CheckCase{"NonAsciiIsDropped",
                  fixture("Utf8MarkAndNonAscii"),
                  {"1: name \"Caf\xC3\xA9 \xE2\x98\x80\" is read as \"Caf\"",
                   "2: red \"1\xC3\xA9\" is read as \"1\""}},
        CheckCase{"NulEndsTheText",
                  fixture("NulEndsTheText"),
                  {"3: NUL character: the reader stops here", "3: not a step line"}},
        CheckCase{"TransitionWordsByHand",
                  fixture("TransitionWordsByHand"),
                  {"2: red effect \"SMOTH\" is neither SMOOTH nor EDGE: the editor takes it for "
                   "Smooth (it holds \"SM\"), but the table shows \"SMOTH\" and Save writes it "
                   "back as it is; Update on this step writes SMOOTH",
                   "2: blue effect \"xEDGx\" is neither SMOOTH nor EDGE: the editor takes it for "
                   "Edge (it holds \"EDG\"), but the table shows \"xEDGx\" and Save writes it "
                   "back as it is; Update on this step writes EDGE",
                   "2: white effect \"smooth\" is neither SMOOTH nor EDGE: the white channel "
                   "keeps its transition kind",
                   "3: red effect \"EDGESM\" is neither SMOOTH nor EDGE: the editor takes it for "
                   "Smooth (it holds \"SM\")",
                   "3: green effect \"EDG\" is neither SMOOTH nor EDGE: the editor takes it for "
                   "Edge"}},
        CheckCase{"FieldTooFewAndTooMany",
                  fixture("FieldTooFewAndTooMany"),
                  {"3: only 13 fields where 14 are written: the missing ones read as empty",
                   "3: mix \"\" shows as 0 in the white share field",
                   "5: 15 fields where 14 are written: a comma in a cell shifts every later "
                   "field"}},
        CheckCase{"WrongTotal",
                  "#1,a,1,#\n$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,447$",
                  {"2: total \"447\" differs from the computed 446 (the reader ignores it; saving "
                   "writes 446)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers a list of files: each is checked whatever the others gave, and the worst outcome sets the
// status. Findings alone give kProblems, and a file that cannot be opened gives kUsage even when
// another file has findings.
TEST(BrevCheckFiles, ChecksEveryFileAndSaysWhichCannotBeRead) {
    FileFolder folder;
    const std::string good = folder.write("good.brev", kSunriseBytes);
    const std::string odd = folder.write("odd.brev", "#1,a,1#\n" + stepLine("10"));
    const std::string missing = folder.path("missing.brev");

    // The same path may stand in the list twice; a clean file named twice is still clean.
    EXPECT_EQ(runBrev({"check", good, good}).status, brev::kOk);
    // A file with findings anywhere in the list makes the status, also the first.
    const BrevResult first = runBrev({"check", odd, good});
    EXPECT_EQ(first.status, brev::kProblems);
    // The clean file must leave no trace in the output, so its path followed by a colon is
    // searched for, as each finding begins with the path of its file.
    EXPECT_EQ(first.out.rfind(odd + ":1: ", 0), 0u) << first.out;
    EXPECT_EQ(first.out.find(good + ":"), std::string::npos) << first.out;
    EXPECT_EQ(runBrev({"check", good, odd, good}).status, brev::kProblems);
    const BrevResult found = runBrev({"check", good, odd});
    EXPECT_EQ(found.status, brev::kProblems);
    EXPECT_EQ(found.out.rfind(odd + ":1: ", 0), 0u) << found.out;
    EXPECT_EQ(found.err, "");

    // The findings are the output; standard error tells only of the run itself.
    const BrevResult unreadable = runBrev({"check", missing, odd});
    // The missing file comes first in the list, so this also shows that failing to open it does
    // not end the run: the findings of the second file still reach standard output, and kUsage
    // wins over the kProblems they would give.
    EXPECT_EQ(unreadable.status, brev::kUsage);
    EXPECT_EQ(unreadable.err.rfind("brev check: Cannot open file", 0), 0u) << unreadable.err;
    EXPECT_EQ(unreadable.err.find(odd), std::string::npos) << unreadable.err;
    EXPECT_EQ(unreadable.out.rfind(odd + ":1: ", 0), 0u) << unreadable.out;
}

// ---- json ----------------------------------------------------------------------------------

TEST(BrevJson, WorkedExample) {
    // Compares the JSON to the last byte, with its line breaks and the final line feed. Each row
    // has ten cells: the white value is in kelvin here (6500 for the 65 of the file), the total is
    // left out, and numbers are written as strings.
    FileFolder folder;
    const BrevResult result = runBrev({"json", folder.write("f.brev", kSunriseBytes)});
    EXPECT_EQ(result.status, brev::kOk);
    EXPECT_EQ(result.out,
              "{\"header\": true, \"name\": \"Sunrise\", \"slot\": \"2\", \"repeat\": \"3\", "
              "\"rows\": [\n"
              "  [\"200\", \"255\", \"SMOOTH\", \"128\", \"EDGE\", \"0\", \"SMOOTH\", \"6500\", "
              "\"SMOOTH\", \"100\"],\n"
              "  [\"100\", \"0\", \"EDGE\", \"64\", \"SMOOTH\", \"255\", \"EDGE\", \"2700\", "
              "\"EDGE\", \"0\"]\n"
              "]}\n");
}

// An empty file still gives a whole document, with slot and repeat "0" and no header. The rows
// come out as "[]" with nothing between the brackets, a spelling that JsonOfEveryFixtureIsWritten
// searches for.
TEST(BrevJson, NoHeaderAndNoRows) {
    FileFolder folder;
    const BrevResult result = runBrev({"json", folder.write("f.brev", "")});
    EXPECT_EQ(result.out,
              "{\"header\": false, \"name\": \"\", \"slot\": \"0\", \"repeat\": \"0\", "
              "\"rows\": []}\n");
}

TEST(BrevJson, ReadsStandardInputAndRefusesAMissingFile) {
    // The operand "-" stands for standard input, which runBrev takes as its second argument.
    EXPECT_EQ(runBrev({"json", "-"}, kSunriseBytes)
                  .out.rfind("{\"header\": true, \"name\": \"Sunrise\"", 0),
              0u);
    FileFolder folder;
    const BrevResult missing = runBrev({"json", folder.path("none.brev")});
    EXPECT_EQ(missing.status, brev::kUsage);
    // Nothing may have been printed before the file was found missing: a reader of the output
    // would otherwise get half a document.
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Cannot open file"), std::string::npos);
}

TEST(BrevJsonString, EscapesWhatJsonMustAndPassesUtf8Through) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c/", "\"a\\\"b\\\\c/\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\x7F\""},
        {std::string("nul\0", 4), "\"nul\\u0000\""},
        {"Caf\xC3\xA9 \xE2\x98\x80 \xF0\x9F\x8C\x85",
         "\"Caf\xC3\xA9 \xE2\x98\x80 \xF0\x9F\x8C\x85\""},
        {"bad\xFF\xC3", "\"bad\\ufffd\\ufffd\""},
        {"\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // an encoded surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // The function appends to what the string holds, so each case starts with an empty one.
        std::string out;
        brev::appendJsonString(out, c.text);
        EXPECT_EQ(out, c.json);
    }
}

// ---- write ---------------------------------------------------------------------------------

const char kSunriseJson[] =
    "{\"header\": true, \"name\": \"Sunrise\", \"slot\": \"2\", \"repeat\": \"3\", \"rows\": [\n"
    "  [\"200\", \"255\", \"SMOOTH\", \"128\", \"EDGE\", \"0\", \"SMOOTH\", \"6500\", \"SMOOTH\", "
    "\"100\"],\n"
    "  [\"100\", \"0\", \"EDGE\", \"64\", \"SMOOTH\", \"255\", \"EDGE\", \"2700\", \"EDGE\", "
    "\"0\"]\n"
    "]}\n";

// Runs the write twice, from standard input with "-o" and from a file with "--output=", and
// expects the same bytes from both ways of naming input and output.
TEST(BrevWrite, WorkedExampleGivesItsExactBytes) {
    FileFolder folder;
    const std::string out = folder.path("out.brev");
    const BrevResult result = runBrev({"write", "-", "-o", out}, kSunriseJson);
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    EXPECT_EQ(FileFolder::read(out), kSunriseBytes);
    // Pins the constant itself: it stands on the expected side of many comparisons here, so a slip
    // in it would otherwise be blamed on the writer. Its 137 bytes include a CR LF after each line
    // but the last.
    EXPECT_EQ(kSunriseBytes.size(), 137u);

    const std::string source = folder.write("in.json", kSunriseJson);
    EXPECT_EQ(runBrev({"write", source, "--output=" + out}).status, brev::kOk);
    EXPECT_EQ(FileFolder::read(out), kSunriseBytes);
}

// The bytes are compared with the editor's own Save in the window tests.
TEST(BrevWrite, JsonOfEveryFixtureIsWritten) {
    // Sends each fixture through json and then write. However odd the fixture is, the JSON that
    // brev prints has to be a document that brev accepts.
    FileFolder folder;
    for (const FixtureFile& file : fixtureFiles()) {
        SCOPED_TRACE(file.name);
        const BrevResult json = runBrev({"json", folder.write("in.brev", file.bytes)});
        // Each fixture gets an output file of its own, so the check for its existence below cannot
        // be answered by a file from an earlier round.
        const std::string out = folder.path(std::string(file.name) + ".brev");
        const BrevResult write = runBrev({"write", "-", "-o", out}, json.out);
        // Only an effect without rows is refused, and then nothing is written.
        const bool rows = json.out.find("\"rows\": []") == std::string::npos;
        // The refusal of an effect without rows is kProblems and not kUsage: the document is well
        // formed, there is just nothing to write.
        EXPECT_EQ(write.status, rows ? brev::kOk : brev::kProblems) << write.err;
        EXPECT_EQ(FileFolder::exists(out), rows);
    }
}

// Takes the tolerated forms together: a byte order mark before the object, keys in another order,
// rows shorter than ten cells, an eleventh cell, a number with leading zeros and characters given
// as escapes, one of them as a surrogate pair.
TEST(BrevWrite, ShortRowsAndNonAsciiNames) {
    FileFolder folder;
    const std::string out = folder.path("out.brev");
    const BrevResult result = runBrev(
        {"write", "-", "-o", out},
        "\xEF\xBB\xBF{\"rows\": [[\"100\", \"1\"], [], [\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\","
        "\"8\",\"9\",\"10\",\"hidden\"]], \"repeat\": \"007\", \"slot\": \"0\", \"header\": false,"
        " \"name\": \"Caf\\u00e9 \\ud83c\\udf05\\t\"}");
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    // In the system's code page: UTF-8 on Linux, the ANSI code page on Windows.
    EXPECT_EQ(
        FileFolder::read(out),
        QString::fromUtf8("#0,Caf\xC3\xA9 \xF0\x9F\x8C\x85\t,7,#\r\n").toLocal8Bit().toStdString() +
            "$,100,1,,,,,,0,,0,,0,,101$\r\n"
            "$,,,,,,,,0,,0,,0,,0$\r\n"
            "$,1,2,3,4,5,6,7,0,9,0,9,0,10,23$");
}

// The row has a single cell, so the expected line also shows how the rest is filled: empty fields,
// the three zeros, and 50 as the total of the duration alone.
TEST(BrevWrite, ANameOfAnyLengthIsWrittenWhole) {
    FileFolder folder;
    const std::string out = folder.path("out.brev");
    const std::string name(40000, 'n');
    const BrevResult result =
        runBrev({"write", "-", "-o", out},
                "{\"header\": true, \"name\": \"" + name +
                    "\", \"slot\": \"1\", \"repeat\": \"2\", \"rows\": [[\"50\"]]}");
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    EXPECT_EQ(FileFolder::read(out), "#1," + name + ",2,#\r\n$,50,,,,,,,0,,0,,0,,50$");
}

// One document that write must refuse, with a piece of the message it must give.
struct MalformedCase {
    const char* name;
    std::string json;
    std::string message;  // a part of what brev says
};

// Matters most here, since one of the documents has a cell of 200000 brackets; a failure names the
// case instead.
void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class BrevWriteMalformed : public ::testing::TestWithParam<MalformedCase> {};

// The output file exists beforehand with the text "old". Finding it unchanged shows that a refused
// document neither empties nor replaces the target.
TEST_P(BrevWriteMalformed, RefusesWithExitTwoAndWritesNothing) {
    FileFolder folder;
    const std::string out = folder.write("out.brev", "old");
    const BrevResult result = runBrev({"write", "-", "-o", out}, GetParam().json);
    EXPECT_EQ(result.status, brev::kUsage);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(FileFolder::read(out), "old");
}

// Builds a complete document around the part under test, with "header" and "repeat" fixed. The
// arguments are JSON text and not values: a string has to bring its own quotes, which is what lets
// a case put a bare number or true where the slot stands.
std::string document(const std::string& rows, const std::string& slot = "\"1\"",
                     const std::string& name = "\"n\"") {
    return "{\"header\": true, \"name\": " + name + ", \"slot\": " + slot +
           ", \"repeat\": \"1\", \"rows\": " + rows + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BrevWriteMalformed,
    ::testing::Values(
        MalformedCase{"Empty", "", "expected an object"},
        MalformedCase{"NotAnObject", "[]", "expected an object"},
        MalformedCase{"TrailingText", document("[[\"1\"]]") + "x", "unexpected text"},
        MalformedCase{"TrailingComma", "{\"header\": true,}", "expected a key"},
        MalformedCase{"UnknownKey", "{\"header\": true, \"row\": []}", "unknown key \"row\""},
        MalformedCase{"DuplicateKey", "{\"header\": true, \"header\": true}", "given twice"},
        MalformedCase{"MissingKey", "{\"header\": true, \"rows\": [[\"1\"]]}",
                      "\"name\" is missing"},
        MalformedCase{"HeaderNotBoolean",
                      "{\"header\": 1, \"name\": \"\", \"slot\": \"0\", \"repeat\": \"0\", "
                      "\"rows\": [[]]}",
                      "header must be true or false"},
        MalformedCase{"SlotNegativeNumber", document("[[\"1\"]]", "-2"),
                      "slot must be a string or a whole number of 0 or more, found \"-2\""},
        MalformedCase{"SlotNumberWithExponent", document("[[\"1\"]]", "1e0"),
                      "slot must be a string or a whole number of 0 or more, found \"1e0\""},
        MalformedCase{"SlotNumberWithLeadingZero", document("[[\"1\"]]", "01"),
                      "malformed number \"01\""},
        MalformedCase{"SlotBoolean", document("[[\"1\"]]", "true"),
                      "slot must be a string or a whole number of 0 or more, found a boolean"},
        MalformedCase{"HugeNumber", document("[[\"1\"]]", "1" + std::string(100000, '0') + "e999"),
                      "slot must be a string"},
        MalformedCase{"CellFraction", document("[[\"1\", 2.5]]"),
                      "row 1, cell 2 must be a string or a whole number of 0 or more, found "
                      "\"2.5\""},
        MalformedCase{"CellBoolean", document("[[\"1\", false]]"),
                      "row 1, cell 2 must be a string or a whole number of 0 or more, found a "
                      "boolean"},
        MalformedCase{"CellNull", document("[[\"1\"], [null]]"), "row 2, cell 1 must be a string"},
        MalformedCase{"RowNotArray", document("[\"1\"]"), "row 1 must be an array"},
        MalformedCase{"RowsNotArray", document("{}"), "rows must be an array"},
        MalformedCase{"MoreThanElevenCells",
                      document("[[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]]"),
                      "row 1 has more than 11 cells"},
        MalformedCase{"DeepNesting", document(std::string(100000, '[') + std::string(100000, ']')),
                      "row 1, cell 1 must be a string or a whole number of 0 or more, found an "
                      "array"},
        MalformedCase{"SlotAboveSix", document("[[\"1\"]]", "\"7\""),
                      "the slot \"7\" is no whole number from 0 to 6"},
        MalformedCase{"SlotWithSign", document("[[\"1\"]]", "\"+1\""), "no whole number"},
        MalformedCase{"SlotEmpty", document("[[\"1\"]]", "\"\""), "no whole number"},
        MalformedCase{"RepeatAboveTheTop",
                      "{\"header\": true, \"name\": \"n\", \"slot\": \"1\", \"repeat\": \"65001\", "
                      "\"rows\": [[\"1\"]]}",
                      "the repeat count \"65001\" is no whole number from 0 to 65000"},
        MalformedCase{"NameWithLineBreak", document("[[\"1\"]]", "\"1\"", "\"a\\nb\""),
                      "the name holds a line break"},
        MalformedCase{"NameWithCarriageReturn", document("[[\"1\"]]", "\"1\"", "\"a\\rb\""),
                      "the name holds a line break"},
        MalformedCase{"NameWithNul", document("[[\"1\"]]", "\"1\"", "\"a\\u0000b\""),
                      "NUL character"},
        MalformedCase{"CellWithLineBreak", document("[[\"1\\n2\"]]"),
                      "row 1, cell 1 holds a line break"},
        MalformedCase{"RawControlCharacter", document("[[\"1\t\"]]"), "control character"},
        MalformedCase{"BadEscape", document("[[\"\\x41\"]]"), "unknown escape"},
        MalformedCase{"LoneSurrogate", document("[[\"\\ud800\"]]"), "without its low one"},
        MalformedCase{"LoneLowSurrogate", document("[[\"\\udc00\"]]"), "without its high one"},
        MalformedCase{"InvalidUtf8", document("[[\"\xC3\"]]"), "no valid UTF-8"},
        MalformedCase{"Unterminated", "{\"name\": \"abc", "unterminated string"},
        MalformedCase{"PositionIsGiven", "{\n  \"header\": tru\n}",
                      "line 2, column 13: header must be true or false, found \"tru\", which is "
                      "no JSON value"},
        // A text cut off, as by a writer stopped on its way, says so.
        MalformedCase{"CutInAWord", "{\"header\": tru",
                      "line 1, column 12: header must be true or false, but the text ends in "
                      "\"tru\": the text is cut off"},
        MalformedCase{"CutInACell", "{\"header\": true, \"rows\": [[\"1\", nu",
                      "but the text ends in \"nu\": the text is cut off"},
        MalformedCase{"CutInAString", "{\"header\": true, \"name\": \"ab",
                      "unterminated string, found the end of the text: the text is cut off"},
        MalformedCase{"CutAfterAComma", "{\"header\": true,\n ",
                      "line 2, column 2: expected a key in double quotes, found the end of the "
                      "text: the text is cut off"},
        MalformedCase{"CutInANumber", document("[[1").substr(0, 60),
                      "found the end of the text: the text is cut off"},
        // A comma would shift every later field of the line it stands in.
        MalformedCase{"NameWithComma", document("[[\"1\"]]", "\"1\"", "\"Sun,rise\""),
                      "the name holds a comma"},
        MalformedCase{"CellWithComma", document("[[\"1\"], [\"2\", \"3\", \"SM,OOTH\"]]"),
                      "row 2, cell 3 holds a comma"},
        MalformedCase{"HiddenCellWithComma",
                      document("[[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\",\"]]"),
                      "row 1, cell 11 holds a comma"}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers stand for their digits wherever digit texts are taken; `brev json` writes
// strings, and its output reads back the same.
TEST(BrevWrite, WholeNumbersAreWrittenAsTheirDigits) {
    // A bare number is kept as its digits and not turned into a machine number:
    // 99999999999999999999 reaches the file whole, though it adds 0 to the total. In
    // MixedWithStrings the total is 7+1+0 = 8, the word "x" being a transition and not a value.
    const struct {
        const char* name;
        std::string json;
        std::string file;
    } cases[] = {
        {"HeaderAndCells",
         "{\"header\": true, \"name\": \"Sunrise\", \"slot\": 2, \"repeat\": 3, \"rows\": [\n"
         "  [200, 255, \"SMOOTH\", 128, \"EDGE\", 0, \"SMOOTH\", 6500, \"SMOOTH\", 100],\n"
         "  [100, 0, \"EDGE\", 64, \"SMOOTH\", 255, \"EDGE\", 2700, \"EDGE\", 0]]}",
         kSunriseBytes},
        {"MixedWithStrings",
         "{\"header\": false, \"name\": \"n\", \"slot\": \"0\", \"repeat\": 65000, \"rows\": "
         "[[\"7\", 1, \"x\", 0]]}",
         "#0,n,65000,#\r\n$,7,1,x,0,,,,0,,0,,0,,8$"},
        {"DigitsBeyondThirtyTwoBits",
         "{\"header\": true, \"name\": \"n\", \"slot\": 1, \"repeat\": 1, \"rows\": "
         "[[99999999999999999999]]}",
         "#1,n,1,#\r\n$,99999999999999999999,,,,,,,0,,0,,0,,0$"},
    };
    FileFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name is part of the file name, so each comparison reads the file of its own
        // run.
        const std::string out = folder.path(std::string(c.name) + ".brev");
        const BrevResult result = runBrev({"write", "-", "-o", out}, c.json);
        EXPECT_EQ(result.status, brev::kOk) << result.err;
        EXPECT_EQ(FileFolder::read(out), c.file);
    }
    // The slot and the repeat count are still whole numbers within their ranges.
    const BrevResult big =
        runBrev({"write", "-", "-o", folder.path("big.brev")}, document("[[\"1\"]]", "7"));
    // A slot given as the number 7 gets the very message that the string "7" gets: the range is
    // checked on the digits, whichever way they were given.
    EXPECT_EQ(big.status, brev::kUsage);
    EXPECT_NE(big.err.find("the slot \"7\" is no whole number from 0 to 6"), std::string::npos);
}

// With --strict, what would be written is checked first and findings stop the write. The first run
// leaves the worked example's bytes in the output file, and the refused runs after it are measured
// against those bytes, not against "old".
TEST(BrevWrite, StrictRefusesWhatCheckWouldReportOn) {
    FileFolder folder;
    const std::string out = folder.write("out.brev", "old");
    // What brev json prints is what Load left, so it passes.
    const BrevResult clean = runBrev({"write", "--strict", "-", "-o", out}, kSunriseJson);
    EXPECT_EQ(clean.status, brev::kOk) << clean.err;
    EXPECT_EQ(FileFolder::read(out), kSunriseBytes);

    const struct {
        const char* name;
        std::string json;
        std::vector<std::string> findings;  // each "LINE: start of the message"
    } cases[] = {
        {"NameWithABlank",
         document("[[\"100\", \"1\", \"SMOOTH\", \"2\", \"EDGE\", \"3\", "
                  "\"EDGE\", \"3000\", \"EDGE\", \"5\"]]",
                  "\"1\"", "\"Sun rise\""),
         {"1: name \"Sun rise\" is read as \"Sunrise\""}},
        {"LevelAboveTheTop",
         document("[[100, 300, \"SMOOTH\", 2, \"EDGE\", 3, \"EDGE\", 3000, \"EDGE\", 5]]"),
         {"2: red 300 is above 255: read as 255",
          "2: total \"440\" differs from the computed 395"}},
        {"ShortRowAndHold",
         document("[[\"0\", \"1\", \"SMOOTH\", \"2\", \"EDGE\", \"3\", \"EDGE\", \"3000\", "
                  "\"EDGE\", \"5\"], [\"5\"]]"),
         {"2: duration 0: playback holds at this step until Stop", "3: white 0 (0 K) is below"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BrevResult result = runBrev({"write", "--strict", "-", "-o", out}, c.json);
        EXPECT_EQ(result.status, brev::kProblems);
        // The findings go to standard error here, unlike those of check: standard output belongs
        // to the effect file, which "-o -" sends there.
        EXPECT_EQ(result.out, "");
        for (const std::string& finding : c.findings) {
            // The finding has to name the output path the user gave, whatever the place where the
            // unwritten text was checked.
            EXPECT_NE(result.err.find(out + ":" + finding), std::string::npos) << result.err;
        }
        EXPECT_NE(result.err.find("nothing written"), std::string::npos) << result.err;
        EXPECT_EQ(FileFolder::read(out), kSunriseBytes);
        // Without --strict the same document is written.
        EXPECT_EQ(runBrev({"write", "-", "-o", folder.path("loose.brev")}, c.json).status,
                  brev::kOk);
    }
}

// Works in the temporary folder, so that a "-" wrongly taken for a file name would make a file
// where the test can see it.
TEST(BrevWrite, DashWritesToStandardOutput) {
    FileFolder folder;
    // The working directory belongs to the whole process. It is put back at the end of the test,
    // and the checks in between are non-fatal so that this last step is reached.
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(folder.path("")));
    const BrevResult result = runBrev({"write", "-", "-o", "-"}, kSunriseJson);
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    EXPECT_EQ(result.out, kSunriseBytes);
    const BrevResult strict = runBrev({"write", "--strict", "-", "--output=-"}, kSunriseJson);
    EXPECT_EQ(strict.out, kSunriseBytes);
    EXPECT_FALSE(FileFolder::exists(folder.path("-")));
    QDir::setCurrent(before);
}

// The JSON is read piece by piece: however small the pieces, a document reads alike and
// a fault is told at the same place.
TEST(BrevJsonReader, PiecesReadAsTheWholeText) {
    const std::string texts[] = {
        kSunriseJson,
        "\xEF\xBB\xBF{\"rows\": [[1, \"\\u00e9\\ud83c\\udf05\", \"x\"], []],\n\"repeat\": 7, "
        "\"slot\": \"0\", \"header\": false, \"name\": \"Caf\xC3\xA9\"}",
        "{\n  \"header\": tru\n}",
        "{\"header\": true,\n\n  \"name\": \"a\\u00\"}",
        "{\"header\": true, \"rows\": [[\"1\"],\n [\"\xC3\"]]}",
        "{\"header\": true, \"name\": \"abc",
        "{\"header\": true, \"slot\": 1.5}",
        "{\"header\": true, \"rows\": [[\"1\", nu",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The reference: the overload that takes the whole text, which keeps the rows in the
        // document and leaves any fault in wholeError.
        std::string wholeError;
        const auto whole = brev::readEffectJson(text, wholeError);
        // Pieces of one byte put a boundary at each place, also inside escapes, surrogate pairs
        // and UTF-8 sequences; 2 and 5 move the boundaries around.
        for (const size_t piece : {size_t{1}, size_t{2}, size_t{5}}) {
            std::string_view rest = text;
            // Plays the part of a slow input: it fills at most the buffer's size, at most one
            // piece, and no more than is left. Once the text is used up it returns 0, which is how
            // the reader learns of the end.
            const brev::JsonSource source = [&rest, piece](char* data, size_t size) {
                const size_t count = std::min({size, piece, rest.size()});
                std::copy(rest.data(), rest.data() + count, data);
                rest.remove_prefix(count);
                return count;
            };
            std::string error;
            model::StepList handed;
            const auto doc = brev::readEffectJson(source, error,
                                                  [&](const model::StepRecord& row, size_t number) {
                                                      // Rows are numbered from 1 in the order they stand
                                                      // in the document, so the first call comes with 1
                                                      // while the list is still empty.
                                                      EXPECT_EQ(number, handed.size() + 1);
                                                      handed.push_back(row);
                                                  });
            // Compared for valid texts too, where both messages have to be the same.
            EXPECT_EQ(error, wholeError) << "pieces of " << piece;
            // Fatal because the block below reads through whole whenever doc has a value.
            ASSERT_EQ(doc.has_value(), whole.has_value());
            if (doc) {
                EXPECT_EQ(doc->name, whole->name);
                EXPECT_EQ(doc->slot, whole->slot);
                EXPECT_EQ(doc->repeat, whole->repeat);
                EXPECT_EQ(doc->rows.size(), 0u);  // handed on instead
                // Rows may have been handed on before a fault turned up later in the text, so they
                // are compared only for a document read to its end.
                EXPECT_EQ(handed, whole->rows);
            }
        }
    }
}

// brev holds no line and no JSON string past its limit, and says so.
TEST(BrevLimits, LongerLinesAndStringsAreRefused) {
    FileFolder folder;
    // The third line is the limit plus three bytes: the "$," before the digits and the "$" after
    // them. Two short lines stand before it, so the message also has to get the line number right.
    const std::string longLine = folder.write(
        "long.brev", "#1,a,1,#\n$,1,2,x$\n$," + std::string(brev::kMaxLineBytes, '1') + "$\n");
    for (const char* command : {"info", "check", "json"}) {
        SCOPED_TRACE(command);
        const BrevResult result = runBrev({command, longLine});
        EXPECT_EQ(result.status, brev::kUsage);
        // The whole message is compared: the command, the path as given, the line from 1 and the
        // limit of 16777216 bytes, which is 16 MiB.
        EXPECT_EQ(result.err, std::string("brev ") + command + ": " + longLine +
                                  ": line 3 is longer than 16777216 bytes, the longest line brev "
                                  "reads\n");
        if (std::string(command) == "check") {
            EXPECT_EQ(result.out, "");  // a file not read to its end has no findings
        }
    }
    // One byte over the limit within a JSON string. The column is that of its opening quote: 17
    // characters up to the key, 8 for the key and its colon and blank, so the quote is the 26th.
    const BrevResult name = runBrev(
        {"write", "-", "-o", folder.path("out.brev")},
        document("[[\"1\"]]", "\"1\"", "\"" + std::string(brev::kMaxLineBytes + 1, 'n') + "\""));
    EXPECT_EQ(name.status, brev::kUsage);
    EXPECT_NE(name.err.find("line 1, column 26: a string longer than 16777216 bytes"),
              std::string::npos)
        << name.err.substr(0, 200);
    EXPECT_FALSE(FileFolder::exists(folder.path("out.brev")));
}

// An empty list of rows is valid JSON but no effect to write: the status is kProblems, where a
// malformed document gives kUsage, and the file already there stays.
TEST(BrevWrite, NoRowsWritesNothingWithExitOne) {
    FileFolder folder;
    const std::string out = folder.write("out.brev", "old");
    const BrevResult result = runBrev({"write", "-", "-o", out}, document("[]"));
    EXPECT_EQ(result.status, brev::kProblems);
    EXPECT_NE(result.err.find("no rows; nothing written"), std::string::npos);
    EXPECT_EQ(FileFolder::read(out), "old");
}

// The folder of the output path does not exist. The status is again kProblems, since the command
// line and the document were both in order.
TEST(BrevWrite, AnUnwritableFileIsReportedAndNothingIsLeft) {
    FileFolder folder;
    const std::string out = folder.path("no/such/folder/out.brev");
    const BrevResult result = runBrev({"write", "-", "-o", out}, kSunriseJson);
    EXPECT_EQ(result.status, brev::kProblems);
    EXPECT_NE(result.err.find("Cannot create file"), std::string::npos) << result.err;
    EXPECT_FALSE(FileFolder::exists(out));
}

// ---- write, as the rows come --------------------------------------------------------------

namespace {

// Varied rows over several of the batches the rows are written in: plain steps, empty and
// long cells, letters, non-ASCII text, short rows and hidden cells.
model::StepList streamedRows(size_t count) {
    // The cells start out as default values; the loop below sets each of them.
    model::StepList rows(count);
    // A fixed start makes the rows the same on each run, so a failure can be repeated.
    uint32_t state = 33;
    const auto next = [&state](uint32_t range) {
        // A linear congruential step; the unsigned product wraps modulo 2^32, as intended by such
        // a generator. The low eight bits are dropped because with a modulus that is a power of
        // two they repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    static const char* const kOdd[] = {"",
                                       "SMOTH",
                                       "x12",
                                       "caf\xC3\xA9",
                                       "0x1FF",
                                       "-5",
                                       "a long cell text past the inline room of a cell"};
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < model::kStepColumns; ++c) {
            // One draw from 0 to 19 picks the kind of cell: 0 and 1, a tenth of them, give one of
            // the seven odd texts, in the hidden column too. In the even columns 2 to 8, the
            // transition words, 2 to 10 give SMOOTH and 11 to 19 EDGE. The other columns get a
            // number up to 69999, so many lie beyond their bounds. Changing the order or number of
            // draws changes the rows after it.
            const uint32_t pick = next(20);
            rows[i].cells[c] = pick < 2                       ? kOdd[next(7)]
                               : c == model::ColHidden        ? ""
                               : c % 2 == 0 && c > 0 && c < 9 ? (pick < 11 ? "SMOOTH" : "EDGE")
                                                              : std::to_string(next(70000));
        }
    }
    return rows;
}

// Writes header and rows as a JSON document, one row to a line. With rowsFirst the slot, name and
// repeat count come after the rows, so a reader has gone through the rows before it knows what the
// header line is to be.
std::string streamedJson(const model::EffectHeader& header, const model::StepList& rows,
                         bool rowsFirst, bool shortRows = true) {
    std::string rowText = "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        // Each row begins with a line feed, two blanks and a bracket. The late-fault test searches
        // for just this text to find the last row.
        rowText += i == 0 ? "\n  [" : ",\n  [";
        // Short rows leave their last cells out; the hidden cell goes with the others.
        const int cells = shortRows && i % 7 == 3 ? 4 : model::kStepColumns;
        for (int c = 0; c < cells; ++c) {
            if (c > 0) {
                rowText += ", ";
            }
            // Cells go through the escaping, as some hold non-ASCII text.
            brev::appendJsonString(rowText, rows[i].cells[c]);
        }
        rowText += ']';
    }
    rowText += "\n]";
    std::string head = "\"header\": true, \"name\": ";
    brev::appendJsonString(head, header.name);
    // Slot and repeat are put between quotes unescaped, so callers must pass plain digits.
    head += ", \"slot\": \"" + header.slot + "\", \"repeat\": \"" + header.repeat + "\"";
    return rowsFirst ? "{\"rows\": " + rowText + ", " + head + "}\n"
                     : "{" + head + ", \"rows\": " + rowText + "}\n";
}

// The names in the folder, so that a write that failed is seen to leave no hidden file.
std::vector<std::string> folderEntries(const FileFolder& folder) {
    // Hidden and system entries are asked for by name, since QDir leaves them out otherwise and a
    // leftover temporary file may well be one of them.
    std::vector<std::string> names;
    for (const QString& name :
         QDir(QString::fromStdString(folder.path("")))
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        names.push_back(name.toStdString());
    }
    return names;
}

}  // namespace

// The file written as the rows come holds the very bytes the editor's writer makes of
// the rows whole, whichever key comes first and wherever it goes.
TEST(BrevWriteStreamed, GivesTheBytesOfTheWholeWriting) {
    // The name has a blank and a non-ASCII letter, so the encoding of the header line is tested
    // along with the rows.
    const model::EffectHeader header{"4", "Caf\xC3\xA9 long", "65000"};
    model::StepList rows = streamedRows(10000);
    // Walks the same rows as the i % 7 == 3 of streamedJson and empties the cells from the fifth
    // on, which that function leaves out. The two have to change together, or the expected bytes
    // no longer belong to the JSON.
    for (size_t i = 3; i < rows.size(); i += 7) {
        for (int c = 4; c < model::kStepColumns; ++c) {
            rows[i].cells[c] = "";  // as the short rows of the JSON leave them
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].cells[model::ColHidden] = "";  // never written
    }
    // In the system's code page, as the editor's Save writes the name.
    const QByteArray encoded =
        toolkit::encodeText(model::joinLines(model::BuildEffectLines(header, rows)));
    const std::string whole(encoded.constData(), static_cast<size_t>(encoded.size()));
    FileFolder folder;
    for (const bool rowsFirst : {false, true}) {
        SCOPED_TRACE(rowsFirst ? "rows first" : "rows last");
        const std::string json = streamedJson(header, rows, rowsFirst);
        // Put back to "old" in each round, so that the bytes of the first round cannot pass for
        // those of the second.
        const std::string out = folder.write("out.brev", "old");
        const BrevResult written = runBrev({"write", "-", "-o", out}, json);
        ASSERT_EQ(written.status, brev::kOk) << written.err;
        // A plain comparison inside EXPECT_TRUE: EXPECT_EQ would print both texts on a failure,
        // and they have 10000 rows.
        EXPECT_TRUE(FileFolder::read(out) == whole);
        const BrevResult toOutput = runBrev({"write", "-", "-o", "-"}, json);
        EXPECT_EQ(toOutput.status, brev::kOk) << toOutput.err;
        EXPECT_TRUE(toOutput.out == whole);
        // The one name expected shows that no working file was left beside the output.
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"out.brev"});
    }
}

// A fault late in a long document, in the JSON, in a row or in a header key that comes
// after the rows, is told as before, and leaves the file as it was and nothing beside it.
TEST(BrevWriteStreamed, AFaultLateInTheDocumentWritesNothing) {
    // The rows are valid and many, so by the time the fault is met a good part of the output may
    // have been produced. The test checks that none of it becomes visible.
    const model::EffectHeader header{"1", "n", "2"};
    const model::StepList rows = streamedRows(9000);
    const std::string good = streamedJson(header, rows, false);
    const std::string goodRowsFirst = streamedJson(header, rows, true);
    // The place of row 8999 in the document, to break it there.
    const size_t late = good.rfind("\n  [");
    // The newlines before that place are those that end the earlier lines. The one at the place
    // itself ends one line more, and the row stands on the line after it, hence the 2.
    const size_t lateLine =
        static_cast<size_t>(std::count(good.begin(), good.begin() + late, '\n')) + 2;
    // In CellNull two blanks and the bracket put the bad cell at column 4. In SlotAfterTheRows the
    // 11 is the length of the text "slot": "1" with its quotes, and the search runs from the end
    // because the header keys follow the rows there. TrailingText has a fault only after the
    // closing brace, when the document itself was already whole.
    const struct {
        const char* name;
        std::string json;
        std::string message;
    } cases[] = {
        {"CellNull", good.substr(0, late) + "\n  [null]\n]}",
         "line " + std::to_string(lateLine) +
             ", column 4: row 9000, cell 1 must be a string or a whole number of 0 or more, "
             "found null"},
        {"CutOff", good.substr(0, good.size() - 10),
         "found the end of the text: the text is cut off"},
        {"CellWithComma", good.substr(0, late) + "\n  [\"1,2\"]\n]}",
         "row 9000, cell 1 holds a comma"},
        {"SlotAfterTheRows",
         goodRowsFirst.substr(0, goodRowsFirst.rfind("\"slot\": \"1\"")) + "\"slot\": \"7\"" +
             goodRowsFirst.substr(goodRowsFirst.rfind("\"slot\": \"1\"") + 11),
         "the slot \"7\" is no whole number from 0 to 6"},
        {"TrailingText", good + "x", "unexpected text after the object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileFolder folder;
        const std::string out = folder.write("out.brev", "old");
        const BrevResult result = runBrev({"write", "-", "-o", out}, c.json);
        EXPECT_EQ(result.status, brev::kUsage);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(FileFolder::read(out), "old");
        // Looks for a leftover of the failed run, which the unchanged text of out.brev would not
        // reveal.
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"out.brev"});
        // Nor is a new file made.
        const BrevResult fresh = runBrev({"write", "-", "-o", folder.path("new.brev")}, c.json);
        // The same fault with a target that did not exist: neither the new name nor a working file
        // may appear.
        EXPECT_EQ(fresh.status, brev::kUsage);
        EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"out.brev"});
        const BrevResult toOutput = runBrev({"write", "-", "-o", "-"}, c.json);
        EXPECT_EQ(toOutput.status, brev::kUsage);
        // Standard output cannot be taken back once written, so nothing may go out before the
        // document has been read to its end.
        EXPECT_EQ(toOutput.out, "");
    }
}

// With --strict the file written as the rows come is checked before it replaces the old
// one: a finding on the last row leaves the old file and no hidden one.
TEST(BrevWriteStreamed, StrictDropsTheWrittenFileOnAFinding) {
    // The rows are alike and free of findings, so that the one changed cell accounts for the whole
    // report.
    model::StepList rows(9000);
    // Rows as brev json prints them from a clean file.
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].cells = {"100", "1", "SMOOTH", "2", "EDGE", "3", "EDGE", "3000", "EDGE", "5", ""};
    }
    rows[rows.size() - 1].cells[model::ColRedEffect] = "SMOTH";
    // Short rows are switched off: their missing white and mix cells would bring findings of their
    // own.
    const std::string json = streamedJson({"1", "n", "2"}, rows, false, false);
    FileFolder folder;
    const std::string out = folder.write("out.brev", "old");
    const BrevResult strict = runBrev({"write", "--strict", "-", "-o", out}, json);
    EXPECT_EQ(strict.status, brev::kProblems);
    EXPECT_NE(strict.err.find(out + ":9001: red effect \"SMOTH\" is neither SMOOTH nor EDGE"),
              std::string::npos)
        << strict.err;
    EXPECT_NE(strict.err.find("the file would have 1 finding; nothing written"), std::string::npos);
    EXPECT_EQ(FileFolder::read(out), "old");
    EXPECT_EQ(folderEntries(folder), std::vector<std::string>{"out.brev"});
    // To standard output the same finding must hold back the whole text, not just the last row.
    const BrevResult toOutput = runBrev({"write", "--strict", "-", "-o", "-"}, json);
    EXPECT_EQ(toOutput.status, brev::kProblems);
    EXPECT_EQ(toOutput.out, "");
    // Without the finding it is written.
    rows[rows.size() - 1].cells[model::ColRedEffect] = "SMOOTH";
    const BrevResult clean = runBrev({"write", "--strict", "-", "-o", out},
                                     streamedJson({"1", "n", "2"}, rows, false, false));
    EXPECT_EQ(clean.status, brev::kOk) << clean.err;
    // Header and rows are plain ASCII here, so the joined lines are compared without encoding them
    // first.
    EXPECT_TRUE(FileFolder::read(out) ==
                model::joinLines(model::BuildEffectLines({"1", "n", "2"}, rows)));
}

// ---- render --------------------------------------------------------------------------------

namespace {

// Renders a file to PNG and loads it back. The picture is read into memory before the folder goes
// out of scope, so the caller may keep it. If rendering failed, the image is null, which the tests
// that assert its size notice first.
QImage rendered(const std::string& file, std::vector<std::string> options = {}) {
    FileFolder folder;
    const std::string png = folder.path("out.png");
    std::vector<std::string> args = {"render", folder.write("f.brev", file), "-o", png};
    args.insert(args.end(), options.begin(), options.end());
    const BrevResult result = runBrev(args);
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    return QImage(QString::fromStdString(png));
}

// The colour at column x of the upper (colour) and lower (white) half.
std::pair<QRgb, QRgb> at(const QImage& image, int x) {
    // Sets the alpha bits, so that the comparison rests on red, green and blue alone whatever the
    // format of the loaded picture.
    return {image.pixel(x, 0) | 0xFF000000u, image.pixel(x, image.height() - 1) | 0xFF000000u};
}

// Gives the pair in the order at() returns it, colour half first, so that both can stand in one
// EXPECT_EQ.
std::pair<QRgb, QRgb> swatches(QRgb colour, QRgb white) {
    return {colour, white};
}

}  // namespace

// The default picture is 1000 by 100. The boundary is 1000 x 200 / 300 = 666.67 cut down to 666,
// so 665 is the last column of the first step. Rows 0 to 49 show the colour, 50 to 99 the white.
TEST(BrevRender, StepsSpanTheirShareOfThePlayback) {
    const QImage image = rendered(kSunriseBytes);
    ASSERT_EQ(image.size(), QSize(1000, 100));
    // 200 ms of 300: columns 0 to 665, then 666 to 999.
    const auto first = swatches(0xFFFF8000, 0xFFFFFFFF);
    const auto second = swatches(0xFF0040FF, 0xFFFFA500);
    EXPECT_EQ(at(image, 0), first);
    EXPECT_EQ(at(image, 665), first);
    EXPECT_EQ(at(image, 666), second);
    EXPECT_EQ(at(image, 999), second);
    EXPECT_EQ(image.pixel(0, 49) | 0xFF000000u, 0xFFFF8000);
    EXPECT_EQ(image.pixel(0, 50) | 0xFF000000u, 0xFFFFFFFF);
}

// Both spellings of an option are used, with a separate value and with "=". With 3 columns the
// boundary is 3 x 200 / 300 = 2, so column 2 belongs to the second step. With 5 rows the odd one
// goes to the colour half.
TEST(BrevRender, SizeOptions) {
    const QImage image = rendered(kSunriseBytes, {"--width", "3", "--height=5"});
    ASSERT_EQ(image.size(), QSize(3, 5));
    EXPECT_EQ(image.pixel(0, 2) | 0xFF000000u, 0xFFFF8000);  // the upper three rows: colour
    EXPECT_EQ(image.pixel(2, 3) | 0xFF000000u, 0xFFFFA500);
}

TEST(BrevRender, AHoldTakesTheRightHalf) {
    // The hold is the second step, with red 200 (C8). The 100 ms before it share the left 500
    // columns, and the third step does not appear, as playback does not get past a hold.
    const QImage image = rendered("#1,a,1,#\n" + stepLine("100") + "\n" + stepLine("0", "200") +
                                  "\n" + stepLine("300", "100"));
    EXPECT_EQ(at(image, 499).first, 0xFF010203);
    EXPECT_EQ(at(image, 500).first, 0xFFC80203);
    EXPECT_EQ(at(image, 999).first, 0xFFC80203);
}

TEST(BrevRender, AHoldAtTheFirstStepFillsThePicture) {
    // With nothing before the hold there is no left half to fill, so the held step has the whole
    // width.
    const QImage image = rendered("#1,a,1,#\n" + stepLine("0", "200") + "\n" + stepLine("300"));
    EXPECT_EQ(at(image, 0).first, 0xFFC80203);
    EXPECT_EQ(at(image, 999).first, 0xFFC80203);
}

TEST(BrevRender, StepsNotShownKeepWhatTheSwatchesShow) {
    // A blank duration copies nothing for 1000 ms; an empty red fails for the previous
    // step's 1000 ms; then 2000 ms of a copied step.
    const QImage image = rendered("#1,a,1,#\n" + stepLine(" ") + "\n" + stepLine("100", "") + "\n" +
                                  stepLine("2000", "9"));
    // Both swatches are white until a step has been copied. The first two steps copy nothing and
    // take 1000 ms each, so they fill 2000 of 4000 ms: columns 0 to 499.
    const auto white = swatches(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(at(image, 0), white);
    EXPECT_EQ(at(image, 499), white);
    // 9, 2, 3 and 3000 K.
    EXPECT_EQ(at(image, 500), swatches(0xFF090203, model::whiteSwatch(3000)));
}

// The PNG bytes are decoded from the captured output. The byte array only points into result.out,
// which outlives the decoding. With just the width given, the height keeps its default of 100.
TEST(BrevRender, DashWritesThePictureToStandardOutput) {
    FileFolder folder;
    const BrevResult result =
        runBrev({"render", folder.write("f.brev", kSunriseBytes), "-o", "-", "--width", "3"});
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    const QImage image = QImage::fromData(
        QByteArray::fromRawData(result.out.data(), static_cast<qsizetype>(result.out.size())),
        "PNG");
    ASSERT_EQ(image.size(), QSize(3, 100));
    EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, 0xFFFF8000);
}

// A header without steps is a file that can be read but not drawn, hence kProblems, and no empty
// picture is left.
TEST(BrevRender, NoStepsWritesNoPicture) {
    FileFolder folder;
    const std::string png = folder.path("out.png");
    const BrevResult result = runBrev({"render", folder.write("f.brev", "#1,a,1,#"), "-o", png});
    EXPECT_EQ(result.status, brev::kProblems);
    EXPECT_NE(result.err.find("no steps"), std::string::npos);
    EXPECT_FALSE(FileFolder::exists(png));
}

// ---- usage ---------------------------------------------------------------------------------

TEST(BrevUsage, ErrorsGiveExitTwoAndSayWhatIsWrong) {
    // The input file exists and is valid, so in the cases that use it the fault lies in the
    // arguments.
    FileFolder folder;
    const std::string file = folder.write("f.brev", kSunriseBytes);
    const std::string png = folder.path("x.png");
    // Besides missing and surplus operands, the list tries values at the edges: a width of 0 or
    // 8193 is refused, and so is a height of 1, which could not hold both the colour and the white
    // half. "10x" shows that a number with something after it is not cut to its digits.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frob"},
        {"--frob"},
        {"info"},
        {"info", file, file},
        {"info", "--bogus", file},
        {"check"},
        {"json"},
        {"json", file, "-o", png},
        {"render", file},
        {"render", file, "-o"},
        {"render", file, "-o", png, "--width", "0"},
        {"render", file, "-o", png, "--width", "8193"},
        {"render", file, "-o", png, "--height", "1"},
        {"render", file, "-o", png, "--height", "10x"},
        {"write", file},
        {"write", "-o", png},
        {"write", folder.path("missing.json"), "-o", png},
    };
    for (const auto& args : cases) {
        // The arguments joined into one line, so that a failure tells which call it was.
        std::string joined;
        for (const auto& arg : args) {
            joined += arg + " ";
        }
        SCOPED_TRACE(joined);
        const BrevResult result = runBrev(args);
        EXPECT_EQ(result.status, brev::kUsage);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
    // Checked once after the loop, since the cases that name a picture share this path.
    EXPECT_FALSE(FileFolder::exists(png));
}

TEST(BrevUsage, HelpAndVersion) {
    // Help is a success: it goes to standard output with kOk and needs none of the operands the
    // command otherwise asks for.
    for (const char* command : {"info", "check", "render", "json", "write"}) {
        SCOPED_TRACE(command);
        const BrevResult result = runBrev({command, "--help"});
        EXPECT_EQ(result.status, brev::kOk);
        EXPECT_EQ(result.out.rfind(std::string("Usage: brev ") + command, 0), 0u);
        EXPECT_EQ(result.err, "");
    }
    const BrevResult help = runBrev({"--help"});
    EXPECT_EQ(help.status, brev::kOk);
    EXPECT_NE(help.out.find("render FILE -o OUT.png"), std::string::npos);
    const BrevResult version = runBrev({"--version"});
    EXPECT_EQ(version.status, brev::kOk);
    // BREV_TEST_VERSION has to be a string literal, as it is joined with its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "brev " BREV_TEST_VERSION "\n");
}

// ---- long files ------------------------------------------------------------------------------

// Rows are read in slices: odd lines on and around the slice edges read as in one piece.
TEST(BrevLongFile, SlicesReadAsTheWholeFile) {
    // The line feed goes before each line, so the text ends without one and the last step has to
    // be read from an unfinished line.
    std::string bytes = "#1,Long,2,#";
    for (int i = 0; i < 20000; ++i) {
        bytes += "\n";
        // Seven does not divide a power of two or of ten, so the kinds of line move against slice
        // edges of such sizes and different kinds land on them. The list has steps with changing
        // values, blank and foreign lines, steps with a zero or blank duration and often no red,
        // and steps with short transition words and a mix that begins with a letter.
        switch (i % 7) {
            case 0:
                bytes += stepLine(std::to_string(10 + i % 50), std::to_string(i % 300));
                break;
            case 1:
                bytes += i % 2 ? "" : "not a step";
                break;
            case 2:
                bytes += stepLine(i % 3 ? "0" : " ", i % 5 ? "" : "7");
                break;
            default:
                bytes += "$,5," + std::to_string(i % 256) + ",SM,1,EDGE,2,x,0,E,0,E," +
                         std::to_string(i % 70) + ",a" + std::to_string(i % 999) + ",0$";
                break;
        }
    }
    FileFolder folder;
    const BrevResult json = runBrev({"json", folder.write("long.brev", bytes)});
    std::string error;
    const auto doc = brev::readEffectJson(json.out, error);
    ASSERT_TRUE(doc) << error;
    // The reference is the model's parser given all lines at once, while brev read the file and
    // passed the rows on as JSON.
    const model::ParsedEffect whole = model::ParseEffectLines(model::splitLines(bytes));
    ASSERT_EQ(doc->rows.size(), whole.rows.size());
    for (size_t r = 0; r < whole.rows.size(); ++r) {
        // The hidden column is left out, as the JSON does not print it.
        for (int c = 0; c < model::kVisibleColumns; ++c) {
            ASSERT_EQ(doc->rows[r].cells[c], whole.rows[r].cells[c]) << "row " << r;
        }
    }
}

// Read line by line, a long file of odd lines gives, byte for byte, the findings and the
// JSON that reading it whole gave: the digests are those of the output of brev as it was
// when it read files whole.
TEST(BrevLongFile, ManyBadLinesGiveWhatTheWholeReadingGave) {
#ifdef _WIN32
    GTEST_SKIP() << "the digests are of the reading in UTF-8; Windows reads such a file in its "
                    "ANSI code page, which shows its non-ASCII name otherwise";
#endif
    const std::string text = manyBadLines(200000);
    // SHA-256 in hexadecimal. The byte array points at the string without copying it, which holds
    // here because the hash is taken before the function returns.
    const auto digest = [](const std::string& bytes) {
        return QCryptographicHash::hash(
                   QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
                   QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    };
    const BrevResult check = runBrev({"check", "-"}, text);
    EXPECT_EQ(check.status, brev::kProblems);
    // Each finding is one line, so this counts findings. Checked before the digest, it gives a
    // number to go by when the digest no longer matches.
    EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), 424337);
    EXPECT_EQ(digest(check.out),
              "79fd3127ce140885b25bebbd279750da6aacbe333192ac5619caea094aa92eb3");
    // Without the findings on transition words that the row copy takes for a kind (the
    // whole reading did not report those), the findings are those of the whole reading.
    std::string wholeFindings;
    std::istringstream lines(check.out);
    for (std::string line; std::getline(lines, line);) {
        // Drops the findings on words taken for one of the two kinds. Of the 424337 findings 11611
        // go, which leaves the 412726 counted below.
        if (line.find("is neither SMOOTH nor EDGE: the editor takes it for") == std::string::npos) {
            wholeFindings += line + "\n";
        }
    }
    EXPECT_EQ(std::count(wholeFindings.begin(), wholeFindings.end(), '\n'), 412726);
    EXPECT_EQ(digest(wholeFindings),
              "19a579bee9491976fd9d4204600abe89e1ca23d6a600ef5da860bd52b1deb3b3");
    const BrevResult json = runBrev({"json", "-"}, text);
    EXPECT_EQ(digest(json.out), "9070bdd2768f31324023fa200502dd7bd8f53504a3b25fe030f8fbe4fd1f7247");
    EXPECT_EQ(runBrev({"info", "-"}, text).out,
              "header: yes\nname: Badlines\nslot: 1\nrepeat: 2\nsteps: 198680\n"
              "playback: holds at step 1\n");

    // Runs of plain steps, of which the walk sees only the last, between steps that leave
    // the value fields otherwise.
    const BrevResult runs = runBrev({"check", "-"}, plainRunsAndOddSteps(200000));
    EXPECT_EQ(std::count(runs.out.begin(), runs.out.end(), '\n'), 162115);
    EXPECT_EQ(digest(runs.out), "f0499d8ec08f1b2871628a345a1a9dd41243afbe52f2f16295d1eba6ba981cbe");

    // Runs of steps copied whole that have findings of their own (values beyond a bound,
    // wrong totals, other transition words), of which the walk too sees only the last.
    const BrevResult random = runBrev({"check", "-"}, randomValuesAndOddSteps(200000));
    EXPECT_EQ(random.status, brev::kProblems);
    EXPECT_EQ(std::count(random.out.begin(), random.out.end(), '\n'), 816193);
    EXPECT_EQ(digest(random.out),
              "a544f08c6cc6fd23b6e67ff3925d79f298b887bec6d34b5260ad1231f8a964eb");
}

// A step line of plain numbers between two like it, which copy whole into the value
// fields, is not walked: its findings are made from its fields alone. They are those
// the first and the last of the three give, which playback walks, at values on and
// around every bound.
TEST(BrevCheck, AStepBetweenLikeStepsHasTheFindingsOfAWalkedOne) {
    // The values sit on both sides of the bounds: 255 and 256, 65 and 66, 26 and 27, mix 100 and
    // 101. Others have leading zeros, or too many digits for a 32-bit number. The two lines with
    // 99999 differ in their total alone: 99999+27 = 100026 is right, 100027 is one too many.
    static const char* const kLines[] = {
        "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$",
        "$,200,256,SMOOTH,399,EDGE,1000,SMOOTH,0,SMOOTH,0,SMOOTH,66,101,1$",
        "$,1,254,EDGE,0255,EDGE,00256,EDGE,0,EDGE,0,EDGE,26,99,0$",
        "$,99999,0,EDGE,0,EDGE,0,EDGE,0,EDGE,0,EDGE,27,0,100026$",
        "$,99999,0,EDGE,0,EDGE,0,EDGE,0,EDGE,0,EDGE,27,0,100027$",
        "$,5,1,SMOOTH,2,SMOOTH,3,SMOOTH,x,SMOOTH,y,SMOOTH,0,50,3$",
        "$,5,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,999999999,100,3$",
        "$,5,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,027,10,048$",
        "$,5,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,0065,10,86$",
        "$,123456789,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,abc$",
        "$,7,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,$",
        "$,7,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,000000000000000000000000043$",
        "$,10,300,EDGE,300,EDGE,300,EDGE,0,EDGE,0,EDGE,1,150,99999999999999999999$",
        "$,60000,12,SMOOTH,34,EDGE,56,SMOOTH,0,EDGE,0,EDGE,41,7,60150$",
    };
    for (const char* line : kLines) {
        SCOPED_TRACE(line);
        const std::string text = std::string("#1,a,2,#\r\n") + line + "\r\n" + line + "\r\n" + line;
        const BrevResult result = runBrev({"check", "-"}, text);
        // Collects the messages by their "-:N" beginning, where "-" is the name findings carry for
        // standard input. What is stored starts after the line number, so the texts of different
        // lines can be compared.
        std::map<std::string, std::string> byLine;
        std::istringstream lines(result.out);
        for (std::string finding; std::getline(lines, finding);) {
            const size_t colon = finding.find(": ");
            // Fatal, because cutting at npos would throw instead of failing the case.
            ASSERT_NE(colon, std::string::npos);
            byLine[finding.substr(0, colon)] += finding.substr(colon) + "\n";
        }
        // A line without findings has no entry, and the map then gives an empty text; two lines
        // without findings count as equal.
        EXPECT_EQ(byLine["-:3"], byLine["-:2"]);
        EXPECT_EQ(byLine["-:3"], byLine["-:4"]);
        // With the three lines alike and the header in order, the middle line decides the status
        // of the whole run.
        EXPECT_EQ(result.status, byLine["-:3"].empty() ? brev::kOk : brev::kProblems);
    }
}

// On one processor brev reads and checks without threads, batch after batch: the same
// files give the same output there, byte for byte, from standard input and from a file
// (whose findings go out as they come), for check, json and info.
TEST(BrevLongFile, OneProcessorGivesWhatEveryProcessorGives) {
#ifndef __linux__
    GTEST_SKIP() << "the processors a process may use are set here through Linux's affinity";
#else
    cpu_set_t every;
    CPU_ZERO(&every);
    // Keeps the processors the process may use now, to put them back after each run. Without this
    // mask the test could not undo its changes, so a failure ends it.
    ASSERT_EQ(sched_getaffinity(0, sizeof every, &every), 0);
    int first = 0;
    // The first processor allowed need not be number 0, for example when the test itself runs
    // under a limited mask; asking for one outside the mask could fail.
    while (!CPU_ISSET(first, &every)) {
        ++first;
    }
    // Runs the work with one processor allowed and puts the full mask back before it returns. On
    // Linux the 0 means the calling thread, and threads started by it inherit its mask, so brev
    // run inside sees a single processor.
    const auto onOne = [&](const auto& work) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        const auto result = work();
        EXPECT_EQ(sched_setaffinity(0, sizeof every, &every), 0);
        return result;
    };
    const FileFolder folder;
    // One text has a single step, so there is little to share out among threads. The last has a
    // NUL far down: its length of 9 is given because a NUL would otherwise end the literal, and
    // the reading has to stop at the same line either way.
    const struct {
        const char* name;
        std::string text;
    } kFiles[] = {
        {"bad lines", manyBadLines(30000)},
        {"plain runs", plainRunsAndOddSteps(30000)},
        {"random values", randomValuesAndOddSteps(30000)},
        {"one line", "#1,a,2,#\r\n$,1,2,EDGE,3,EDGE,4,EDGE,0,EDGE,0,EDGE,27,5,42$"},
        {"NUL late", randomValuesAndOddSteps(30000) + std::string("\n$,1\0,2$\n", 9)},
    };
    for (const auto& file : kFiles) {
        SCOPED_TRACE(file.name);
        const std::string path = folder.write("effect.brev", file.text);
        for (const char* command : {"check", "json", "info"}) {
            SCOPED_TRACE(command);
            // Standard input is passed in both rounds, but only "-" reads it. With the path the
            // findings can go out while the file is still being read.
            for (const std::string& operand : {std::string("-"), path}) {
                // This result hides the processor mask of the same name within the loop; onOne
                // captured the mask by reference and still restores that one.
                const BrevResult every = runBrev({command, operand}, file.text);
                const BrevResult one = onOne([&] {
                    return runBrev({command, operand}, file.text);
                });
                EXPECT_EQ(one.status, every.status);
                EXPECT_EQ(one.err, every.err);
                // The sizes are printed rather than the texts, which run to thousands of lines.
                EXPECT_TRUE(one.out == every.out) << "outputs of " << one.out.size() << " and "
                                                  << every.out.size() << " bytes differ";
            }
        }
    }
#endif
}

// brev info passes over runs of steps copied whole without copying each: the playback
// time it tells is that of the walk over every row, with and without holds.
TEST(BrevLongFile, InfoTellsThePlaybackOfEveryRowWalked) {
    // Removes the steps whose duration is written as 0, so that playback can run on to the end and
    // a total is told. With them in place the walk ends at a hold, which tests the other form of
    // the line.
    const auto withoutHolds = [](const std::string& text) {
        std::string noHolds;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("$,0,", 0) != 0) {
                noHolds += line + "\n";
            }
        }
        return noHolds;
    };
    FileFolder folder;
    for (const std::string& text :
         {withoutHolds(plainRunsAndOddSteps(100000)), plainRunsAndOddSteps(100000),
          withoutHolds(randomValuesAndOddSteps(100000)), randomValuesAndOddSteps(100000)}) {
        const std::string path = folder.write("runs.brev", text);
        // One stream takes both output and errors, and the standard input is empty, as the file is
        // opened by its path.
        std::ostringstream none;
        std::istringstream in;
        const auto file = brev::readEffectFile(path, brev::Streams{in, none, none}, "info");
        ASSERT_TRUE(file);
        // Sums up the playback from the whole effect in memory, as the value that info has to
        // match.
        const brev::PlaybackSummary walked = brev::summarisePlayback(*file);
        const std::string expected =
            walked.heldAt ? "playback: holds at step " + std::to_string(*walked.heldAt + 1) + "\n"
                          : "playback: " + std::to_string(walked.totalMs) + " ms\n";
        const BrevResult info = runBrev({"info", path});
        // The line feed in front makes the match start at the beginning of a line, and the one at
        // the end of expected closes it, so a longer number cannot pass.
        EXPECT_NE(info.out.find("\n" + expected), std::string::npos) << info.out << expected;
    }
}

// Read piece by piece, a text gives the very lines that reading it whole gives, wherever
// the pieces end: marks, line ends of every kind, a NUL, and decoding faults included.
TEST(BrevLongFile, PiecesSplitAsTheWholeText) {
    using namespace std::string_literals;
    // Gathers the lines in the order the stream hands them on.
    struct Collect : toolkit::LineSink {
        model::LineList lines;
        void line(std::string_view text) override { lines.push_back(text); }
    };
    // The s suffix keeps the NULs inside a literal, which would otherwise end at the first one.
    // Some literals are split in two because a hex escape takes in each hex digit that follows, so
    // an "a" right after \xFE would become part of it. The marks FF FE and FE FF begin texts in
    // UTF-16, low and high byte first.
    std::vector<std::string> texts = {
        "",
        "a",
        "\n",
        "a\n",
        "\n\n\n\n",
        "ab\r\ncd",
        "ab\r\ncd\r\n",
        "\r\r\r\n\r",
        "a\rb\rc\nd\re\n\nf",
        "x\r\n\r\n\r\ny\r",
        "ab\ncd\n\0ef\ngh\n"s,
        "\0\n\n"s,
        "ab\r\0cd"s,
        "#1,a,1,#\r\n$,1$\r\n$,2$\r\n$,3$\r\n$,4$",
        "\xEF\xBB\xBF#1,Caf\xC3\xA9,1,#\n$,\xE2\x98\x80$",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "a",
        "\xEF\xBB",
        "bad\xFF\xC3\n\xE2\x98\n\xED\xA0\x80\xF0\x9F\x8C\x85\xF0\x9F\x8C\r\nend\xC3",
        "ok \xC3\xA9\xE2\x98\x80 then \x80\x80 bad",
        "\xFF\xFE#\0"
        "1\0,\0\r\0\n\0$\0\0\0x\0\x3D\xD8\n\0\x3D\xD8\x05\xDE\n"s,
        "\xFE\xFF\0a\0\r\0\n\xD8\x3D\xDE\x05\0\rz"s,
        "\xFF\xFE"
        "a\0b",
        "\xFF\xFE"
        "a",
        "\xFE\xFF"
        "\0\n"
        "a",
    };
    // Random bytes from the few that matter to the reading.
    const std::string alphabet = "a,$#\r\n\0\xC3\xA9\xE2\x98\x80\xFF\xFE\xEF\xBB\xBF\xD8\xDE "s;
    uint32_t state = 7;
    for (int t = 0; t < 300; ++t) {
        std::string text;
        // The length, 1 to 60, comes from the generator's state too, so the 300 texts are the same
        // on each run.
        const int length = 1 + static_cast<int>(state % 60);
        for (int k = 0; k < length; ++k) {
            state = state * 1664525u + 1013904223u;
            text += alphabet[(state >> 8) % alphabet.size()];
        }
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        std::string decoded;
        // The view may point into decoded as well as into the text itself, so both have to live as
        // long as whole is used.
        const std::string_view whole = toolkit::decodedView(
            QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())), decoded);
        const model::LineList expected = model::splitLineList(whole);
        const size_t nul = whole.find('\0');
        // Goes from single bytes to pieces longer than the text. The bound of size + 1 makes the
        // loop run once for the empty text, where nothing is fed and finish alone has to give the
        // right answer.
        for (size_t piece = 1; piece <= text.size() + 1; ++piece) {
            // The limit of 1 MiB is far above these texts, so it plays no part here.
            toolkit::LineStream stream(1 << 20);
            Collect lines;
            for (size_t at = 0; at < text.size(); at += piece) {
                const std::string part = text.substr(at, piece);
                stream.feed(part.data(), part.size(), lines);
            }
            // Hands on what is still held back, such as a last line without a line end or an
            // unfinished UTF-8 sequence; without it the last line would be missing.
            stream.finish(lines);
            ASSERT_EQ(lines.lines, expected) << "pieces of " << piece;
            // The stream's own count has to agree with what it handed on.
            ASSERT_EQ(stream.lines(), expected.size());
            ASSERT_EQ(stream.nulLine().has_value(), nul != std::string_view::npos);
            if (stream.nulLine()) {
                // Works out the line of the NUL, counted from 0. Split up to the NUL, the text
                // "ab" NUL gives one line, the NUL's own, so one is taken off and the answer is 0.
                // When the NUL stands right after a line end, as in "ab", "cd", NUL, the two lines
                // before it already are the answer and nothing is taken off.
                ASSERT_EQ(
                    *stream.nulLine(),
                    model::splitLineList(whole.substr(0, nul + 1)).size() -
                        (whole.substr(0, nul).find_last_of("\r\n") == nul - 1 || nul == 0 ? 0 : 1));
            }
        }
    }
}

// A line past the limit stops the reading, wherever it stands and whatever its bytes.
TEST(BrevLongFile, ALineLongerThanTheLimitIsRefused) {
    // Counts the lines handed on; their text does not matter here.
    struct Count : toolkit::LineSink {
        size_t lines = 0;
        void line(std::string_view) override { ++lines; }
    };
    using namespace std::string_literals;
    // Tried with a limit of 100 bytes. PastANul shows that the limit holds for lines after a NUL
    // as well, which would not be handed on. Utf16 has a second line of 300 bytes, which are 150
    // units, so it lies beyond the limit counted either way.
    const struct {
        const char* name;
        std::string text;
        size_t line;  // the one told of, from 1
    } cases[] = {
        {"Ascii", "ab\n" + std::string(101, 'x') + "\n", 2},
        {"AtTheEnd", "ab\r\ncd\r\n" + std::string(101, 'x'), 3},
        {"PastANul", "ab\0\n"s + std::string(101, '\0'), 2},
        {"Nuls", std::string(300, '\0'), 1},
        {"NotUtf8", "\n\n" + std::string(250, '\xFF'), 3},
        {"Utf16", "\xFF\xFEx\0\n\0"s + std::string(300, 'y'), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte at a time, seven, and the whole text at once: the refusal must name the same
        // line whether the limit is passed slowly or within one piece.
        for (const size_t piece : {size_t{1}, size_t{7}, c.text.size()}) {
            toolkit::LineStream stream(100);
            Count lines;
            // The refusal may come from any feed or only from finish, so both stand inside the try
            // block; reaching the end of it is the failure.
            try {
                for (size_t at = 0; at < c.text.size(); at += piece) {
                    const std::string part = c.text.substr(at, piece);
                    stream.feed(part.data(), part.size(), lines);
                }
                stream.finish(lines);
                ADD_FAILURE() << "no refusal with pieces of " << piece;
            } catch (const model::AppError& e) {
                EXPECT_EQ(std::string(e.what()),
                          "line " + std::to_string(c.line) + " is longer than 100 bytes");
            }
        }
    }
    // At the limit itself the line is read.
    toolkit::LineStream stream(100);
    // Both forms of a line of exactly 100 bytes are counted: the first closed by a line feed,
    // which does not count towards the limit, the second ended by finish.
    Count lines;
    const std::string text = std::string(100, 'x') + "\n" + std::string(100, 'y');
    stream.feed(text.data(), text.size(), lines);
    stream.finish(lines);
    EXPECT_EQ(lines.lines, 2u);
}

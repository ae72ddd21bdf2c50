// The command-line companion, run in this process on small files: each
// subcommand, its exit statuses and its usage errors.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QString>

#include "brev/json_text.h"
#include "brev_test_support.h"
#include "fixture_files.h"
#include "model/swatch.h"

namespace {

std::string stepLine(const std::string& duration, const std::string& red = "1") {
    return "$," + duration + "," + red + ",SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,0$";
}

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
    const char* name;
    std::string file;
    std::string expected;
};

void PrintTo(const InfoCase& c, std::ostream* out) {
    *out << c.name;
}

class BrevInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(BrevInfo, PrintsWhatTheEditorShowsAfterLoading) {
    FileFolder folder;
    const BrevResult result = runBrev({"info", folder.write("f.brev", GetParam().file)});
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    EXPECT_EQ(result.out, GetParam().expected);
    EXPECT_EQ(result.err, "");
}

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
    EXPECT_NE(result.out.find("name: " + std::string(40000, 'n') + "\n"), std::string::npos);
    const BrevResult check = runBrev({"check", file});
    EXPECT_EQ(check.err.find("f.brev:1:"), std::string::npos) << check.err;
}

// ---- check ---------------------------------------------------------------------------------

struct CheckCase {
    const char* name;
    std::string file;
    // Each finding as "LINE: start of the message", in order.
    std::vector<std::string> findings;
};

void PrintTo(const CheckCase& c, std::ostream* out) {
    *out << c.name;
}

class BrevCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(BrevCheck, ReportsWhatTheReaderDoesSilently) {
    FileFolder folder;
    const std::string path = folder.write("f.brev", GetParam().file);
    const BrevResult result = runBrev({"check", path});
    std::vector<std::string> lines;
    std::istringstream err(result.err);
    for (std::string line; std::getline(err, line);) {
        lines.push_back(line);
    }
    const auto& expected = GetParam().findings;
    ASSERT_EQ(lines.size(), expected.size()) << result.err;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind(path + ":" + expected[i], 0), 0u)
            << lines[i] << "\n  expected: " << expected[i];
    }
    EXPECT_EQ(result.status, expected.empty() ? brev::kOk : brev::kProblems);
    EXPECT_EQ(result.out, "");
}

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
        CheckCase{"WrongTotal",
                  "#1,a,1,#\n$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,447$",
                  {"2: total \"447\" differs from the computed 446 (the reader ignores it; saving "
                   "writes 446)"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrevCheckFiles, ChecksEveryFileAndSaysWhichCannotBeRead) {
    FileFolder folder;
    const std::string good = folder.write("good.brev", kSunriseBytes);
    const std::string odd = folder.write("odd.brev", "#1,a,1#\n" + stepLine("10"));
    const std::string missing = folder.path("missing.brev");

    EXPECT_EQ(runBrev({"check", good, good}).status, brev::kOk);
    const BrevResult found = runBrev({"check", good, odd});
    EXPECT_EQ(found.status, brev::kProblems);
    EXPECT_EQ(found.err.rfind(odd + ":1: ", 0), 0u) << found.err;

    const BrevResult unreadable = runBrev({"check", missing, odd});
    EXPECT_EQ(unreadable.status, brev::kUsage);
    EXPECT_NE(unreadable.err.find("Cannot open file"), std::string::npos) << unreadable.err;
    EXPECT_NE(unreadable.err.find(odd + ":1: "), std::string::npos) << unreadable.err;
}

// ---- json ----------------------------------------------------------------------------------

TEST(BrevJson, WorkedExample) {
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

TEST(BrevJson, NoHeaderAndNoRows) {
    FileFolder folder;
    const BrevResult result = runBrev({"json", folder.write("f.brev", "")});
    EXPECT_EQ(result.out,
              "{\"header\": false, \"name\": \"\", \"slot\": \"0\", \"repeat\": \"0\", "
              "\"rows\": []}\n");
}

TEST(BrevJson, ReadsStandardInputAndRefusesAMissingFile) {
    EXPECT_EQ(runBrev({"json", "-"}, kSunriseBytes)
                  .out.rfind("{\"header\": true, \"name\": \"Sunrise\"", 0),
              0u);
    FileFolder folder;
    const BrevResult missing = runBrev({"json", folder.path("none.brev")});
    EXPECT_EQ(missing.status, brev::kUsage);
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

TEST(BrevWrite, WorkedExampleGivesItsExactBytes) {
    FileFolder folder;
    const std::string out = folder.path("out.brev");
    const BrevResult result = runBrev({"write", "-", "-o", out}, kSunriseJson);
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    EXPECT_EQ(FileFolder::read(out), kSunriseBytes);
    EXPECT_EQ(kSunriseBytes.size(), 137u);

    const std::string source = folder.write("in.json", kSunriseJson);
    EXPECT_EQ(runBrev({"write", source, "--output=" + out}).status, brev::kOk);
    EXPECT_EQ(FileFolder::read(out), kSunriseBytes);
}

// The bytes are compared with the editor's own Save in the window tests.
TEST(BrevWrite, JsonOfEveryFixtureIsWritten) {
    FileFolder folder;
    for (const FixtureFile& file : fixtureFiles()) {
        SCOPED_TRACE(file.name);
        const BrevResult json = runBrev({"json", folder.write("in.brev", file.bytes)});
        const std::string out = folder.path(std::string(file.name) + ".brev");
        const BrevResult write = runBrev({"write", "-", "-o", out}, json.out);
        // Only an effect without rows is refused, and then nothing is written.
        const bool rows = json.out.find("\"rows\": []") == std::string::npos;
        EXPECT_EQ(write.status, rows ? brev::kOk : brev::kProblems) << write.err;
        EXPECT_EQ(FileFolder::exists(out), rows);
    }
}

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

struct MalformedCase {
    const char* name;
    std::string json;
    std::string message;  // a part of what brev says
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class BrevWriteMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(BrevWriteMalformed, RefusesWithExitTwoAndWritesNothing) {
    FileFolder folder;
    const std::string out = folder.write("out.brev", "old");
    const BrevResult result = runBrev({"write", "-", "-o", out}, GetParam().json);
    EXPECT_EQ(result.status, brev::kUsage);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(FileFolder::read(out), "old");
}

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
        MalformedCase{"SlotNumberNotString", document("[[\"1\"]]", "2"),
                      "slot must be a string, found a number"},
        MalformedCase{"HugeNumber", document("[[\"1\"]]", "1" + std::string(100000, '0') + "e999"),
                      "slot must be a string"},
        MalformedCase{"CellNotString", document("[[\"1\", 2]]"),
                      "row 1, cell 2 must be a string, found a number"},
        MalformedCase{"CellNull", document("[[\"1\"], [null]]"), "row 2, cell 1 must be a string"},
        MalformedCase{"RowNotArray", document("[\"1\"]"), "row 1 must be an array"},
        MalformedCase{"RowsNotArray", document("{}"), "rows must be an array"},
        MalformedCase{"MoreThanElevenCells",
                      document("[[\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]]"),
                      "row 1 has more than 11 cells"},
        MalformedCase{"DeepNesting", document(std::string(100000, '[') + std::string(100000, ']')),
                      "row 1, cell 1 must be a string, found an array"},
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
                      "line 2, column 13: header must be true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BrevWrite, NoRowsWritesNothingWithExitOne) {
    FileFolder folder;
    const std::string out = folder.write("out.brev", "old");
    const BrevResult result = runBrev({"write", "-", "-o", out}, document("[]"));
    EXPECT_EQ(result.status, brev::kProblems);
    EXPECT_NE(result.err.find("no rows; nothing written"), std::string::npos);
    EXPECT_EQ(FileFolder::read(out), "old");
}

TEST(BrevWrite, AnUnwritableFileIsReportedAndNothingIsLeft) {
    FileFolder folder;
    const std::string out = folder.path("no/such/folder/out.brev");
    const BrevResult result = runBrev({"write", "-", "-o", out}, kSunriseJson);
    EXPECT_EQ(result.status, brev::kProblems);
    EXPECT_NE(result.err.find("Cannot create file"), std::string::npos) << result.err;
    EXPECT_FALSE(FileFolder::exists(out));
}

// ---- render --------------------------------------------------------------------------------

namespace {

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
    return {image.pixel(x, 0) | 0xFF000000u, image.pixel(x, image.height() - 1) | 0xFF000000u};
}

std::pair<QRgb, QRgb> swatches(QRgb colour, QRgb white) {
    return {colour, white};
}

}  // namespace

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

TEST(BrevRender, SizeOptions) {
    const QImage image = rendered(kSunriseBytes, {"--width", "3", "--height=5"});
    ASSERT_EQ(image.size(), QSize(3, 5));
    EXPECT_EQ(image.pixel(0, 2) | 0xFF000000u, 0xFFFF8000);  // the upper three rows: colour
    EXPECT_EQ(image.pixel(2, 3) | 0xFF000000u, 0xFFFFA500);
}

TEST(BrevRender, AHoldTakesTheRightHalf) {
    const QImage image = rendered("#1,a,1,#\n" + stepLine("100") + "\n" + stepLine("0", "200") +
                                  "\n" + stepLine("300", "100"));
    EXPECT_EQ(at(image, 499).first, 0xFF010203);
    EXPECT_EQ(at(image, 500).first, 0xFFC80203);
    EXPECT_EQ(at(image, 999).first, 0xFFC80203);
}

TEST(BrevRender, AHoldAtTheFirstStepFillsThePicture) {
    const QImage image = rendered("#1,a,1,#\n" + stepLine("0", "200") + "\n" + stepLine("300"));
    EXPECT_EQ(at(image, 0).first, 0xFFC80203);
    EXPECT_EQ(at(image, 999).first, 0xFFC80203);
}

TEST(BrevRender, StepsNotShownKeepWhatTheSwatchesShow) {
    // A blank duration copies nothing for 1000 ms; an empty red fails for the previous
    // step's 1000 ms; then 2000 ms of a copied step.
    const QImage image = rendered("#1,a,1,#\n" + stepLine(" ") + "\n" + stepLine("100", "") + "\n" +
                                  stepLine("2000", "9"));
    const auto white = swatches(0xFFFFFFFF, 0xFFFFFFFF);
    EXPECT_EQ(at(image, 0), white);
    EXPECT_EQ(at(image, 499), white);
    // 9, 2, 3 and 3000 K.
    EXPECT_EQ(at(image, 500), swatches(0xFF090203, model::whiteSwatch(3000)));
}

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
    FileFolder folder;
    const std::string file = folder.write("f.brev", kSunriseBytes);
    const std::string png = folder.path("x.png");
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
    EXPECT_FALSE(FileFolder::exists(png));
}

TEST(BrevUsage, HelpAndVersion) {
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
    EXPECT_EQ(version.out, "brev " BREV_TEST_VERSION "\n");
}

// ---- long files ------------------------------------------------------------------------------

// Rows are read in slices: odd lines on and around the slice edges read as in one piece.
TEST(BrevLongFile, SlicesReadAsTheWholeFile) {
    std::string bytes = "#1,Long,2,#";
    for (int i = 0; i < 20000; ++i) {
        bytes += "\n";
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
    const model::ParsedEffect whole = model::ParseEffectLines(model::splitLines(bytes));
    ASSERT_EQ(doc->rows.size(), whole.rows.size());
    for (size_t r = 0; r < whole.rows.size(); ++r) {
        for (int c = 0; c < model::kVisibleColumns; ++c) {
            ASSERT_EQ(doc->rows[r].cells[c], whole.rows[r].cells[c]) << "row " << r;
        }
    }
}

// A long text is split in two halves side by side: wherever the cut falls, the lines are
// those of the one split, line ends of every kind and a NUL included.
TEST(BrevLongFile, TheHalvesSplitAsTheWholeText) {
    const std::string texts[] = {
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
        std::string("ab\ncd\n\0ef\ngh\n", 14),
        std::string("\0\n\n", 3),
        "#1,a,1,#\r\n$,1$\r\n$,2$\r\n$,3$\r\n$,4$",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        const model::LineList whole = model::splitLineList(text);
        for (const size_t halvesFrom : {size_t{0}, size_t{1}, text.size(), text.size() + 1}) {
            EXPECT_EQ(brev::splitFileLines(text, halvesFrom), whole) << "from " << halvesFrom;
        }
    }
}

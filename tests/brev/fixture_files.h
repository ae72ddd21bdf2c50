/*
 * Supplies effect texts as raw bytes, each under a short name, for tests that feed the same input
 * to more than one reader. The plain form is a header between # marks followed by step rows
 * between $ marks, and the entries depart from it in fields, numbers, transition words, line ends
 * or encoding. fixtureFiles builds the list and takes its first entry from kSunriseBytes, which
 * can also be used alone. The expected results are not kept here, so a changed byte changes the
 * input of every test that takes the list.
 */
#pragma once

#include <string>
#include <vector>

// Small effect files that show the reader's and the value fields' odd corners; the
// companion's tests and the window tests that compare it with the editor share them.
struct FixtureFile {
    // A label for telling the cases apart; it is not the name inside the header, as CommaInName
    // shows with its header name Sun,rise.
    const char* name;
    // A std::string carries its own length, so a text may hold NUL bytes or be empty. Passing it
    // on through c_str() alone would cut the UTF-16 entry after its third byte.
    std::string bytes;
};

// Split at its commas, a row here has fifteen pieces, counting the opening $ as the first and the
// number with the closing $ as the last. Lines are parted by CR LF and the last one has no line
// end.
inline const std::string kSunriseBytes =
    "#2,Sunrise,3,#\r\n"
    "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$\r\n"
    "$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$";

// Builds a new list on each call, so a caller may change its copy without touching another test's
// input.
inline std::vector<FixtureFile> fixtureFiles() {
    using namespace std::string_literals;
    // Literals with a NUL inside need the s suffix, because a plain literal would end at the first
    // NUL when it becomes a std::string. In the UTF-16 text, \0002 is a NUL followed by the digit
    // 2, since an octal escape takes at most three digits. Where a shorter \0 comes before a
    // digit, the literal is broken in two for the same reason: \0 followed directly by 1 would be
    // read as one character. Keep both forms when editing these bytes.
    return {
        {"Sunrise", kSunriseBytes},
        {"NameWithBlanksAndSigns",
         "#2,Sun rise-1,3,#\n$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,"
         "EDGE,40,5,61$"},
        {"CommaInName", "#2,Sun,rise,3,#\n$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,61$"},
        {"NoCommaBeforeClosingMark",
         "#2,Sunrise,3#\n$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,"
         "40,5,61$"},
        {"HeaderNumbersClamped",
         "#9,Big,70000,#\n$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,"
         "40,5,61$"},
        {"HeaderNumbersInHexAndHuge",
         "#x5,Hex,99999999999,#\n$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,"
         "EDGE,0,EDGE,40,5,61$"},
        {"HeaderWordsKeepThePreviousValues",
         "#abc,Words,rise,#\n$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,"
         "EDGE,0,EDGE,40,5,61$"},
        {"LoneHashHeader", "#\n$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,61$"},
        {"FirstLineIsAStep",
         "$,10,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,61$\r\n"
         "$,20,4,EDGE,5,SMOOTH,6,EDGE,0,SMOOTH,0,SMOOTH,50,7,92$"},
        {"BlankFirstLine", "  \r\n$,20,4,EDGE,5,SMOOTH,6,EDGE,0,SMOOTH,0,SMOOTH,50,7,92$"},
        {"EmptyFile", ""},
        {"HeaderOnly", "#1,Only,2,#"},
        {"EmptyRowsAndOddLines",
         "#1,Odd,2,#\n$,,,,,,,,0,,0,,0,,0$\n$,$\n\nnot a step\n"
         "$,30,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,71$ \n"
         "$,40,9,SMOOTH,8,SMOOTH,7,SMOOTH,0,SMOOTH,0,SMOOTH,60,50,174$\n\n"},
        {"SignsPointsBoundsAndLowerCase",
         "#1,Bounds,2,#\n$,100,-5,smooth,2.5,EDGE,300,SMOOTH,0,SMOOTH,0,SMOOTH,66,150,1$\n"
         "$,100,1234,EDGE,x12,EDGE,0x1FF,EDGE,0,EDGE,0,EDGE,26,050,1$\n"
         "$,123456,7,EDGE,8,EDGE,9,EDGE,0,EDGE,0,EDGE,30,abc,1$"},
        {"LevelsWithoutDigits",
         "#1,Fails,2,#\n"
         "$,800,255,SMOOTH,200,SMOOTH,40,SMOOTH,0,SMOOTH,0,SMOOTH,27,20,1342$\n"
         "$,200,,EDGE,10,EDGE,120,EDGE,0,EDGE,0,EDGE,65,100,495$\n"
         "$,300,,EDGE,10,EDGE,120,EDGE,0,EDGE,0,EDGE,45,100,575$\n"
         "$,0,,EDGE,11,EDGE,120,EDGE,0,EDGE,0,EDGE,45,100,276$\n"
         "$,400,5,EDGE,abc,EDGE,6,EDGE,0,EDGE,0,EDGE,50,10,471$\n"
         "$,500,7,EDGE,8,EDGE,9,EDGE,0,EDGE,0,EDGE,55,10,589$"},
        {"FirstRowFails",
         "#1,F,2,#\n$,300,,EDGE,1,EDGE,2,EDGE,0,EDGE,0,EDGE,30,0,333$\n"
         "$,400,5,EDGE,6,EDGE,7,EDGE,0,EDGE,0,EDGE,40,0,458$"},
        {"DurationsEmptyZeroAndWords",
         "#1,Hold,2,#\n$,200,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,241$\n"
         "$, ,4,SMOOTH,5,SMOOTH,6,SMOOTH,0,SMOOTH,0,SMOOTH,40,5,60$\n"
         "$,abc,7,SMOOTH,8,SMOOTH,9,SMOOTH,0,SMOOTH,0,SMOOTH,50,5,79$\n"
         "$,x0,10,SMOOTH,11,SMOOTH,12,SMOOTH,0,SMOOTH,0,SMOOTH,60,5,98$\n"
         "$,300,13,SMOOTH,14,SMOOTH,15,SMOOTH,0,SMOOTH,0,SMOOTH,65,5,412$"},
        // Letters hide the number from the reader's bound but not from the field's filter.
        {"ShareDigitsAboveTheTop",
         "#1,Share,2,#\n$,100,1,SMOOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,a999,136$"},
        {"FieldsPastTheFifteenth",
         "#1,Many,2,#\n$,100,1,SM,OOTH,2,SMOOTH,3,SMOOTH,0,SMOOTH,0,SMOOTH,30,5,1,2,3$"},
        {"Utf8MarkAndNonAscii",
         "\xEF\xBB\xBF#1,Caf\xC3\xA9 \xE2\x98\x80,2,#\r\n"
         "$,50,1\xC3\xA9,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,101$"},
        {"Utf16LittleEndian",
         "\xFF\xFE#\0"
         "1\0,\0A\0,\0002\0,\0#\0\r\0\n\0$\0,\0005\0,\0001\0,\0S\0M\0,\0"
         "2\0,\0E\0D\0G\0,\0003\0,\0S\0M\0,\0000\0,\0S\0M\0,\0000\0,\0"
         "S\0M\0,\0004\0000\0,\0005\0,\0000\0$\0"s},
        {"NulEndsTheText",
         "#1,Nul,2,#\n$,50,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,101$\n"
         "$,60,1,SM\0OOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,111$\n$,70,1$"s},
        {"LoneCarriageReturns",
         "#1,Cr,2,#\r$,50,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,40,5,"
         "0$\r\r$,60,4,EDGE,5,EDGE,6,EDGE,0,EDGE,0,EDGE,47,5,127$\r"},
        // Hand-edited transition words: the row copy takes any text holding "SM" for
        // Smooth, else one holding "EDG" for Edge, and Save writes the text back.
        {"TransitionWordsByHand",
         "#1,Typo,2,#\n$,100,1,SMOTH,2,EDGE,3,xEDGx,0,smooth,0,smooth,30,5,141$\n"
         "$,200,4,EDGESM,5,EDG,6,SMOOTH,0,SMOOTH,0,SMOOTH,40,5,260$"},
        // A field too few and one too many, between plain steps.
        {"FieldTooFewAndTooMany",
         "#1,Fields,2,#\n$,100,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,30,5,141$\n"
         "$,100,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,30,5$\n"
         "$,100,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,30,5,141$\n"
         "$,100,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,30,5,141,141$\n"
         "$,100,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,30,5,141$\n"
         "$,100,1,SMOOTH,2,EDGE,3,SMOOTH,0,EDGE,0,EDGE,30,5,141$"},
        {"LongName", "#1," + std::string(40000, 'n') +
                         ",2,#\n$,50,1,SMOOTH,2,EDGE,3,SMOOTH,0,"
                         "EDGE,0,EDGE,40,5,0$"},
    };
}

// How brev takes its arguments on Windows: the command line split as the C
// runtime splits it, and wildcards expanded as Windows programs expand them.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brev/command_line.h"

namespace {

using brev::CommandLineWord;

// The lists words and wildcards run in parallel: the flag at an index says whether the word at
// that index is still a pattern to expand. The test reads both with the same index, so a new case
// needs as many flags as words.
struct SplitCase {
    const char* line;
    std::vector<std::string> words;
    std::vector<bool> wildcards;
};

TEST(CommandLineTest, SplitsAsTheCRuntimeDoes) {
    // In the row with a\\\"b, the first two backslashes make one and the third makes the quote a
    // plain character. In "c\\" the pair makes one backslash and the quote then closes the word,
    // while the backslash in d\e stands before no quote and stays. A doubled quote inside quotes
    // gives one quote, and "" on its own is still a word, an empty one.
    const SplitCase cases[] = {
        {R"(brev.exe check a.brev)", {"brev.exe", "check", "a.brev"}, {false, false, false}},
        {R"("C:\Program Files\Brevanto\brev.exe" info "my effect.brev")",
         {R"(C:\Program Files\Brevanto\brev.exe)", "info", "my effect.brev"},
         {false, false, false}},
        // The program's name keeps its backslashes even before a quote.
        {R"(C:\x\brev.exe\ a)", {R"(C:\x\brev.exe\)", "a"}, {false, false}},
        {"brev  \t check\t\t*.brev  ", {"brev", "check", "*.brev"}, {false, false, true}},
        // Quoted wildcards are names as written; a quote in the middle groups too.
        {R"(brev check "*.brev" a"*"b ?x)",
         {"brev", "check", "*.brev", "a*b", "?x"},
         {false, false, false, false, true}},
        {R"(brev a\\\"b "c\\" d\e)",
         {"brev", R"(a\"b)", R"(c\)", R"(d\e)"},
         {false, false, false, false}},
        {R"(brev "a ""quoted"" word" "")",
         {"brev", R"(a "quoted" word)", ""},
         {false, false, false}},
        {"brev \xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb.brev",
         {"brev", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb.brev"},
         {false, false}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<CommandLineWord> words = brev::splitCommandLine(c.line);
        // A wrong count must stop the test here, because the loop below indexes the expected lists
        // by the words found.
        ASSERT_EQ(words.size(), c.words.size());
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(words[i].text, c.words[i]) << "word " << i;
            EXPECT_EQ(words[i].wildcard, c.wildcards[i]) << "word " << i;
        }
    }
}

TEST(CommandLineTest, MatchesStarAndQuestionMarkIgnoringCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A question mark takes exactly one character, so ?.brev refuses ab.brev, while a star may
    // take none, as in .brev. The pattern *.* matches a name without a dot, and square brackets
    // are plain characters rather than a set.
    const Case cases[] = {
        {"*.brev", "a.brev", true},
        {"*.brev", "A.BREV", true},
        {"*.brev", "a.brev.bak", false},
        {"*.brev", ".brev", true},
        {"?.brev", "ab.brev", false},
        {"??.brev", "ab.brev", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*", "anything", true},
        {"*.*", "no-dot", true},
        {"[ab].brev", "a.brev", false},
        {"[ab].brev", "[ab].brev", true},
        // Case is ignored beyond ASCII too.
        {"\xd1\x84*", "\xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        // Decoding to QString first makes a Cyrillic letter one character instead of two bytes, so
        // that its case can be compared.
        EXPECT_EQ(brev::wildcardMatches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)),
                  c.matches);
    }
}

// Builds the words that splitCommandLine would give, with true marking an unquoted pattern, so
// that expansion is tested apart from splitting.
std::vector<CommandLineWord> words(std::initializer_list<std::pair<const char*, bool>> list) {
    std::vector<CommandLineWord> out;
    for (const auto& [text, wildcard] : list) {
        out.push_back(CommandLineWord{text, wildcard});
    }
    return out;
}

TEST(CommandLineTest, ExpandsWildcardsSortedInTheirFolder) {
    // The keys are the folder parts as the patterns write them, with the backslash or the drive's
    // colon kept. The same text is put before the names found, which is how C:*.brev becomes
    // C:root.brev.
    const std::map<std::string, std::vector<std::string>> folders = {
        {"", {"b.brev", "A.brev", "notes.txt", "a.brev", "c.BREV"}},
        {R"(sub\)", {"z.brev", "y.brev"}},
        {"C:", {"root.brev"}},
    };
    std::vector<std::string> asked;
    const brev::FolderLister list =
        [&](const std::string& folder) -> std::optional<std::vector<std::string>> {
        asked.push_back(folder);
        const auto it = folders.find(folder);
        if (it == folders.end()) {
            // An empty optional means the folder could not be listed, which differs from a folder
            // listed with no names.
            return std::nullopt;
        }
        return it->second;
    };
    std::string error;
    const auto args = brev::expandWildcards(words({{"brev.exe", false},
                                                   {"check", false},
                                                   {"*.brev", true},
                                                   {R"(sub\?.brev)", true},
                                                   {"C:*.brev", true},
                                                   {"--flag*", true},
                                                   {"plain.brev", false},
                                                   {"lit*.brev", false}}),
                                            list, error);
    ASSERT_TRUE(args) << error;
    const std::vector<std::string> want = {
        "brev.exe",      "check",         "A.brev",      "a.brev",  "b.brev",     "c.BREV",
        R"(sub\y.brev)", R"(sub\z.brev)", "C:root.brev", "--flag*", "plain.brev", "lit*.brev"};
    EXPECT_EQ(*args, want);
    // The folders are asked for in the order of the arguments. The words --flag* and lit*.brev ask
    // for none: the first starts like an option though its flag is true, the second is not marked
    // as a pattern.
    EXPECT_EQ(asked, (std::vector<std::string>{"", R"(sub\)", "C:"}));
}

TEST(CommandLineTest, APatternThatMatchesNothingIsAnErrorNamingIt) {
    const brev::FolderLister list =
        [](const std::string& folder) -> std::optional<std::vector<std::string>> {
        if (folder == "gone\\") {
            return std::nullopt;
        }
        return std::vector<std::string>{"a.brev"};
    };
    // Three ways to find nothing: no name fits, the folder cannot be listed, or the question mark
    // lacks a character to take, since a.brev has none between a and the dot.
    for (const char* pattern : {"*.txt", "gone\\*.brev", "a?.brev"}) {
        SCOPED_TRACE(pattern);
        std::string error;
        const auto args = brev::expandWildcards(
            words({{"brev", false}, {"check", false}, {"a.brev", false}, {pattern, true}}), list,
            error);
        // One pattern without a match fails the whole expansion, even though the words before it
        // are good.
        EXPECT_FALSE(args);
        EXPECT_EQ(error, std::string("no file matches '") + pattern + "'");
    }
}

}  // namespace

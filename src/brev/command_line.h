#pragma once

// What brev takes from and gives to the system it runs on: its file names, the
// arguments as Windows hands them over, and the console.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

namespace brev {

// The file a command-line argument names. Arguments are UTF-8 on Windows (taken
// from the UTF-16 command line) and bytes in the locale's encoding elsewhere.
QString fileNameFromArgument(const std::string& argument);

// One argument of a Windows command line, and whether it had a * or ? outside
// quotes (only those are wildcards: a quoted "*.brev" is a name as written).
struct CommandLineWord {
    std::string text;  // UTF-8
    bool wildcard = false;
};

// Splits a command line (UTF-8) into its words as the C runtime does: blanks
// separate words, double quotes group, 2n backslashes before a quote give n and
// the quote groups, 2n+1 give n and a literal quote, "" inside quotes gives a
// quote. The first word, the program, ends at the first blank outside quotes and
// keeps its backslashes.
std::vector<CommandLineWord> splitCommandLine(const std::string& line);

// The names in FOLDER (UTF-8), files only; replaceable for tests.
using FolderLister = std::function<std::optional<std::vector<std::string>>(const std::string&)>;
std::optional<std::vector<std::string>> listFilesOf(const std::string& folder);

// Whether NAME matches PATTERN as Windows matches names: * any run of characters,
// ? exactly one, case ignored.
bool wildcardMatches(const QString& pattern, const QString& name);

// The arguments with every wildcard word (past the program's name) replaced by
// the files it matches in its folder, sorted by name (case ignored), each with the
// folder as written. A word that matches nothing gives no arguments and sets
// ERROR to a message naming it.
std::optional<std::vector<std::string>> expandWildcards(const std::vector<CommandLineWord>& words,
                                                        const FolderLister& list,
                                                        std::string& error);

#ifdef _WIN32
// The program's arguments, after its name, from the UTF-16 command line with its
// wildcards expanded; or nothing, with ERROR set.
std::optional<std::vector<std::string>> windowsArguments(std::string& error);

// Sends what is written to standard output and standard error to the console
// through its wide-character output when they are one; a pipe or a file gets the
// UTF-8 bytes. Undone by the returned object's destruction.
class ConsoleStreams {
public:
    ConsoleStreams();
    ~ConsoleStreams();
    ConsoleStreams(const ConsoleStreams&) = delete;
    ConsoleStreams& operator=(const ConsoleStreams&) = delete;

private:
    struct Impl;
    Impl* m_impl;
};
#endif

}  // namespace brev

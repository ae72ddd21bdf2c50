/*
 * Takes a Windows command line apart into file arguments and routes the standard streams to a
 * console as UTF-16. windowsArguments() passes the words of splitCommandLine() to
 * expandWildcards(), which asks a FolderLister for each pattern's folder and keeps the names that
 * wildcardMatches() accepts. The first word stays the program's name throughout and is dropped
 * only at the end. A ConsoleStreams object puts a ConsoleBuffer under std::cout and std::cerr for
 * as long as it lives, so it has to outlast the output meant for it.
 */
#include "brev/command_line.h"

#include <algorithm>
#include <memory>
#include <streambuf>

#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>

#include <iostream>
#endif

namespace brev {

QString fileNameFromArgument(const std::string& argument) {
#ifdef _WIN32
    return QString::fromStdString(argument);
#else
    return QFile::decodeName(argument.c_str());
#endif
}

std::vector<CommandLineWord> splitCommandLine(const std::string& line) {
    std::vector<CommandLineWord> words;
    size_t i = 0;
    const size_t n = line.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The program's name: quotes group, nothing is escaped.
    {
        CommandLineWord word;
        bool quoted = false;
        while (i < n && (quoted || !blank(line[i]))) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else {
                word.text += line[i];
            }
            ++i;
        }
        // Pushed even when empty, so that word 0 is the program's name for every line;
        // expandWildcards() and windowsArguments() both rely on that place.
        words.push_back(word);
    }
    while (true) {
        while (i < n && blank(line[i])) {
            ++i;
        }
        if (i >= n) {
            break;
        }
        // A word begun by a quote is pushed even if nothing was in it, so "" on the line gives an
        // empty argument instead of vanishing.
        CommandLineWord word;
        bool quoted = false;
        while (i < n && (quoted || !blank(line[i]))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // Only a quote after the run makes backslashes special: three before a quote give
                // one backslash and a literal quote, while the two in C:\a\b stay as they are.
                if (i < n && line[i] == '"') {
                    word.text.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        word.text += '"';
                        ++i;
                    }
                    // An even run leaves the quote to group, below.
                } else {
                    word.text.append(slashes, '\\');
                }
                // The run may have ended at a blank or at the end of the line, so the loop's
                // condition has to be tested again before line[i] is read.
                continue;
            }
            if (line[i] == '"') {
                // The quoting stays on after a doubled quote: "a""b c" is the single word a"b c.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    word.text += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && (line[i] == '*' || line[i] == '?')) {
                word.wildcard = true;
            }
            word.text += line[i];
            ++i;
        }
        words.push_back(word);
    }
    return words;
}

std::optional<std::vector<std::string>> listFilesOf(const std::string& folder) {
    // expandWildcards() passes an empty folder for a word without a folder part; that means the
    // current directory.
    const QDir dir(fileNameFromArgument(folder.empty() ? std::string(".") : folder));
    if (!dir.exists()) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    // Left unsorted because expandWildcards() sorts the matches itself.
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort)) {
        names.push_back(name.toStdString());
    }
    return names;
}

namespace {

// Matches greedily and remembers the last * and where its run began. With *ab against aab, the
// first a matches, b fails on the second a, and the * then takes one character more and the rest
// fits.
bool matchFrom(const QString& pattern, qsizetype p, const QString& name, qsizetype s) {
    // Backtracks only to the last *, so a long name costs pattern x name at most.
    qsizetype starP = -1;
    qsizetype starS = 0;
    while (s < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starS = s;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || pattern[p] == name[s])) {
            ++p;
            ++s;
        } else if (starP >= 0) {
            // The last * swallows one more character and the pattern is tried again from just
            // after it.
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, each standing for
    // nothing: a* matches a.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
        ++p;
    }
    return p == pattern.size();
}

// Where the folder part of a word ends: after its last separator or its drive.
size_t folderEnd(const std::string& word) {
    const size_t slash = word.find_last_of("/\\");
    if (slash != std::string::npos) {
        return slash + 1;
    }
    // Without a separator a drive still counts as the folder: C:*.brev splits into C: and *.brev.
    if (word.size() >= 2 && word[1] == ':' &&
        ((word[0] >= 'A' && word[0] <= 'Z') || (word[0] >= 'a' && word[0] <= 'z'))) {
        return 2;
    }
    return 0;
}

}  // namespace

bool wildcardMatches(const QString& pattern, const QString& name) {
    // "*.*" is every name on Windows, those without a dot too.
    if (pattern == QLatin1String("*.*")) {
        return true;
    }
    // Both sides are folded first, as matchFrom() compares characters exactly.
    return matchFrom(pattern.toCaseFolded(), 0, name.toCaseFolded(), 0);
}

std::optional<std::vector<std::string>> expandWildcards(const std::vector<CommandLineWord>& words,
                                                        const FolderLister& list,
                                                        std::string& error) {
    std::vector<std::string> args;
    for (size_t i = 0; i < words.size(); ++i) {
        const CommandLineWord& word = words[i];
        const size_t end = folderEnd(word.text);
        const std::string folder = word.text.substr(0, end);
        const std::string pattern = word.text.substr(end);
        // Only the last part of a path is a pattern, as in the C runtime's own
        // expansion; an option is never one.
        const bool expand = i > 0 && word.wildcard && word.text[0] != '-' &&
                            pattern.find_first_of("*?") != std::string::npos &&
                            folder.find_first_of("*?") == std::string::npos;
        if (!expand) {
            args.push_back(word.text);
            continue;
        }
        const QString qpattern = QString::fromStdString(pattern);
        std::vector<QString> matches;
        // A folder that can't be listed leaves the matches empty and ends in the same error as one
        // without a match.
        if (const auto names = list(folder)) {
            for (const std::string& name : *names) {
                const QString qname = QString::fromStdString(name);
                if (wildcardMatches(qpattern, qname)) {
                    matches.push_back(qname);
                }
            }
        }
        if (matches.empty()) {
            error = "no file matches '" + word.text + "'";
            return std::nullopt;
        }
        // Names equal but for case are ordered by exact comparison, so the result does not depend
        // on the order in which the folder was listed.
        std::sort(matches.begin(), matches.end(), [](const QString& a, const QString& b) {
            const int folded = a.compare(b, Qt::CaseInsensitive);
            return folded != 0 ? folded < 0 : a < b;
        });
        for (const QString& match : matches) {
            args.push_back(folder + match.toStdString());
        }
    }
    return args;
}

#ifdef _WIN32

std::optional<std::vector<std::string>> windowsArguments(std::string& error) {
    const QString line = QString::fromWCharArray(GetCommandLineW());
    // Splitting the UTF-8 bytes is sound because blanks, quotes and backslashes are ASCII, and no
    // byte of a longer UTF-8 sequence has an ASCII value.
    std::optional<std::vector<std::string>> args =
        expandWildcards(splitCommandLine(line.toStdString()), listFilesOf, error);
    if (args && !args->empty()) {
        args->erase(args->begin());
    }
    return args;
}

namespace {

// Collects UTF-8 bytes and writes whole characters to a console as UTF-16.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console) : m_console(console) {
        setp(m_bytes, m_bytes + sizeof m_bytes);
    }
    // Nothing more can arrive, so an incomplete character is written too instead of being held
    // back.
    ~ConsoleBuffer() override { write(true); }

protected:
    // Called when the buffer is full. write() empties it first, which makes the room that C then
    // takes; an eof argument only flushes.
    int_type overflow(int_type c) override {
        if (!write(false)) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return write(false) ? 0 : -1; }

private:
    // Writes what is buffered; a character cut by the buffer's end waits for its
    // last bytes unless ALL.
    bool write(bool all) {
        // m_pending may still start with the bytes of a character cut by the previous write;
        // appending joins them to their rest.
        m_pending.append(pbase(), static_cast<size_t>(pptr() - pbase()));
        setp(m_bytes, m_bytes + sizeof m_bytes);
        size_t whole = m_pending.size();
        if (!all) {
            // Back over continuation bytes to the last lead byte, if its
            // sequence is not complete.
            size_t lead = whole;
            size_t back = 0;
            while (lead > 0 && back < 4 &&
                   (static_cast<unsigned char>(m_pending[lead - 1]) & 0xC0) == 0x80) {
                --lead;
                ++back;
            }
            if (lead > 0) {
                const auto first = static_cast<unsigned char>(m_pending[lead - 1]);
                // The lead byte tells the sequence's length. If E2 82 ends the buffer, back is 1
                // and length 3, so both bytes wait for the third.
                const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
                if (length > back + 1) {
                    whole = lead - 1;
                }
            }
        }
        if (whole == 0) {
            return true;
        }
        const QString text = QString::fromUtf8(m_pending.data(), static_cast<qsizetype>(whole));
        // Erased before the console is written to, so text that fails to go out is not sent again
        // by the next write.
        m_pending.erase(0, whole);
        const auto* data = reinterpret_cast<const wchar_t*>(text.utf16());
        qsizetype left = text.size();
        while (left > 0) {
            DWORD written = 0;
            // Counted in UTF-16 units. The console may take fewer than asked, so the loop moves on
            // by what was written.
            const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(left, 8192));
            if (!WriteConsoleW(m_console, data, chunk, &written, nullptr) || written == 0) {
                return false;
            }
            data += written;
            left -= written;
        }
        return true;
    }

    HANDLE m_console;
    char m_bytes[4096];
    std::string m_pending;
};

// GetConsoleMode fails for a pipe or a file, which is how a redirected stream is told from a
// console and left with its own buffer.
bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

// A set buffer pointer also records that the stream was redirected; the destructor restores only
// those.
struct ConsoleStreams::Impl {
    std::unique_ptr<ConsoleBuffer> out;
    std::unique_ptr<ConsoleBuffer> err;
    std::streambuf* oldOut = nullptr;
    std::streambuf* oldErr = nullptr;
};

ConsoleStreams::ConsoleStreams() : m_impl(new Impl) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (isConsole(out)) {
        m_impl->out = std::make_unique<ConsoleBuffer>(out);
        m_impl->oldOut = std::cout.rdbuf(m_impl->out.get());
    }
    if (isConsole(err)) {
        m_impl->err = std::make_unique<ConsoleBuffer>(err);
        m_impl->oldErr = std::cerr.rdbuf(m_impl->err.get());
    }
}

// The flush must come while the console buffer is still installed, and the old buffer must be back
// before the Impl is deleted, or the global streams would point at freed memory.
ConsoleStreams::~ConsoleStreams() {
    if (m_impl->out) {
        std::cout.flush();
        std::cout.rdbuf(m_impl->oldOut);
    }
    if (m_impl->err) {
        std::cerr.flush();
        std::cerr.rdbuf(m_impl->oldErr);
    }
    delete m_impl;
}

#endif

}  // namespace brev

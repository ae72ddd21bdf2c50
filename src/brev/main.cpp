// brev: checks, describes, renders and converts effect files from the command line.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "brev/command_line.h"
#endif

#include "brev/brev.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    // Effect files and pictures pass through the standard streams byte for byte: no CR
    // is added before a LF, and a Ctrl-Z ends nothing.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    std::ios::sync_with_stdio(false);
    // A console shows text in its own characters; a pipe or a file gets UTF-8.
    const brev::ConsoleStreams console;
    // The arguments as typed, whatever the ANSI code page, and their wildcards
    // expanded, as a Windows shell leaves that to the program.
    (void)argc;
    (void)argv;
    std::string error;
    const std::optional<std::vector<std::string>> expanded = brev::windowsArguments(error);
    if (!expanded) {
        std::cerr << "brev: " << error << "\n";
        return brev::kUsage;
    }
    const std::vector<std::string>& args = *expanded;
#else
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
#endif
    const int status = brev::run(args, brev::Streams{std::cin, std::cout, std::cerr});
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "brev: cannot write to standard output\n";
        return brev::kProblems;
    }
    return status;
}

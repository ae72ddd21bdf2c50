// brev: checks, describes, renders and converts effect files from the command line.

#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "brev/brev.h"

int main(int argc, char** argv) {
#ifdef _WIN32
    // Effect files and pictures pass through the standard streams byte for byte: no CR
    // is added before a LF, and a Ctrl-Z ends nothing.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = brev::run(args, brev::Streams{std::cin, std::cout, std::cerr});
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "brev: cannot write to standard output\n";
        return brev::kProblems;
    }
    return status;
}

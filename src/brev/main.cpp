// brev: checks, describes, renders and converts effect files from the command line.

#include <iostream>
#include <string>
#include <vector>

#include "brev/brev.h"

int main(int argc, char** argv) {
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

// brev json: the effect as JSON, with the texts as Load leaves them in the
// header fields and the table.

#include <ostream>

#include "brev/brev.h"
#include "brev/json_text.h"

namespace brev {

namespace {

const char kJsonUsage[] =
    "Usage: brev json FILE\n"
    "Prints the effect in FILE (\"-\" for standard input) as JSON on standard output:\n"
    "  {\"header\": true, \"name\": \"...\", \"slot\": \"...\", \"repeat\": \"...\",\n"
    "   \"rows\": [[10 cell texts], ...]}\n"
    "with the texts a freshly started editor shows after loading the file: the header\n"
    "fields' texts and each row's ten visible cells. 'brev write' turns it back into the\n"
    "very file the editor's Save writes.\n";

constexpr size_t kFlushSize = 1 << 20;

}  // namespace

int runJson(const std::vector<std::string>& args, Streams io) {
    int exitCode = kOk;
    const auto parsed = parseArgs(args, {}, io, "json", kJsonUsage, exitCode);
    if (!parsed) {
        return exitCode;
    }
    if (parsed->operands.size() != 1) {
        return usageError(io, "json", "needs exactly one FILE");
    }
    const auto file = readEffectFile(parsed->operands.front(), io, "json");
    if (!file) {
        return kUsage;
    }
    const HeaderFields header = headerFields(*file);

    std::string out;
    out.reserve(kFlushSize + 4096 + header.name.size());
    out += "{\"header\": ";
    out += header.header ? "true" : "false";
    out += ", \"name\": ";
    appendJsonString(out, header.name);
    out += ", \"slot\": ";
    appendJsonString(out, header.slot);
    out += ", \"repeat\": ";
    appendJsonString(out, header.repeat);
    out += ", \"rows\": [";
    // Written out in pieces, so that a long effect never waits whole in memory.
    forEachRow(*file, [&](size_t i, const model::StepRecord& row) {
        out += i == 0 ? "\n  [" : ",\n  [";
        for (int c = 0; c < model::kVisibleColumns; ++c) {
            if (c > 0) {
                out += ", ";
            }
            appendJsonString(out, row.cells[c]);
        }
        out += ']';
        if (out.size() >= kFlushSize) {
            io.out.write(out.data(), static_cast<std::streamsize>(out.size()));
            out.clear();
        }
        return true;
    });
    out += file->rowCount() == 0 ? "]}\n" : "\n]}\n";
    io.out.write(out.data(), static_cast<std::streamsize>(out.size()));
    return kOk;
}

}  // namespace brev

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
    "fields' texts and each row's ten visible cells, all as strings. 'brev write' turns\n"
    "it back into the very file the editor's Save writes. 'man brev' tells the keys and\n"
    "the ten cells; a JSON Schema of the shape is installed as\n"
    "share/brevanto/effect.schema.json.\n";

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
    std::string out;
    out.reserve(kFlushSize + 4096);
    const auto flush = [&] {
        io.out.write(out.data(), static_cast<std::streamsize>(out.size()));
        out.clear();
    };
    // Written out in pieces as the file is read, so that a long effect is never held.
    const auto end = readEffect(
        parsed->operands.front(), io, "json",
        [&](const std::string*, const model::ParsedEffect& head) {
            const HeaderFields header = headerFields(head);
            out += "{\"header\": ";
            out += header.header ? "true" : "false";
            out += ", \"name\": ";
            appendJsonString(out, header.name);
            out += ", \"slot\": ";
            appendJsonString(out, header.slot);
            out += ", \"repeat\": ";
            appendJsonString(out, header.repeat);
            out += ", \"rows\": [";
        },
        [&](const LineBatch& batch) {
            for (size_t k = 0; k < batch.size(); ++k) {
                const model::StepRecord& row = batch.rows[k];
                out += batch.first + k == 1 ? "\n  [" : ",\n  [";
                for (int c = 0; c < model::kVisibleColumns; ++c) {
                    if (c > 0) {
                        out += ", ";
                    }
                    appendJsonString(out, row.cells[c]);
                }
                out += ']';
                if (out.size() >= kFlushSize) {
                    flush();
                }
            }
            return true;
        });
    if (!end) {
        flush();  // what was read before the fault, so that the cut shows
        return kUsage;
    }
    out += end->rowCount() == 0 ? "]}\n" : "\n]}\n";
    flush();
    return kOk;
}

}  // namespace brev

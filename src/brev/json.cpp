// brev json: the effect as JSON, with the texts as Load leaves them in the
// header fields and the table.

#include <cstring>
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

// Whether a JSON string holds the text as it is: printable ASCII but the quote and the
// backslash.
bool isPlainJson(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') {
            return false;
        }
    }
    return true;
}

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
                // The room a row of plain cells takes: each cell, its quotes and its ", ".
                size_t room = 8;
                bool plain = true;
                for (int c = 0; c < model::kVisibleColumns; ++c) {
                    const std::string_view cell = row.cells[c];
                    room += cell.size() + 4;
                    plain = plain && isPlainJson(cell);
                }
                const char* opening = batch.first + k == 1 ? "\n  [" : ",\n  [";
                if (!plain) {
                    out += opening;
                    for (int c = 0; c < model::kVisibleColumns; ++c) {
                        if (c > 0) {
                            out += ", ";
                        }
                        appendJsonString(out, row.cells[c]);
                    }
                    out += ']';
                } else {
                    // The usual row, copied straight into place.
                    const size_t used = out.size();
                    out.resize(used + room);
                    char* at = out.data() + used;
                    const auto put = [&at](std::string_view text) {
                        std::memcpy(at, text.data(), text.size());
                        at += text.size();
                    };
                    put(opening);
                    for (int c = 0; c < model::kVisibleColumns; ++c) {
                        put(c > 0 ? std::string_view(", \"", 3) : std::string_view("\"", 1));
                        put(row.cells[c]);
                        *at++ = '"';
                    }
                    *at++ = ']';
                    out.resize(static_cast<size_t>(at - out.data()));
                }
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

// brev json: the effect as JSON, with the texts as Load leaves them in the
// header fields and the table.

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

#if !defined(__SSE2__)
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
#endif

// Whether a JSON string holds as it is (printable ASCII but the quote and the
// backslash) the first size bytes, at most 15, of a block of 16 that may be read whole.
bool isPlainBlock(const char* block, size_t size) {
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    // A byte below 0x20, or from 0x80 on, is below 0x20 as a signed one.
    const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20));
    const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
    const __m128i backslash = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
    const unsigned bad =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, _mm_or_si128(quote, backslash))));
    return (bad & ((1u << size) - 1)) == 0;
#else
    return isPlainJson(std::string_view(block, size));
#endif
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
                const char* opening = batch.first + k == 1 ? "\n  [" : ",\n  [";
                // The usual row, of short plain cells, is copied straight into place, each
                // cell as the block of 16 bytes it lies in; any other is written piece by
                // piece.
                bool plain = true;
                for (int c = 0; c < model::kVisibleColumns && plain; ++c) {
                    const char* block = row.cells[c].block16();
                    plain = block && isPlainBlock(block, row.cells[c].size());
                }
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
                    // Each cell with its quotes and ", " takes at most 15 + 4 bytes, and
                    // the last block written may reach 16 bytes past its cell.
                    constexpr size_t kRoom = 8 + model::kVisibleColumns * 20 + 16;
                    const size_t used = out.size();
                    if (out.capacity() < used + kRoom) {
                        out.reserve(2 * (used + kRoom));
                    }
                    // Room only: the bytes are written below and the size set to their end.
                    out.resize(used + kRoom);
                    char* at = out.data() + used;
                    const size_t openingSize = opening[0] == ',' ? 5 : 4;
                    std::memcpy(at, opening, openingSize);
                    at += openingSize;
                    for (int c = 0; c < model::kVisibleColumns; ++c) {
                        if (c > 0) {
                            std::memcpy(at, ", \"", 3);
                            at += 3;
                        } else {
                            *at++ = '"';
                        }
                        std::memcpy(at, row.cells[c].block16(), 16);
                        at += row.cells[c].size();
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

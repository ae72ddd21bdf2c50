#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/step_record.h"

// The JSON form of an effect:
//   {"header": true, "name": "...", "slot": "...", "repeat": "...", "rows": [[cells], ...]}
// Standard library only, so that it can be fuzzed on its own.
namespace brev {

// The longest line of an effect file, and the longest JSON string, that brev holds:
// a line, not a file, is what can grow without bound (a FIFO, a device such as
// /dev/zero), and no effect the editor makes comes near it.
constexpr size_t kMaxLineBytes = size_t{16} << 20;

// Appends text as a JSON string: quotes, backslashes and control characters escaped,
// other characters passed through as UTF-8; a byte that is no valid UTF-8 becomes
// U+FFFD.
void appendJsonString(std::string& out, std::string_view text);

struct EffectDocument {
    bool header = false;
    std::string name;
    std::string slot;
    std::string repeat;
    model::StepList rows;  // up to eleven cells each, the missing ones empty
};

// Reads an effect's JSON strictly (RFC 8259, UTF-8, no duplicate or unknown keys, all
// five keys present, at most eleven cells a row). The slot, the repeat count and the
// cells are strings, or whole numbers of 0 or more in plain digits, which stand for
// their digits. On failure gives nothing and sets error to "line L, column C: what is
// wrong"; a string longer than kMaxLineBytes is refused.
std::optional<EffectDocument> readEffectJson(std::string_view text, std::string& error);

// Where the text comes from: fills up to size bytes and gives the count, 0 at the end.
using JsonSource = std::function<size_t(char* data, size_t size)>;
// Takes each row as soon as it is read, with its number from 1.
using RowSink = std::function<void(const model::StepRecord& row, size_t number)>;
// The same, reading the text piece by piece; the rows go to rows, where given, instead
// of the document, so that a long effect is never held as a document.
std::optional<EffectDocument> readEffectJson(const JsonSource& source, std::string& error,
                                             const RowSink& rows);
// Told once the rows begin, before the first is read: the document read so far, and
// whether each of the keys header, name, slot, repeat and rows has been seen.
using RowsStart = std::function<void(const EffectDocument& sofar, const bool (&seen)[5])>;
// The same, telling start when the rows begin, so that a reader that writes the rows as
// they come knows whether the header is known before them.
std::optional<EffectDocument> readEffectJson(const JsonSource& source, std::string& error,
                                             const RowSink& rows, const RowsStart& start);

}  // namespace brev

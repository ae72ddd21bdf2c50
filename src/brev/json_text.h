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
// five keys present, cells strings, at most eleven of them a row). On failure gives
// nothing and sets error to "line L, column C: what is wrong".
std::optional<EffectDocument> readEffectJson(std::string_view text, std::string& error);

}  // namespace brev

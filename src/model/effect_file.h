#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/step_record.h"

namespace model {

// The effect file: a header line "#slot,name,repeat,#", then one step line per
// row, "$," then fourteen comma-separated fields, then "$". No quoting: the
// fields are positional, and the reader keeps only ASCII letters and digits.

// The header texts as the effect's header fields hold them.
struct EffectHeader {
    std::string slot;
    std::string name;
    std::string repeat;
    bool operator==(const EffectHeader& other) const {
        return slot == other.slot && name == other.name && repeat == other.repeat;
    }
};

// The lines of a file for the header and the rows: the header line first,
// then one step line per row in order; no lines at all when there are no rows.
std::vector<std::string> BuildEffectLines(const EffectHeader& header, const StepList& rows);

struct ParsedEffect {
    // One row per line after the first (none when there are no lines), filled
    // where the line is a step line and empty otherwise.
    StepList rows;
    // The header texts when line 0 is a header line.
    std::optional<EffectHeader> header;
    // Line 0 is present, not blank, and not a header line.
    bool invalidHeader = false;
};

ParsedEffect ParseEffectLines(const std::vector<std::string>& lines);
// The same for lines that are views into a text that outlives the call.
ParsedEffect ParseEffectLineViews(const std::vector<std::string_view>& lines);

// The lines of a text: split at CR LF, a lone CR and a lone LF; a line end at
// the very end starts no further line; a NUL ends the text.
std::vector<std::string> splitLines(std::string_view text);
// The same lines as views into the text.
std::vector<std::string_view> splitLineViews(std::string_view text);

// The lines joined with CR LF between them and none after the last.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace model

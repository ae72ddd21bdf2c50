#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/step_record.h"

namespace model {

// The effect file: a header line "#slot,name,repeat,#", then one step line per
// row, "$," then fourteen comma-separated fields, then "$". No quoting: the
// fields are positional, and the reader keeps only ASCII letters and digits.

// A list of text lines kept as their CR LF-joined text and where each line
// starts: a line costs its characters and one offset, so millions of empty
// lines stay small, and the joined text is at hand for writing a file.
class LineList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator(const LineList* list, std::size_t at) : m_list(list), m_at(at) {}
        std::string_view operator*() const { return (*m_list)[m_at]; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        const LineList* m_list;
        std::size_t m_at;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;

    LineList() = default;
    LineList(const std::vector<std::string>& lines);          // NOLINT: any list of lines
    LineList(std::initializer_list<std::string_view> lines);  // NOLINT

    std::size_t size() const { return m_starts.size(); }
    bool empty() const { return m_starts.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t end = i + 1 < m_starts.size() ? m_starts[i + 1] - 2 : m_text.size();
        return std::string_view(m_text).substr(m_starts[i], end - m_starts[i]);
    }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void push_back(std::string_view line);
    // No lines, with the room they took kept.
    void clear() {
        m_text.clear();
        m_starts.clear();
    }
    // The lines of more after these, as if pushed one by one.
    void append(const LineList& more);
    void reserve(std::size_t lines, std::size_t bytes);
    // Removes count lines from first on; the lines after them move up.
    void erase(std::size_t first, std::size_t count);
    // The lines joined with CR LF between them and none after the last.
    std::string_view joined() const { return m_text; }

    friend bool operator==(const LineList& a, const LineList& b) {
        return a.m_starts == b.m_starts && a.m_text == b.m_text;
    }
    friend bool operator!=(const LineList& a, const LineList& b) { return !(a == b); }
    friend bool operator==(const LineList& a, const std::vector<std::string>& b);
    friend bool operator==(const std::vector<std::string>& a, const LineList& b) { return b == a; }

private:
    std::string m_text;
    std::vector<std::size_t> m_starts;
};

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
// The same lines in one buffer, ready to be written: a long effect makes no string per line.
LineList BuildEffectLineList(const EffectHeader& header, const StepList& rows);

struct ParsedEffect {
    // One row per line after the first (none when there are no lines), filled
    // where the line is a step line and empty otherwise.
    StepList rows;
    // The header texts when line 0 is a header line.
    std::optional<EffectHeader> header;
    // Line 0 is present, not blank, and not a header line.
    bool invalidHeader = false;
};

// The fields of one line's text between its markers, as the reader splits them: a field
// of letters and digits only is a view into the text itself; one with dropped bytes (the
// reader keeps only ASCII letters and digits) is made of its kept bytes in a buffer
// reused from line to line, so that scanning allocates nothing once the buffer has grown
// to the longest line. The fields are valid while the text and this scan are.
class LineFields {
public:
    // A line keeps at most this many fields; a step line as Save writes it has fourteen.
    static constexpr std::size_t kMost = 15;

    void scan(std::string_view text);

    std::string_view operator[](std::size_t i) const {
        return i < m_count ? m_fields[i] : std::string_view();
    }
    // The last text scanned held only letters, digits and the commas of the fourteen
    // fields Save writes: its fields are its cells as they stand.
    bool writtenShape() const { return m_writtenShape; }

private:
    std::string m_buffer;
    std::array<std::string_view, kMost> m_fields{};
    std::size_t m_count = 0;
    bool m_writtenShape = false;
};

// Whether the reader takes the line for a step line: not blank, beginning with "$,"
// and ending with "$". Its fields are those of the text between the markers.
bool IsStepLine(std::string_view line);
inline std::string_view StepLineText(std::string_view stepLine) {
    return stepLine.substr(2, stepLine.size() - 3);
}
// Sets every cell of the row from the fields of its step line, as the reader does.
void FillStepRow(const LineFields& fields, StepRecord& row);

ParsedEffect ParseEffectLines(const LineList& lines);
// The rows of lines first..end-1 (first at least 1; an end past the last line
// stops there) as ParseEffectLines gives them: a step line reads alike wherever
// it stands, so a long effect can be read a slice at a time.
StepList ParseEffectRows(const LineList& lines, std::size_t first, std::size_t end);
// The same rows into records kept from an earlier slice: a reader that needs each row
// only briefly makes no record a row.
void ParseEffectRows(const LineList& lines, std::size_t first, std::size_t end,
                     std::vector<StepRecord>& rows);
// The same, noting in shapes (one for each row) which lines are step lines of the shape
// Save writes: only letters, digits and the commas of fourteen fields, so that their
// cells are their fields as they stand.
void ParseEffectRows(const LineList& lines, std::size_t first, std::size_t end,
                     std::vector<StepRecord>& rows, std::vector<unsigned char>* shapes);

// The lines of a text: split at CR LF, a lone CR and a lone LF; a line end at
// the very end starts no further line; a NUL ends the text.
std::vector<std::string> splitLines(std::string_view text);
LineList splitLineList(std::string_view text);

// The lines joined with CR LF between them and none after the last.
std::string joinLines(const std::vector<std::string>& lines);

}  // namespace model

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/step_record.h"
#include "model/swatch.h"

namespace model {

// What the value fields and the two swatches show while rows are copied into
// them, and how long playback shows each row: the editor's row copy, field
// filters, change reactions and playback timer, worked through without a window.

// Length limits of the value fields; the white field has none of its own and
// keeps what a one-line text field holds.
constexpr std::size_t kDurationFieldLimit = 5;
constexpr std::size_t kLevelFieldLimit = 3;
constexpr std::size_t kShareFieldLimit = 3;
constexpr std::size_t kWhiteFieldLimit = 32767;

// What a value field makes of a text the program sets: its digits, then the first
// `limit` of them.
std::string valueFieldText(std::string_view text, std::size_t limit);

// The value fields' texts; the defaults are those of a freshly started editor.
struct ValueFieldTexts {
    std::string duration = "200";
    std::string red = "255";
    std::string green = "255";
    std::string blue = "255";
    std::string white = "6500";
    std::string rgbShare = "0";
    std::string whiteShare = "100";
};

enum class RowCopy {
    Skipped,  // the duration cell is blank: nothing is copied
    Copied,
    Failed,  // a swatch repaint refused a field; the later fields keep their texts
};

// The value fields and swatches of one editor, from its start.
class FieldPreview {
public:
    // Copies a row into the fields as selecting it does: each field takes its cell
    // through its filter, and a field whose text changes repaints its swatch, which
    // reads the fields strictly and stops the copy on a field that is no number.
    RowCopy load(const StepRecord& row);

    const ValueFieldTexts& fields() const { return m_fields; }
    Argb colourFill() const { return m_colour; }
    Argb whiteFill() const { return m_white; }
    // After a failed copy: the column whose cell was being copied, and the error.
    int failedColumn() const { return m_failedColumn; }
    const std::string& error() const { return m_error; }

private:
    bool setLevel(int index, std::string_view cell);
    bool repaintColour();
    void setShare(bool white, std::string_view text);

    ValueFieldTexts m_fields;
    Argb m_colour = argb(255, 255, 255, 255);
    Argb m_white = argb(255, 255, 255, 255);
    std::int32_t m_levels[3] = {255, 255, 255};  // the level fields read, -1 when empty
    std::int32_t m_whiteHundreds = 65;           // what m_white was painted for
    // The white swatch of each whole hundred from 2700 to 6500 K once worked out (0 until
    // then): a walk over a long effect paints one for nearly every row.
    std::array<Argb, 39> m_whiteOfHundreds{};
    int m_failedColumn = -1;
    std::string m_error;
};

// Playback of an effect just loaded into a freshly started editor: Load copies row 0,
// Play starts the timer with row 0's duration, and each tick selects and copies the
// next row and sets the timer to that row's duration. A tick whose copy fails leaves
// the timer at the interval it had; an interval of 0 holds playback on its row.
class PlaybackWalk {
public:
    struct Step {
        RowCopy copy;
        std::int64_t start;     // ms from the start of playback
        std::int32_t interval;  // how long the row is shown; 0 holds it there
        Argb colour;            // the swatches while it is shown
        Argb white;
    };

    // The next row in order, starting with row 0.
    Step play(const StepRecord& row);

    const FieldPreview& preview() const { return m_preview; }
    // The time at which the last row played so far ends.
    std::int64_t elapsed() const { return m_elapsed; }

private:
    FieldPreview m_preview;
    bool m_first = true;
    std::int32_t m_interval = 0;
    std::int64_t m_elapsed = 0;
};

}  // namespace model

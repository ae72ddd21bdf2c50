#pragma once

#include <cstdint>
#include <string_view>

namespace model {

// Playback steps through the rows with a timer: each row stays selected for
// its duration, and the tick after the last row's duration ends the run.

// How long a row plays: its duration cell read leniently, 1000 ms when it is
// no integer. A duration of 0 holds playback on that row.
std::int32_t stepDuration(std::string_view durationCell);

// Whether the tick at the selected row r of n rows ends playback: r is the
// last row or lies beyond the end.
constexpr bool endsPlayback(int r, int n) {
    return r >= n - 1;
}

// Whether the view must scroll for the newly selected row: it is the bottom
// row shown or below it, and then becomes the top row.
constexpr bool scrollsToTop(int selectedRow, int bottomRow) {
    return selectedRow >= bottomRow;
}

}  // namespace model

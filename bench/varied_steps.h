#pragma once

#include <cstdint>
#include <string>

#include "model/step_record.h"

// Steps with varied cells as a user would enter them, from a fixed generator so
// that runs stay comparable. Plain C++: the window-free benchmarks use it too.
enum class WhiteKelvin {
    Any,            // any kelvin from 2700 to 6500; the file drops the remainder
    WholeHundreds,  // what the value fields allow
};

inline model::StepList makeVariedSteps(int count, WhiteKelvin white) {
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    auto kind = [&next]() { return next(2) == 0 ? "SMOOTH" : "EDGE"; };
    model::StepList rows(count);
    for (int i = 0; i < count; ++i) {
        rows[i].cells = {
            std::to_string(20 + next(60000)),
            std::to_string(next(256)),
            kind(),
            std::to_string(next(256)),
            kind(),
            std::to_string(next(256)),
            kind(),
            std::to_string(white == WhiteKelvin::Any ? 2700 + next(3801) : 2700 + next(39) * 100),
            kind(),
            std::to_string(next(101)),
            ""};
    }
    return rows;
}

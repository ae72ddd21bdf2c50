/*
 * Holds the limits and steps for numeric fields and works on plain numbers and texts, keeping no
 * state.
 */
#include "model/value_rules.h"

#include "model/text_rules.h"

namespace model {

std::optional<std::int64_t> steppedValue(Stepped field, bool up, std::int64_t v) {
    struct Rule {
        std::int64_t upMost;     // up steps only while v <= upMost
        std::int64_t downLeast;  // down steps only while v >= downLeast
        std::int64_t step;
    };
    // The margin of 100 exceeds the duration's step of 10, so v + step cannot overflow even at the
    // bound.
    constexpr std::int64_t kUnbounded = INT64_MAX - 100;
    Rule rule{};
    switch (field) {
        case Stepped::Duration:
            rule = {kUnbounded, 10, 10};
            break;
        case Stepped::Level:
            rule = {254, 1, 1};
            break;
        case Stepped::Temperature:
            rule = {6400, 2800, 100};
            break;
        case Stepped::WhiteShare:
            rule = {99, 1, 1};
            break;
    }
    if (up) {
        return v <= rule.upMost ? std::optional<std::int64_t>(v + rule.step) : std::nullopt;
    }
    // The test is on v before the step: a temperature of 2800 gives 2700, while 2750 is refused.
    return v >= rule.downLeast ? std::optional<std::int64_t>(v - rule.step) : std::nullopt;
}

std::optional<std::string> clampedText(std::string_view text, std::int32_t most) {
    // Unreadable text counts as 0 here, so it stays when most is 0 or more.
    if (readIntLenient(text) > most) {
        return std::to_string(most);
    }
    return std::nullopt;
}

std::int64_t complementShare(std::string_view share) {
    return 100 - static_cast<std::int64_t>(readIntLenient(share));
}

}  // namespace model

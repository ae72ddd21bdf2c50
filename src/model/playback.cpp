/*
 * Reads a row's playing time, falling back to nonzero because 0 holds playback.
 */
#include "model/playback.h"

#include "model/text_rules.h"

namespace model {

std::int32_t stepDuration(std::string_view durationCell) {
    constexpr std::int32_t kDefaultDuration = 1000;
    return readIntLenient(durationCell, kDefaultDuration);
}

}  // namespace model

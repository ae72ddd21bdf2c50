#include "model/header_fields.h"

#include <algorithm>

#include "model/text_rules.h"

namespace model {

int32_t spinBoxValue(std::string_view text, int32_t minimum, int32_t maximum, int32_t previous) {
    if (text.empty()) {
        return std::clamp<int32_t>(0, minimum, maximum);
    }
    if (const auto value = tryReadInt(text)) {
        return std::clamp(*value, minimum, maximum);
    }
    // Only digits, yet no 32-bit number: far above any top.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return maximum;
    }
    return previous;
}

namespace {

// Bytes in the UTF-8 sequence that starts with lead, and the UTF-16 units it makes.
void sequenceSize(unsigned char lead, size_t& bytes, size_t& units) {
    units = 1;
    if (lead < 0xC0) {
        bytes = 1;
    } else if (lead < 0xE0) {
        bytes = 2;
    } else if (lead < 0xF0) {
        bytes = 3;
    } else {
        bytes = 4;
        units = 2;
    }
}

}  // namespace

size_t utf16Length(std::string_view utf8) {
    size_t units = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t bytes = 0;
        size_t n = 0;
        sequenceSize(static_cast<unsigned char>(utf8[i]), bytes, n);
        i += std::min(bytes, utf8.size() - i);
        units += n;
    }
    return units;
}

std::string nameFieldText(std::string_view name) {
    if (name.size() <= kLineEditLimit) {
        return std::string(name);  // never more units than bytes
    }
    size_t units = 0;
    size_t i = 0;
    while (i < name.size()) {
        size_t bytes = 0;
        size_t n = 0;
        sequenceSize(static_cast<unsigned char>(name[i]), bytes, n);
        if (units + n > kLineEditLimit) {
            break;
        }
        units += n;
        i += std::min(bytes, name.size() - i);
    }
    return std::string(name.substr(0, i));
}

}  // namespace model

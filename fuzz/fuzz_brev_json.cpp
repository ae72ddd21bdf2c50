// The companion's JSON reader on any bytes: it must refuse or read, never crash, hang
// or grow without bound; what it reads, written out as JSON again, reads back the same.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brev/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto doc = brev::readEffectJson(text, error);
    if (!doc) {
        if (error.empty()) {
            __builtin_trap();  // a refusal always says why
        }
        return 0;
    }
    std::string again = "{\"header\": ";
    again += doc->header ? "true" : "false";
    again += ", \"name\": ";
    brev::appendJsonString(again, doc->name);
    again += ", \"slot\": ";
    brev::appendJsonString(again, doc->slot);
    again += ", \"repeat\": ";
    brev::appendJsonString(again, doc->repeat);
    again += ", \"rows\": [";
    for (size_t r = 0; r < doc->rows.size(); ++r) {
        again += r == 0 ? "[" : ", [";
        for (int c = 0; c < model::kStepColumns; ++c) {
            if (c > 0) {
                again += ", ";
            }
            brev::appendJsonString(again, doc->rows[r].cells[c]);
        }
        again += "]";
    }
    again += "]}";
    const auto reread = brev::readEffectJson(again, error);
    if (!reread || reread->name != doc->name || reread->slot != doc->slot ||
        reread->repeat != doc->repeat || reread->header != doc->header ||
        reread->rows != doc->rows) {
        __builtin_trap();
    }
    return 0;
}

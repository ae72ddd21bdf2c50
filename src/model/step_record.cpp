#include "model/step_record.h"

namespace model {

std::string columnHeader(int column) {
    static const char* const kHeaders[kVisibleColumns] = {
        " Excution\r   TIME",  // the misspelling is intentional
        "    RED",
        "    RED\r   effect",
        "  GREEN",
        "  GREEN\r   effect",
        "    BLUE",
        "    BLUE\r   effect",
        "  WHITE",
        "  WHITE\r   effect",
        "  WHITE\rMix Ratio",
    };
    if (column < 0 || column >= kVisibleColumns) {
        return std::string();
    }
    return kHeaders[column];
}

std::optional<ChannelEffect> readChannelEffect(std::string_view cell) {
    // Smooth is tested first, so a cell holding both markers counts as Smooth.
    if (cell.find("SM") != std::string_view::npos) {
        return ChannelEffect::Smooth;
    }
    if (cell.find("EDG") != std::string_view::npos) {
        return ChannelEffect::Edge;
    }
    return std::nullopt;
}

const char* channelEffectText(ChannelEffect effect) {
    return effect == ChannelEffect::Smooth ? "SMOOTH" : "EDGE";
}

}  // namespace model

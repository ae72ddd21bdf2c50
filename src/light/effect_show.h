#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "light/fixture.h"
#include "light/show_player.h"
#include "model/playback_run.h"
#include "model/step_record.h"

// An effect's rows as a fixture shows them. The editor's light and brev play both
// build their shows here, on the playback walk the window's own playback follows,
// so that the window, the fixture and the command line never disagree.
namespace light {

// The steps the editor's playback plays after loading the effect, up to and with a
// step that holds it.
struct EffectShow {
    std::vector<ShowStep> steps;
    std::vector<std::size_t> rows;                // the row of each step
    std::map<std::size_t, std::string> failures;  // steps whose showing fails, with the error
    std::optional<std::size_t> heldAt;            // the row it holds on
};

// What the fixture shows for the swatch colour and the value fields: the colour
// swatch's red, green and blue, the white field's kelvin (the previous look's while
// it holds no number) and the white share as the fields read it.
Look lookOf(model::Argb colour, const model::ValueFieldTexts& fields, const Look& previous);

// The look of a freshly started editor.
Look startLook();

// Builds a show row by row, in the order of the effect.
class EffectShowBuilder {
public:
    explicit EffectShowBuilder(Layout layout) : m_layout(layout) {}

    // Adds the next row; false once the show holds, after which no row is ever shown.
    bool add(std::size_t row, const model::StepRecord& record);

    const EffectShow& show() const { return m_show; }
    EffectShow take() { return std::move(m_show); }
    // The rows added since the last call, for a show handed on in parts.
    EffectShow takeSoFar() {
        EffectShow part = std::move(m_show);
        m_show = EffectShow{};
        return part;
    }

private:
    Layout m_layout;
    EffectShow m_show;
    model::PlaybackWalk m_walk;
    Look m_look = startLook();
    // The editor starts with every channel's Smooth button selected.
    bool m_smooth[4] = {true, true, true, true};
};

// The show of the rows that `forEachRow(visit)` visits as visit(index, record), each
// until visit returns false.
template <typename ForEachRow>
EffectShow buildEffectShow(ForEachRow&& forEachRow, Layout layout) {
    EffectShowBuilder builder(layout);
    forEachRow(
        [&](std::size_t row, const model::StepRecord& record) { return builder.add(row, record); });
    return builder.take();
}

}  // namespace light

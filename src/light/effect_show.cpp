/*
 * Turns the rows of an effect into show steps. Each row is played on the playback walk, the colour
 * and the fields it leaves become a look, and the look becomes channel values. The look and the
 * smooth flags live on from row to row, so rows must be added in their order, and a row that
 * brings nothing new for a channel keeps what an earlier one set.
 */
#include "light/effect_show.h"

#include "model/text_rules.h"

namespace light {

namespace {

// The column a row's copy stopped at, or past the last when it was copied whole.
int reachedColumn(model::RowCopy copy, const model::FieldPreview& preview) {
    switch (copy) {
        case model::RowCopy::Skipped:
            // Below every column index, so a skipped row changes no smooth flag in add.
            return -1;
        case model::RowCopy::Failed:
            return preview.failedColumn();
        case model::RowCopy::Copied:
            break;
    }
    return model::kStepColumns;
}

}  // namespace

Look startLook() {
    Look look;
    look.red = look.green = look.blue = 255;
    look.kelvin = kColdKelvin;
    look.whiteShare = 100;
    return look;
}

Look lookOf(model::Argb colour, const model::ValueFieldTexts& fields, const Look& previous) {
    Look look = previous;
    // 0xFF8000, for example, gives red 255, green 128 and blue 0.
    look.red = static_cast<int>((colour >> 16) & 0xFF);
    look.green = static_cast<int>((colour >> 8) & 0xFF);
    look.blue = static_cast<int>(colour & 0xFF);
    if (const auto kelvin = model::tryReadInt(fields.white)) {
        look.kelvin = *kelvin;
    }
    look.whiteShare = model::readIntLenient(fields.whiteShare);
    return look;
}

bool EffectShowBuilder::add(std::size_t row, const model::StepRecord& record) {
    const model::PlaybackWalk::Step step = m_walk.play(record);
    const model::FieldPreview& preview = m_walk.preview();
    const int reached = reachedColumn(step.copy, preview);
    constexpr int kEffectColumns[4] = {model::ColRedEffect, model::ColGreenEffect,
                                       model::ColBlueEffect, model::ColWhiteEffect};
    for (int k = 0; k < 4; ++k) {
        if (kEffectColumns[k] < reached) {
            // An effect cell that cannot be read also leaves its flag as it was.
            if (const auto effect = model::readChannelEffect(record.cells[kEffectColumns[k]])) {
                m_smooth[k] = *effect == model::ChannelEffect::Smooth;
            }
        }
    }
    // The fixture shows what the swatches and fields show.
    m_look = lookOf(step.colour, preview.fields(), m_look);

    ShowStep shown;
    shown.intervalMs = step.interval;
    shown.values = channelValues(m_layout, m_look);
    for (int c = 0; c < footprint(m_layout); ++c) {
        shown.smooth[c] = m_smooth[static_cast<int>(channelSource(m_layout, c))];
    }
    m_show.steps.push_back(shown);
    m_show.rows.push_back(row);
    if (step.copy == model::RowCopy::Failed) {
        // The key is the index of the step just pushed, not its row.
        m_show.failures.emplace(m_show.steps.size() - 1, preview.error());
    }
    // The holding step itself is already in the show.
    if (step.interval <= 0) {
        m_show.heldAt = row;
        return false;  // nothing after a hold is ever shown
    }
    return true;
}

}  // namespace light

// The value fields of the step being edited: steppers, key clamps, change
// reactions with the coupled shares, the transition kinds, and the two
// preview swatches they repaint.

#include <QPushButton>

#include "RGB_F.h"
#include "model/swatch.h"
#include "model/text_rules.h"
#include "model/value_rules.h"

using model::Stepped;
using toolkit::ValueField;

namespace {

std::string stdText(const ValueField* field) {
    return field->text().toStdString();
}

// Reads the field's text as it stands now. The steppers and both swatches go through here, while
// the two shares hand their raw text to complementShare instead.
int32_t readStrict(const ValueField* field) {
    return model::readIntStrict(stdText(field));
}

}  // namespace

// Connects the controls to their handlers. Red, green and blue share one change reaction because
// they feed one swatch, but each keeps its own key reaction, as a clamp must act on the field
// being typed in.
void TRGB::bindValueFields() {
    const struct {
        toolkit::Button* button;
        void (TRGB::*handler)();
    } steppers[] = {
        {U1, &TRGB::U1Click}, {D1, &TRGB::D1Click}, {U2, &TRGB::U2Click}, {D2, &TRGB::D2Click},
        {U3, &TRGB::U3Click}, {D3, &TRGB::D3Click}, {U4, &TRGB::U4Click}, {D4, &TRGB::D4Click},
        {U5, &TRGB::U5Click}, {D5, &TRGB::D5Click}, {U6, &TRGB::U6Click}, {D6, &TRGB::D6Click},
    };
    for (const auto& s : steppers) {
        // The handler is copied into the closure: s and the steppers table are gone when this
        // function returns, while the reaction runs at a later click.
        s.button->setClickReaction([this, handler = s.handler] { (this->*handler)(); });
    }

    DurationEdit->setChangeReaction([this] { DurationEditChange(); });
    DurationEdit->setKeyReaction([this] { DurationEditKeyDown(); });
    for (ValueField* level : {RedLabel, GreenLabel, BlueLabel}) {
        level->setChangeReaction([this] { RedLabelChange(); });
    }
    RedLabel->setKeyReaction([this] { RedLabelKeyDown(); });
    GreenLabel->setKeyReaction([this] { GreenLabelKeyUp(); });
    BlueLabel->setKeyReaction([this] { BlueLabelKeyDown(); });
    WhiteLabel->setChangeReaction([this] { WhiteLabelChange(); });
    WhitePercentLabel->setChangeReaction([this] { WhitePercentLabelChange(); });
    WhitePercentLabel->setKeyReaction([this] { WhitePercentLabelKeyDown(); });
    RGBPercentLabel->setChangeReaction([this] { RGBPercentLabelChange(); });
    RGBPercentLabel->setKeyReaction([this] { RGBPercentLabelKeyDown(); });

    for (toolkit::RadioPair* channel : {RedPair, GreenPair, BluePair, WhitePair}) {
        channel->setChangeReaction([this] { DurRD1Change(); });
    }
    // The common pair needs one reaction for each side, since each sets all four channel pairs to
    // a different kind.
    AllPair->setClickReactions([this] { SmoothRDClick(); }, [this] { EdgeRDClick(); });

    PreviewColorRECT->setClickReaction([this] { PreviewColorRECTClick(); });
    PreviewWhiteRECT->setClickReaction([this] { PreviewWhiteRECTClick(); });
}

// ---- Steppers ----

void TRGB::step(ValueField* field, Stepped kind, bool up) {
    // An empty result means there is no step from this value in this direction, and the field
    // keeps its text.
    if (!model::steppedValue(kind, up, readStrict(field))) {
        return;
    }
    // Read again, as the field is what counts once the test has passed.
    const auto next = model::steppedValue(kind, up, readStrict(field));
    field->setValueText(QString::number(*next));
}

// The click handlers from here to D6Click differ only in field, kind and direction. Red, green and
// blue all pass Stepped::Level, so a change to that rule reaches all three.
void TRGB::U1Click() {
    step(DurationEdit, Stepped::Duration, true);
}
void TRGB::D1Click() {
    step(DurationEdit, Stepped::Duration, false);
}
void TRGB::U2Click() {
    step(RedLabel, Stepped::Level, true);
}
void TRGB::D2Click() {
    step(RedLabel, Stepped::Level, false);
}
void TRGB::U3Click() {
    step(GreenLabel, Stepped::Level, true);
}
void TRGB::D3Click() {
    step(GreenLabel, Stepped::Level, false);
}
void TRGB::U4Click() {
    step(BlueLabel, Stepped::Level, true);
}
void TRGB::D4Click() {
    step(BlueLabel, Stepped::Level, false);
}
void TRGB::U5Click() {
    step(WhiteLabel, Stepped::Temperature, true);
}
void TRGB::D5Click() {
    step(WhiteLabel, Stepped::Temperature, false);
}
void TRGB::U6Click() {
    step(WhitePercentLabel, Stepped::WhiteShare, true);
}
void TRGB::D6Click() {
    step(WhitePercentLabel, Stepped::WhiteShare, false);
}

// ---- Key handlers, at every press and release ----

void TRGB::clampAtKey(ValueField* field, int most) {
    // The field is written only when the rule hands back a replacement; otherwise the typed text
    // stays untouched.
    if (const auto clamped = model::clampedText(stdText(field), most)) {
        field->setValueText(QString::fromStdString(*clamped));
    }
}

void TRGB::clampShareAtKey(ValueField* field) {
    clampAtKey(field, model::kMaxShare);
    // Tested after the clamp and on the field itself, so a share left empty by either the user or
    // the clamp ends as "0".
    if (field->text().isEmpty()) {
        field->setValueText(QStringLiteral("0"));
    }
}

void TRGB::DurationEditKeyDown() {
    clampAtKey(DurationEdit, model::kMaxDuration);
}
void TRGB::RedLabelKeyDown() {
    clampAtKey(RedLabel, model::kMaxLevel);
}
void TRGB::GreenLabelKeyUp() {
    clampAtKey(GreenLabel, model::kMaxLevel);
}
void TRGB::BlueLabelKeyDown() {
    clampAtKey(BlueLabel, model::kMaxLevel);
}

void TRGB::WhitePercentLabelKeyDown() {
    // The clamp comes first, so that the partner is worked out from the text this share ends with
    // and not from the raw keystroke.
    clampShareAtKey(WhitePercentLabel);
    // Also when nothing changed: any key in a share refreshes its partner.
    WhitePercentLabel->runChangeReaction();
}

void TRGB::RGBPercentLabelKeyDown() {
    clampShareAtKey(RGBPercentLabel);
    RGBPercentLabel->runChangeReaction();
}

// ---- Change reactions ----

void TRGB::DurationEditChange() {
    // "1" marks the fields as changed since the last load or store. InsertBtnClick, MoveUpBtnClick
    // and MoveDownBtnClick then store them into row SelectedRN before they act. StrGridToLoad sets
    // "0" as its last step, which overrides any mark made while it fills the fields.
    GridEditMode = QStringLiteral("1");
}

void TRGB::RedLabelChange() {
    lightFieldsChanged();
    // Repainting through the swatch's click reaction keeps one path for an edit and a click: both
    // end in PreviewColorRECTClick.
    PreviewColorRECT->runClickReaction();
    GridEditMode = QStringLiteral("1");
}

void TRGB::WhiteLabelChange() {
    lightFieldsChanged();
    PreviewWhiteRECT->runClickReaction();
    GridEditMode = QStringLiteral("1");
}

// The two shares set each other; the exchange settles by itself once the
// complement of the complement is the text a share already holds.
void TRGB::WhitePercentLabelChange() {
    lightFieldsChanged();
    RGBPercentLabel->setValueText(
        QString::number(model::complementShare(stdText(WhitePercentLabel))));
    GridEditMode = QStringLiteral("1");
}

void TRGB::RGBPercentLabelChange() {
    lightFieldsChanged();
    WhitePercentLabel->setValueText(
        QString::number(model::complementShare(stdText(RGBPercentLabel))));
    GridEditMode = QStringLiteral("1");
}

void TRGB::DurRD1Change() {
    GridEditMode = QStringLiteral("1");
}

// Selects the first side of each channel pair, which effectText writes to the table as Smooth. The
// edit mark is set even if all four pairs stood there already, so the next insert or move stores
// the row again.
void TRGB::SmoothRDClick() {
    for (toolkit::RadioPair* channel : {RedPair, BluePair, GreenPair, WhitePair}) {
        channel->selectFirst();
    }
    GridEditMode = QStringLiteral("1");
}

// Counterpart of SmoothRDClick: the second side is the one effectText writes as Edge.
void TRGB::EdgeRDClick() {
    for (toolkit::RadioPair* channel : {RedPair, BluePair, GreenPair, WhitePair}) {
        channel->selectSecond();
    }
    GridEditMode = QStringLiteral("1");
}

// ---- Preview swatches ----

void TRGB::PreviewColorRECTClick() {
    // The colour comes from the fields and not from the table row, so it shows edits that are not
    // stored yet. All three levels are read before the fill is set.
    const int32_t red = readStrict(RedLabel);
    const int32_t green = readStrict(GreenLabel);
    const int32_t blue = readStrict(BlueLabel);
    PreviewColorRECT->setFill(QColor::fromRgba(model::colourSwatch(red, green, blue)));
}

void TRGB::PreviewWhiteRECTClick() {
    PreviewWhiteRECT->setFill(QColor::fromRgba(model::whiteSwatch(readStrict(WhiteLabel))));
}

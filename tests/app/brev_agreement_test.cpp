// The command-line companion agrees with the editor: for each file, what brev says
// is what loading it into a freshly started window shows, what Save then writes and
// what playback shows step by step.

#include <QLineEdit>
#include <QSpinBox>

#include "../brev/brev_test_support.h"
#include "../brev/fixture_files.h"
#include "brev/json_text.h"
#include "model/playback_run.h"
#include "toolkit/guard.h"
#include "window_fixture.h"

// Loads one fixture file into the window and runs brev on the same file, then compares the two as
// texts, bytes and playback steps. SetUp does both halves: the scripted dialog answer is queued
// before Load asks for it, brev's JSON is parsed into doc, and the file's steps are parsed again
// into rows. The tests then set doc against the fields and the table, jsonText written back by
// brev against the editor's save, and a walk over rows against playback on the test clock. A fatal
// failure in SetUp keeps the test body from running, so the bodies can rely on doc.
class BrevAgreement : public WindowTest, public ::testing::WithParamInterface<FixtureFile> {
protected:
    void SetUp() override {
        showWindow();
        file = folder.write("effect.brev", GetParam().bytes);
        prompts.dialogs.push_back(ScriptedPrompts::choose(QString::fromStdString(file)));
        // Load reports a row it cannot show through the error box, as a click would.
        toolkit::runGuarded([this] { w().LoadBtnClick(); });
        const BrevResult json = runBrev({"json", file});
        ASSERT_EQ(json.status, brev::kOk) << json.err;
        jsonText = json.out;
        std::string error;
        auto read = brev::readEffectJson(jsonText, error);
        ASSERT_TRUE(read) << error;
        doc = std::move(*read);
        rows = model::ParseEffectLines(model::splitLines(FileFolder::read(file))).rows;
    }

    static QString q(const std::string& text) { return QString::fromStdString(text); }

    FileFolder folder;
    std::string file;
    std::string jsonText;
    brev::EffectDocument doc;
    model::StepList rows;  // only for the walk; the window's own rows are compared below
};

TEST_P(BrevAgreement, JsonIsWhatLoadLeavesInTheFieldsAndTheTable) {
    EXPECT_EQ(w().NameOfEffectEdit->text(), q(doc.name));
    // Text is compared with text, so brev has to give the number as the spin box shows it, not as
    // the file spells it.
    EXPECT_EQ(w().SlotSpin->text(), q(doc.slot));
    EXPECT_EQ(w().RepeatSpin->text(), q(doc.repeat));
    // Fatal, because the loop below uses doc's row numbers to read the window's cells.
    ASSERT_EQ(static_cast<size_t>(w().StringGrid1->rowCount()), doc.rows.size());
    for (size_t r = 0; r < doc.rows.size(); ++r) {
        for (int c = 0; c < model::kVisibleColumns; ++c) {
            EXPECT_EQ(w().StringGrid1->cell(c, static_cast<int>(r)), q(doc.rows[r].cells[c].str()))
                << "row " << r << ", column " << c;
        }
    }
    // The line break is part of the text looked for, so "steps: 1" is not found in "steps: 12".
    const BrevResult info = runBrev({"info", file});
    EXPECT_NE(info.out.find("name: " + w().NameOfEffectEdit->text().toStdString() + "\n"),
              std::string::npos);
    EXPECT_NE(info.out.find("steps: " + std::to_string(w().StringGrid1->rowCount()) + "\n"),
              std::string::npos);
}

TEST_P(BrevAgreement, JsonWrittenBackIsTheEditorsOwnSave) {
    const std::string editorSave = folder.path("editor.brev");
    const std::string brevSave = folder.path("brev.brev");
    toolkit::runGuarded(
        [&] { w().SaveToCSVFile(w().StringGrid1, QString::fromStdString(editorSave)); });
    // The "-" makes brev take the effect from its input, which is the JSON that SetUp got from it,
    // unchanged.
    const BrevResult write = runBrev({"write", "-", "-o", brevSave}, jsonText);
    if (w().StringGrid1->rowCount() == 0) {
        // The editor's writer writes nothing for an empty table, and brev refuses.
        EXPECT_FALSE(FileFolder::exists(editorSave));
        EXPECT_FALSE(FileFolder::exists(brevSave));
        EXPECT_EQ(write.status, brev::kProblems);
        return;
    }
    EXPECT_EQ(write.status, brev::kOk) << write.err;
    ASSERT_TRUE(FileFolder::exists(editorSave));
    EXPECT_EQ(FileFolder::read(brevSave), FileFolder::read(editorSave));
}

TEST_P(BrevAgreement, PlaybackShowsWhatTheWalkGives) {
    if (rows.size() == 0) {
        return;
    }
    model::PlaybackWalk walk;
    // Playing row 0 here serves twice: its texts are compared with the loaded fields, and its
    // result is step 0 of the loop below.
    const model::PlaybackWalk::Step first = walk.play(rows[0]);
    // After Load the value fields show row 0 as the walk copied it.
    const model::ValueFieldTexts& fields = walk.preview().fields();
    EXPECT_EQ(w().DurationEdit->text(), q(fields.duration));
    EXPECT_EQ(w().RedLabel->text(), q(fields.red));
    EXPECT_EQ(w().GreenLabel->text(), q(fields.green));
    EXPECT_EQ(w().BlueLabel->text(), q(fields.blue));
    EXPECT_EQ(w().WhiteLabel->text(), q(fields.white));
    EXPECT_EQ(w().WhitePercentLabel->text(), q(fields.whiteShare));
    EXPECT_EQ(w().RGBPercentLabel->text(), q(fields.rgbShare));

    QTest::mouseClick(w().PlayImg1, Qt::LeftButton);
    model::PlaybackWalk::Step step = first;
    // Two ways lead out: a step without a positive interval returns, and the last row breaks after
    // its time is up.
    for (size_t k = 0;; ++k) {
        SCOPED_TRACE("step " + std::to_string(k + 1));
        ASSERT_EQ(w().StringGrid1->selectedRow(), static_cast<int>(k));
        EXPECT_EQ(clock.now(), step.start);
        EXPECT_EQ(w().PreviewColorRECT->fill().rgba(), step.colour);
        EXPECT_EQ(w().PreviewWhiteRECT->fill().rgba(), step.white);
        // Such a step does not end: much later the same row is still selected and the timer still
        // enabled, so later rows are never reached.
        if (step.interval <= 0) {
            clock.advance(100000);
            EXPECT_EQ(w().StringGrid1->selectedRow(), static_cast<int>(k));
            EXPECT_TRUE(w().PlayTimer.isEnabled());
            return;
        }
        // Stops one tick short to pin the moment of change: with an interval of 200 the row is
        // still selected at 199 and left at 200.
        clock.advance(step.interval - 1);
        EXPECT_EQ(w().StringGrid1->selectedRow(), static_cast<int>(k));
        clock.advance(1);
        if (k + 1 == rows.size()) {
            break;
        }
        step = walk.play(rows[k + 1]);
    }
    EXPECT_FALSE(w().PlayTimer.isEnabled());
    EXPECT_EQ(clock.now(), walk.elapsed());
}

// The fixture's name becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, BrevAgreement, ::testing::ValuesIn(fixtureFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

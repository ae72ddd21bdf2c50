#pragma once

#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include "RGB_F.h"
#include "model/app_error.h"
#include "test_support.h"

// A main window driven by a hand-moved clock, scripted prompts and a recorder
// of what the "Error" box would show.
class WindowTest : public ::testing::Test {
public:
    using Row = std::array<const char*, model::kStepColumns>;

protected:
    WindowTest() : window(std::make_unique<TRGB>(prompts, clock)) {}

    TRGB& w() { return *window; }

    // Puts the rows into the table as the file reader would: no reaction runs.
    void setRows(const std::vector<Row>& rows) {
        std::vector<model::StepRecord> records;
        for (const Row& row : rows) {
            model::StepRecord record;
            for (int c = 0; c < model::kStepColumns; ++c) {
                record.cells[c] = row[c] ? row[c] : "";
            }
            records.push_back(record);
        }
        w().StringGrid1->replaceRows(std::move(records));
    }

    static QStringList cellsOf(const Row& row) {
        QStringList cells;
        for (const char* text : row) {
            cells << (text ? text : "");
        }
        return cells;
    }

    QStringList rowCells(int row) {
        QStringList cells;
        for (int c = 0; c < model::kStepColumns; ++c) {
            cells << w().StringGrid1->cell(c, row);
        }
        return cells;
    }

    QStringList logLines() {
        QStringList lines;
        for (const std::string_view line : w().TxtMemo->lines()) {
            lines << QString::fromUtf8(line.data(), qsizetype(line.size()));
        }
        return lines;
    }

    void showWindow() {
        w().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w()));
    }

    ManualClock clock;
    ScriptedPrompts prompts;
    ErrorRecorder errors;
    std::unique_ptr<TRGB> window;
};

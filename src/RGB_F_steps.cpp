// The steps: the transfers between a table row and the value fields, the
// table's selection reaction and painter, the row operations and the six
// table commands.

#include <QPainter>

#include "RGB_F.h"
#include "model/step_record.h"
#include "model/text_rules.h"

namespace {

using model::ChannelEffect;
using toolkit::RadioPair;

void selectEffect(RadioPair* pair, const QString& cell) {
    const auto effect = model::readChannelEffect(cell.toStdString());
    if (!effect) {
        return;
    }
    if (*effect == ChannelEffect::Smooth) {
        pair->selectFirst();
    } else {
        pair->selectSecond();
    }
}

QString effectText(const RadioPair* pair) {
    return QString::fromLatin1(model::channelEffectText(
        pair->isFirstSelected() ? ChannelEffect::Smooth : ChannelEffect::Edge));
}

}  // namespace

// ---- Steps ----

void TRGB::StrGridToLoad(int rn) {
    const QString duration = StringGrid1->cell(model::ColDuration, rn);
    if (model::trim(duration.toStdString()).empty()) {
        return;
    }
    DurationEdit->setValueText(duration);
    RedLabel->setValueText(StringGrid1->cell(model::ColRed, rn));
    selectEffect(RedPair, StringGrid1->cell(model::ColRedEffect, rn));
    GreenLabel->setValueText(StringGrid1->cell(model::ColGreen, rn));
    selectEffect(GreenPair, StringGrid1->cell(model::ColGreenEffect, rn));
    BlueLabel->setValueText(StringGrid1->cell(model::ColBlue, rn));
    selectEffect(BluePair, StringGrid1->cell(model::ColBlueEffect, rn));
    WhiteLabel->setValueText(StringGrid1->cell(model::ColWhite, rn));
    selectEffect(WhitePair, StringGrid1->cell(model::ColWhiteEffect, rn));
    WhitePercentLabel->setValueText(StringGrid1->cell(model::ColWhiteMix, rn));
    GridEditMode = QStringLiteral("0");
}

void TRGB::StrGridSave(int rn) {
    StringGrid1->setCell(model::ColDuration, rn, DurationEdit->text());
    StringGrid1->setCell(model::ColRed, rn, RedLabel->text());
    StringGrid1->setCell(model::ColRedEffect, rn, effectText(RedPair));
    StringGrid1->setCell(model::ColGreen, rn, GreenLabel->text());
    StringGrid1->setCell(model::ColGreenEffect, rn, effectText(GreenPair));
    StringGrid1->setCell(model::ColBlue, rn, BlueLabel->text());
    StringGrid1->setCell(model::ColBlueEffect, rn, effectText(BluePair));
    StringGrid1->setCell(model::ColWhite, rn, WhiteLabel->text());
    StringGrid1->setCell(model::ColWhiteEffect, rn, effectText(WhitePair));
    StringGrid1->setCell(model::ColWhiteMix, rn, WhitePercentLabel->text());
    GridEditMode = QStringLiteral("0");
}

void TRGB::StringGrid1SelChanged() {
    const int r = StringGrid1->selectedRow();
    StrGridToLoad(r);
    SelectedRN = r;
    TxtMemo->appendLine(QStringLiteral("%1->%2").arg(SelectedRN).arg(r));
}

void TRGB::StringGrid1DrawColumnCell(const toolkit::GridCellPaint& cell) {
    const QRect enlarged = cell.rect.adjusted(-3, -3, 3, 3);
    const bool selected = cell.row == StringGrid1->selectedRow();
    const QColor fill = QColor::fromRgba(selected ? 0xFFFFFF00 : 0xFFFFFFFF);
    cell.painter->fillRect(enlarged, fill);
    StringGrid1->drawCellText(cell);
}

void TRGB::bindTableCommands() {
    AddBtn->setClickReaction([this] { AddBtnClick(); });
    InsertBtn->setClickReaction([this] { InsertBtnClick(); });
    DelBtn->setClickReaction([this] { DelBtnClick(); });
    SvBtn->setClickReaction([this] { SvBtnClick(); });
    MoveUpBtn->setClickReaction([this] { MoveUpBtnClick(); });
    MoveDownBtn->setClickReaction([this] { MoveDownBtnClick(); });
}

// ---- Row operations ----

void TRGB::StrGridAdd() {
    StringGrid1->setRowCount(StringGrid1->rowCount() + 1);
    const int last = StringGrid1->rowCount() - 1;
    StringGrid1->selectRow(last);
    StringGrid1->setTopRow(last);
    GridEditMode = QStringLiteral("1");
    showStatusMessage(QStringLiteral("Added"));
}

// Leaves a copy of row rn directly below it. A row before the table shifts
// every row down and then fails at the write into that row, as walking the
// rows from the end one cell at a time would.
void TRGB::StrGridInsert(int rn) {
    const int n = StringGrid1->rowCount() + 1;
    if (rn < 0) {
        StringGrid1->insertRow(0, model::StepRecord{});
        StringGrid1->requireRow(rn);
    } else if (rn < n - 1) {
        StringGrid1->insertRow(rn + 1, StringGrid1->rows()[rn]);
    } else {
        // At or past the old end the walk copies only empty rows.
        StringGrid1->setRowCount(n);
    }
    GridEditMode = QStringLiteral("1");
    showStatusMessage(QStringLiteral("Inserted"));
}

void TRGB::StrGridDelete(int rn) {
    const int n = StringGrid1->rowCount();
    if (rn < n) {
        // A row before the table is refused, as the first write would go to it.
        StringGrid1->removeRow(rn);
    } else {
        StringGrid1->setRowCount(n - 1);
    }
    GridEditMode = QStringLiteral("0");
    FileEditMode = QStringLiteral("1");
}

void TRGB::exchangeRows(int rn, int t) {
    // Row rn is written first, then row t: a row outside fails where its first
    // cell would be written, after what was written before it. replaceRow and
    // swapRows both refuse a row rn outside the table before anything else.
    if (t < 0 || t >= StringGrid1->rowCount()) {
        StringGrid1->replaceRow(rn, model::StepRecord{});
        StringGrid1->requireRow(t);
    }
    StringGrid1->swapRows(rn, t);
    GridEditMode = QStringLiteral("0");
    FileEditMode = QStringLiteral("1");
    StringGrid1->selectRow(t);
}

void TRGB::StrGridUp(int rn) {
    exchangeRows(rn, rn - 1);
}

void TRGB::StrGridDown(int rn) {
    exchangeRows(rn, rn + 1);
}

// ---- Table commands ----

bool TRGB::refuseEmptyOrBeyondEnd() {
    const int n = StringGrid1->rowCount();
    // Past the last row nothing is selected: there is no record to work on.
    if (n == 0 || StringGrid1->selectedRow() > n - 1) {
        showStatusMessage(QStringLiteral("No record"));
        return true;
    }
    return false;
}

void TRGB::AddBtnClick() {
    StrGridAdd();
    SvBtn->runClickReaction();
    GridEditMode = QStringLiteral("0");
}

void TRGB::InsertBtnClick() {
    if (refuseEmptyOrBeyondEnd()) {
        return;
    }
    if (GridEditMode == QLatin1String("1")) {
        StrGridSave(SelectedRN);
        showStatusMessage(QStringLiteral("Updated"));
    }
    StrGridInsert(StringGrid1->selectedRow());
    showStatusMessage(QStringLiteral("Inserted"));
}

void TRGB::DelBtnClick() {
    if (refuseEmptyOrBeyondEnd()) {
        return;
    }
    StrGridDelete(StringGrid1->selectedRow());
    showStatusMessage(QStringLiteral("Deleted"));
}

void TRGB::SvBtnClick() {
    if (StringGrid1->rowCount() == 0) {
        showStatusMessage(QStringLiteral("No record"));
        return;
    }
    StrGridSave(StringGrid1->selectedRow());
}

void TRGB::MoveUpBtnClick() {
    const int r = StringGrid1->selectedRow();
    if (StringGrid1->rowCount() == 0) {
        showStatusMessage(QStringLiteral("First record"));
        return;
    }
    if (r == 0) {
        showStatusMessage(QStringLiteral("Top record"));
        return;
    }
    if (GridEditMode == QLatin1String("1")) {
        // Said only once the store went through: a refused row stored nothing.
        StrGridSave(SelectedRN);
        showStatusMessage(QStringLiteral("Updated"));
    }
    if (r >= 1) {
        StrGridUp(r);
    }
    showStatusMessage(QStringLiteral("Moved UP"));
}

void TRGB::MoveDownBtnClick() {
    if (refuseEmptyOrBeyondEnd()) {
        return;
    }
    const int r = StringGrid1->selectedRow();
    if (r == StringGrid1->rowCount() - 1) {
        showStatusMessage(QStringLiteral("Last record"));
        return;
    }
    if (GridEditMode == QLatin1String("1")) {
        // Said only once the store went through: a refused row stored nothing.
        StrGridSave(SelectedRN);
        showStatusMessage(QStringLiteral("Updated"));
    }
    if (r <= StringGrid1->rowCount() - 2) {
        StrGridDown(r);
    }
    showStatusMessage(QStringLiteral("Moved Down"));
}

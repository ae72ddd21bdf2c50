// The effect as a document: the file writer and reader on the window, and
// the commands New, Load, Save, Save as and Exit.

#include <new>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>

#include "RGB_F.h"
#include "model/effect_file.h"
#include "model/header_fields.h"
#include "model/text_rules.h"
#include "toolkit/file_io.h"
#include "toolkit/guard.h"
#include "toolkit/text_file.h"

namespace {

// A header text read from a file, put into a spin box as typing it would.
void setSpinText(QSpinBox* spin, const std::string& text) {
    spin->setValue(model::spinBoxValue(text, spin->minimum(), spin->maximum(), spin->value()));
}

QString trimmed(const QString& text) {
    return QString::fromStdString(model::trim(text.toStdString()));
}

}  // namespace

void TRGB::bindDocumentCommands() {
    NewBtn->setClickReaction([this] { NewBtnClick(); });
    LoadBtn->setClickReaction([this] { LoadBtnClick(); });
    SaveBtn->setClickReaction([this] { SaveBtnClick(); });
    SaveAsbtn->setClickReaction([this] { SaveAsbtnClick(); });
    ExitBtn->setClickReaction([this] { ExitBtnClick(); });
    TxtToGridBtn->setClickReaction([this] { TxtToGridBtnClick(); });
    // The header fields belong to the effect; the file name field only says
    // where it goes.
    const auto headerChanged = [this] { ++m_headerRevision; };
    connect(NameOfEffectEdit, &QLineEdit::textChanged, this, headerChanged);
    connect(SlotSpin, &QSpinBox::valueChanged, this, headerChanged);
    connect(RepeatSpin, &QSpinBox::valueChanged, this, headerChanged);
}

// ---- Unsaved changes ----

// Both counts only grow, so their sum is back at a saved value only when
// neither has moved.
quint64 TRGB::effectRevision() const {
    return StringGrid1->revision() + m_headerRevision;
}

void TRGB::markEffectSaved() {
    m_savedRevision = effectRevision();
    // Saved, or replaced by New or Load: its recovery copy has done its work.
    recoveryEffectSettled();
}

bool TRGB::hasUnsavedChanges() const {
    return GridEditMode == QLatin1String("1") || (m_fieldsBeforePlay && m_draftBeforePlay) ||
           effectRevision() != m_savedRevision;
}

void TRGB::commitFocusedField() {
    auto* field = qobject_cast<toolkit::ValueField*>(focusWidget());
    if (!field) {
        return;
    }
    if (field->hasFocus()) {
        field->clearFocus();
        field->setFocus(Qt::OtherFocusReason);
    } else {
        // The window is not the active one: its field still holds the edit.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(field, &out);
    }
}

// Asks before the effect is ended or replaced. Returns whether the command may
// go on: nothing to save, No, or Yes and the effect is now saved. A Yes whose
// save was refused, cancelled or failed keeps everything as it is.
bool TRGB::settleUnsavedChanges() {
    if (!hasUnsavedChanges()) {
        return true;
    }
    if (m_settlingChanges) {
        // A second close request while the question or its save is open.
        return false;
    }
    struct Settling {
        bool& flag;
        explicit Settling(bool& f) : flag(f) { flag = true; }
        ~Settling() { flag = false; }
    } settling(m_settlingChanges);
    if (PlayTimer.isEnabled()) {
        // Yes must store the draft that playback set aside, as without playback.
        StopImgClick();
    }
    switch (
        m_prompts.askYesNoCancel(QStringLiteral("Information"), QStringLiteral("Save Changed ?"))) {
        case toolkit::Answer::Yes:
            SvBtn->runClickReaction();
            SaveBtn->runClickReaction();
            return !hasUnsavedChanges();
        case toolkit::Answer::No:
            return true;
        case toolkit::Answer::Cancel:
            break;
    }
    return false;
}

void TRGB::closeEvent(QCloseEvent* event) {
    bool mayClose = m_closeSettled;
    if (!mayClose) {
        // A value being typed counts, as it does when a click ends its edit.
        commitFocusedField();
        // The title bar's button and the platform's shortcut ask as Exit does;
        // an error on the way (a failed write) is shown and keeps the window.
        toolkit::runGuarded([&] { mayClose = settleUnsavedChanges(); });
    }
    if (mayClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

// ---- Writer and reader ----

void TRGB::SaveToCSVFile(toolkit::StepGrid* sGrid, const QString& sCsvFile) {
    TxtMemo->clear();
    if (sGrid->rowCount() == 0) {
        return;
    }
    // A spin box's text is its value written out, also before it was first shown.
    const model::EffectHeader header{std::to_string(SlotSpin->value()),
                                     NameOfEffectEdit->text().toStdString(),
                                     std::to_string(RepeatSpin->value())};
    // The log view holds exactly the lines that go into the file.
    TxtMemo->setLines(model::BuildEffectLineList(header, sGrid->rows()));
    toolkit::writeTextLines(sCsvFile, TxtMemo->lines());
    GridEditMode = QStringLiteral("0");
    FileEditMode = QStringLiteral("0");
    markEffectSaved();
    showStatusMessage(QStringLiteral("Saved"));
}

void TRGB::TxtToGridBtnClick() {
    model::ParsedEffect effect =
        m_loadedEffect ? std::move(*m_loadedEffect) : model::ParseEffectLines(LL);
    m_loadedEffect.reset();
    StringGrid1->replaceRows(std::move(effect.rows));
    if (effect.invalidHeader) {
        showStatusMessage(QStringLiteral("Invalid Slot Information or not Brev file"));
    }
    if (effect.header) {
        setSpinText(SlotSpin, effect.header->slot);
        NameOfEffectEdit->setText(QString::fromStdString(effect.header->name));
        setSpinText(RepeatSpin, effect.header->repeat);
    }
}

// ---- Document commands ----

void TRGB::NewBtnClick() {
    if (!settleUnsavedChanges()) {
        return;
    }
    NameOfEffectEdit->setText(QString());
    SlotSpin->setValue(0);
    FileNameEdit->setText(QString());
    DurationEdit->setValueText(QStringLiteral("200"));
    RedLabel->setValueText(QStringLiteral("255"));
    BlueLabel->setValueText(QStringLiteral("255"));
    GreenLabel->setValueText(QStringLiteral("255"));
    WhiteLabel->setValueText(QStringLiteral("6500"));
    RGBPercentLabel->setValueText(QStringLiteral("0"));
    WhitePercentLabel->setValueText(QStringLiteral("100"));
    AllPair->selectFirst();
    StringGrid1->setRowCount(0);
    for (toolkit::RadioPair* channel : {RedPair, GreenPair, BluePair, WhitePair}) {
        channel->selectFirst();
    }
    AllPair->selectFirst();
    NameOfEffectEdit->setFocus();
    GridEditMode = QStringLiteral("0");
    FileEditMode = QStringLiteral("0");
    markEffectSaved();
    showStatusMessage(QStringLiteral("New Record Created"));
}

void TRGB::LoadBtnClick() {
    if (!settleUnsavedChanges()) {
        return;
    }
    if (!m_prompts.runOpenDialog(OpenDialog1)) {
        return;
    }
    loadEffectFile(OpenDialog1.fileName);
}

void TRGB::loadEffectFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        toolkit::raiseError(QStringLiteral("File does not exist."));
    }
    // A save of it that was killed just before its rename may have left its
    // new content beside it, under a hidden name.
    toolkit::removeAbandonedReplacements(path);
    if (const auto interrupted = toolkit::interruptedSaveOf(path)) {
        offerInterruptedSave(path, *interrupted);
    }
    TxtMemo->clear();
    LL = model::LineList();
    // Reading and parsing take the memory a file needs; they are done before
    // the table is touched, so that running out leaves the effect shown as it
    // was and says so plainly.
    try {
        LL = toolkit::readTextLines(path);
        m_loadedEffect = model::ParseEffectLines(LL);
    } catch (const std::bad_alloc&) {
        LL = model::LineList();
        m_loadedEffect.reset();
        toolkit::raiseError(QStringLiteral("Not enough memory to load this file."));
    }
    StringGrid1->setRowCount(0);
    FileNameEdit->setText(QDir::toNativeSeparators(path));
    TxtToGridBtn->runClickReaction();
    FileEditMode = QStringLiteral("0");
    markEffectSaved();
    StringGrid1->selectRow(0);
    StringGrid1->runSelectionReaction();
}

bool TRGB::refuseInvalidNames() {
    if (trimmed(NameOfEffectEdit->text()).isEmpty() || trimmed(FileNameEdit->text()).size() < 3) {
        m_prompts.showMessage(QStringLiteral("Invalid Effect Name or File Name"));
        return true;
    }
    return false;
}

void TRGB::saveToChosenFile() {
    const QString chosen = QDir::toNativeSeparators(SaveDialog1.fileName);
    if (QFileInfo::exists(chosen)) {
        if (m_prompts.confirm(QStringLiteral("Information"),
                              QStringLiteral("File already exists. Overwrite. ?"))) {
            FileNameEdit->setText(chosen);
            SaveToCSVFile(StringGrid1, FileNameEdit->text());
        }
        return;
    }
    FileNameEdit->setText(chosen);
    SaveToCSVFile(StringGrid1, FileNameEdit->text());
}

void TRGB::SaveBtnClick() {
    if (refuseInvalidNames()) {
        return;
    }
    if (StringGrid1->rowCount() == 0) {
        m_prompts.showMessage(QStringLiteral("No Record to save"));
        return;
    }
    if (QFileInfo::exists(FileNameEdit->text())) {
        SaveToCSVFile(StringGrid1, FileNameEdit->text());
        return;
    }
    SaveDialog1.fileName = FileNameEdit->text();
    if (!m_prompts.runSaveDialog(SaveDialog1)) {
        return;
    }
    saveToChosenFile();
}

void TRGB::SaveAsbtnClick() {
    if (refuseInvalidNames()) {
        return;
    }
    // An empty effect is refused here as well: writing it would write nothing
    // while the file name field already named the new file.
    if (StringGrid1->rowCount() == 0) {
        m_prompts.showMessage(QStringLiteral("No Record to save"));
        return;
    }
    if (!m_prompts.runSaveDialog(SaveDialog1)) {
        return;
    }
    saveToChosenFile();
}

void TRGB::ExitBtnClick() {
    if (!settleUnsavedChanges()) {
        return;
    }
    // Answered already: the close event must not ask again.
    m_closeSettled = true;
    close();
    m_closeSettled = false;
}

// The recovery copy on the window: while the effect has unsaved changes, a
// copy of everything a Save would lose is kept (see recovery.h); at start,
// copies of editors that no longer run and saves cut short are offered back.

#include <iterator>
#include <limits>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

#include "RGB_F.h"
#include "model/header_fields.h"
#include "toolkit/file_io.h"
#include "toolkit/guard.h"
#include "toolkit/state_folder.h"

namespace {

// Rows copied in one turn of the event loop: a few milliseconds at most, so a
// long effect never stalls the window while its copy is taken.
constexpr std::size_t kRowsPerTurn = 4000;
constexpr int kLookEveryMs = 250;

void select(toolkit::RadioPair* pair, QChar letter) {
    if (letter == QLatin1Char('E')) {
        pair->selectSecond();
    } else {
        pair->selectFirst();
    }
}

// Drops the rows copied so far; a long copy is freed on the keeper's thread.
void dropRows(recovery::Keeper& keeper, std::optional<std::vector<model::StepRecord>>& rows) {
    if (rows) {
        keeper.dispose(std::move(*rows));
        rows.reset();
    }
}

}  // namespace

recovery::Fields TRGB::shownFields() const {
    recovery::Fields fields;
    for (const toolkit::ValueField* field : {DurationEdit, RedLabel, GreenLabel, BlueLabel,
                                             WhiteLabel, WhitePercentLabel, RGBPercentLabel}) {
        fields.texts << field->text();
    }
    for (const toolkit::RadioPair* pair : {RedPair, GreenPair, BluePair, WhitePair, AllPair}) {
        fields.effects += pair->isFirstSelected() ? QLatin1Char('S') : QLatin1Char('E');
    }
    fields.row = StringGrid1->selectedRow();
    fields.pending = GridEditMode == QLatin1String("1");
    return fields;
}

// Shows the fields as they were, on their row, without storing them into it.
void TRGB::showFields(const recovery::Fields& fields) {
    if (fields.row >= 0 && fields.row < StringGrid1->rowCount()) {
        StringGrid1->selectRow(fields.row);
        StringGrid1->runSelectionReaction();
    }
    toolkit::ValueField* const shown[] = {DurationEdit,   RedLabel,   GreenLabel,
                                          BlueLabel,      WhiteLabel, WhitePercentLabel,
                                          RGBPercentLabel};
    for (int i = 0; i < int(std::size(shown)) && i < fields.texts.size(); ++i) {
        shown[i]->setValueText(fields.texts[i]);
    }
    toolkit::RadioPair* const pairs[] = {RedPair, GreenPair, BluePair, WhitePair, AllPair};
    for (int i = 0; i < 5 && i < fields.effects.size(); ++i) {
        select(pairs[i], fields.effects[i]);
    }
    GridEditMode = fields.pending ? QStringLiteral("1") : QStringLiteral("0");
}

// ---- Keeping the copy ----

void TRGB::keepRecoveryCopies(const QString& folder) {
    m_recovery = std::make_unique<recovery::Keeper>(folder);
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setSingleShot(true);
    connect(m_recoveryTimer, &QTimer::timeout, this, [this] {
        const bool more = recoveryTick();
        m_recoveryTimer->start(more ? 0 : kLookEveryMs);
    });
    m_recoveryTimer->start(kLookEveryMs);
}

void TRGB::keepRecoveryCopies() {
    QString reason;
    const QString folder = toolkit::privateStateFolder(&reason);
    if (folder.isEmpty()) {
        TxtMemo->appendLine(QStringLiteral("No recovery copy is kept. %1").arg(reason));
        return;
    }
    keepRecoveryCopies(folder);
}

// What the copy must match: every text and choice a Save or the value
// fields would lose.
QString TRGB::recoveryStamp() const {
    QString stamp = QString::number(StringGrid1->revision()) + QLatin1Char('|') +
                    NameOfEffectEdit->text() + QLatin1Char('|') +
                    QString::number(SlotSpin->value()) + QLatin1Char('|') +
                    QString::number(RepeatSpin->value()) + QLatin1Char('|') + FileNameEdit->text();
    // While playing, the fields show the steps; the copy keeps what they held.
    const recovery::Fields fields = m_fieldsBeforePlay ? *m_fieldsBeforePlay : shownFields();
    stamp += QLatin1Char('|') + fields.texts.join(QLatin1Char(',')) + QLatin1Char('|') +
             fields.effects + QString::number(fields.row) + (fields.pending ? u'1' : u'0');
    return stamp;
}

bool TRGB::recoveryTick() {
    if (!m_recovery) {
        return false;
    }
    showRecoveryError();
    if (!hasUnsavedChanges()) {
        dropRows(*m_recovery, m_recoveryRows);
        if (m_recoveryKept) {
            m_recovery->discard();
            m_recoveryKept = false;
        }
        m_recoveryStamp.clear();
        return false;
    }
    if (!m_recoveryRows) {
        const QString stamp = recoveryStamp();
        if (m_recoveryKept && stamp == m_recoveryStamp) {
            return false;
        }
        m_recoveryStamp = stamp;
        m_recoveryRows.emplace();
        m_recoveryRows->reserve(StringGrid1->rows().size());
        m_recoveryRevision = StringGrid1->revision();
    }
    if (StringGrid1->revision() != m_recoveryRevision) {
        // The rows changed under the copy: begin again.
        dropRows(*m_recovery, m_recoveryRows);
        return true;
    }
    const model::StepList& rows = StringGrid1->rows();
    const std::size_t end = std::min(rows.size(), m_recoveryRows->size() + kRowsPerTurn);
    for (std::size_t i = m_recoveryRows->size(); i < end; ++i) {
        m_recoveryRows->push_back(rows[i]);
    }
    if (m_recoveryRows->size() < rows.size()) {
        return true;
    }
    recovery::Snapshot snapshot;
    snapshot.name = NameOfEffectEdit->text();
    snapshot.slot = QString::number(SlotSpin->value());
    snapshot.repeat = QString::number(RepeatSpin->value());
    snapshot.fileName = FileNameEdit->text();
    snapshot.rows = std::move(*m_recoveryRows);
    snapshot.fields = m_fieldsBeforePlay ? *m_fieldsBeforePlay : shownFields();
    snapshot.takenAt = QDateTime::currentDateTime();
    m_recoveryRows.reset();
    // Taken over several turns: what changed meanwhile is taken at the next look.
    m_recoveryStamp = recoveryStamp() == m_recoveryStamp ? m_recoveryStamp : QString();
    m_recovery->keep(std::move(snapshot));
    m_recoveryKept = true;
    return false;
}

// A copy that cannot be written protects nothing: the user hears of it once,
// as the light's faults are told, and again only when the reason changes.
void TRGB::showRecoveryError() {
    const QString error = m_recovery->lastError();
    if (error == m_recoveryErrorShown) {
        return;
    }
    m_recoveryErrorShown = error;
    if (!error.isEmpty()) {
        const QString line = QStringLiteral("The recovery copy cannot be written: %1").arg(error);
        showStatusMessage(line);
        TxtMemo->appendLine(line);
    }
}

void TRGB::recoveryEffectSettled() {
    if (m_recovery) {
        dropRows(*m_recovery, m_recoveryRows);
        m_recoveryStamp.clear();
        m_recovery->discard();
        m_recoveryKept = false;
    }
}

// ---- Offering what was left ----

void TRGB::showRecoveredEffect(const recovery::Snapshot& snapshot) {
    PlayImg2->hide();
    PlayTimer.setEnabled(false);
    m_fieldsBeforePlay.reset();
    TxtMemo->clear();
    StringGrid1->replaceRows(model::StepList(snapshot.rows));
    NameOfEffectEdit->setText(snapshot.name);
    SlotSpin->setValue(model::spinBoxValue(snapshot.slot.toStdString(), SlotSpin->minimum(),
                                           SlotSpin->maximum(), SlotSpin->value()));
    RepeatSpin->setValue(model::spinBoxValue(snapshot.repeat.toStdString(), RepeatSpin->minimum(),
                                             RepeatSpin->maximum(), RepeatSpin->value()));
    FileNameEdit->setText(snapshot.fileName);
    showFields(snapshot.fields);
    FileEditMode = QStringLiteral("1");
    // Unsaved until written: no revision reaches this one.
    m_savedRevision = std::numeric_limits<quint64>::max();
    showStatusMessage(QStringLiteral("Recovered"));
}

void TRGB::offerLeftWork() {
    for (const toolkit::InterruptedSave& save : toolkit::interruptedSaves()) {
        offerInterruptedSave(save.target, save);
    }
    if (!m_recovery) {
        return;
    }
    QStringList setAside;
    std::vector<recovery::LeftCopy> left = m_recovery->leftCopies(&setAside);
    for (const QString& message : setAside) {
        m_prompts.showMessage(message);
    }
    for (const recovery::LeftCopy& copy : left) {
        const recovery::Snapshot& s = copy.snapshot;
        const QString question =
            QStringLiteral("Recover the unsaved effect %1 from %2?")
                .arg(s.name.isEmpty() ? QStringLiteral("(no name)") : s.name,
                     s.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (m_prompts.confirm(QStringLiteral("Information"), question)) {
            // One effect is shown; further copies wait for the next start.
            showRecoveredEffect(s);
            m_recovery->takeOver(copy);
            recoveryTick();
            return;
        }
        recovery::Keeper::drop(copy);
    }
}

void TRGB::offerInterruptedSave(const QString& path, const toolkit::InterruptedSave& save) {
    const QString question =
        toolkit::interruptedSaveMessage(path, save) + QStringLiteral(" Put the old content back?");
    if (m_prompts.confirm(QStringLiteral("Information"), question)) {
        toolkit::runGuarded([&] { toolkit::restoreInterruptedSave(save); });
    } else {
        toolkit::dropInterruptedSave(save);
    }
}

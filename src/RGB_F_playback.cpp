// Playback: the timer moves the table's selection from row to row, and the
// selection reaction shows each step on the swatches.

#include <QLabel>

#include "RGB_F.h"
#include "model/playback.h"

void TRGB::bindPlayback() {
    PlayImg1->setClickReaction([this] { PlayImg1Click(); });
    StopImg->setClickReaction([this] { StopImgClick(); });
    PlayTimer.setTickHandler([this] { PlayTimerTimer(); });
}

int TRGB::rowDuration(int row) const {
    return model::stepDuration(StringGrid1->cell(model::ColDuration, row).toStdString());
}

void TRGB::showPlayingRow() {
    // Progress is no status message: it stays until replaced.
    StatusLabel->setText(QStringLiteral("Playing..%1").arg(StringGrid1->selectedRow() + 1));
}

void TRGB::PlayImg1Click() {
    if (StringGrid1->rowCount() <= 0) {
        showStatusMessage(QStringLiteral("No Record to Play"));
        PlayImg2->hide();
        return;
    }
    // Values typed or changed but not stored into a row are set aside, to be
    // shown again when playback ends.
    commitFocusedField();
    if (!m_fieldsBeforePlay) {
        m_fieldsBeforePlay = shownFields();
        m_draftBeforePlay = GridEditMode == QLatin1String("1");
    }
    PlayImg2->show();
    StringGrid1->selectRow(0);
    StringGrid1->setTopRow(0);
    PlayTimer.setInterval(rowDuration(0));
    PlayTimer.setEnabled(true);
    lightPlaybackStarted();
    showPlayingRow();
}

void TRGB::PlayTimerTimer() {
    const int r = StringGrid1->selectedRow();
    if (model::endsPlayback(r, StringGrid1->rowCount())) {
        endPlayback();
        showStatusMessage(QStringLiteral("Done:%1").arg(r + 1));
        return;
    }
    StringGrid1->selectRow(r + 1);
    const int selected = StringGrid1->selectedRow();
    if (model::scrollsToTop(selected, StringGrid1->bottomRow())) {
        StringGrid1->setTopRow(selected);
    }
    PlayTimer.setInterval(rowDuration(selected));
    showPlayingRow();
    lightPlaybackTick();
}

void TRGB::StopImgClick() {
    endPlayback();
    // The light shows the fields again, the draft among them; at a run's own end
    // it does so by itself once its show has sent its last frame.
    lightPlaybackStopped();
}

void TRGB::endPlayback() {
    PlayImg2->hide();
    PlayTimer.setEnabled(false);
    lightPlaybackEnded();
    const std::optional<recovery::Fields> before = std::move(m_fieldsBeforePlay);
    m_fieldsBeforePlay.reset();
    if (before && m_draftBeforePlay) {
        showFields(*before);
    }
    m_draftBeforePlay = false;
}

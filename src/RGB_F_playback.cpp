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
        PlayTimer.setEnabled(false);
        PlayImg2->hide();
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
}

void TRGB::StopImgClick() {
    PlayImg2->hide();
    PlayTimer.setEnabled(false);
    lightPlaybackStopped();
}

// The main window's side of the colour picker: it opens the picker and
// reloads the picker's picture from "DefaultImg.jpg" at every activation.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>

#include "ImgForm_U.h"
#include "RGB_F.h"
#include "toolkit/guard.h"

void TRGB::setPicker(TImgForm* picker) {
    ImgForm = picker;
    Image3->setClickReaction([this] { Image3Click(); });
}

QString TRGB::defaultPicturePath() {
    return QCoreApplication::applicationDirPath() + QDir::separator() +
           QStringLiteral("DefaultImg.jpg");
}

void TRGB::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        toolkit::runGuarded([this] { FormActivate(); });
    }
}

void TRGB::FormActivate() {
    if (!ImgForm) {
        return;
    }
    const QFileInfo file(DefaultPicturePath);
    if (!file.exists()) {
        return;
    }
    // A picture that cannot be read is reported once, not at every activation
    // that closing the report itself brings, until the file changes.
    const QString version = QStringLiteral("%1|%2|%3")
                                .arg(file.absoluteFilePath(), QString::number(file.size()),
                                     QString::number(file.lastModified().toMSecsSinceEpoch()));
    if (version == m_unreadablePicture) {
        return;
    }
    try {
        ImgForm->loadPicture(file.filePath());
        m_unreadablePicture.clear();
    } catch (const model::AppError&) {
        m_unreadablePicture = version;
        throw;
    }
}

void TRGB::Image3Click() {
    ImgForm->exec();
}

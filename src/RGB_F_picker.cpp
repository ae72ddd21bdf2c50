// The main window's side of the colour picker: it opens the picker and
// reloads the picker's picture from "DefaultImg.jpg" at every activation.

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "ImgForm_U.h"
#include "RGB_F.h"
#include "toolkit/guard.h"

namespace {

// What tells one file from another at the same path: beside its size and
// modification time, which a copy keeping times (cp -p, rsync -t, touch -r, an
// unpacked archive) gives the new file too, its inode (on Windows its volume and
// file index) and the time its status last changed, which no copy can set.
QString fileVersion(const QFileInfo& file) {
    QString version = QStringLiteral("%1|%2|%3")
                          .arg(file.absoluteFilePath(), QString::number(file.size()),
                               QString::number(file.lastModified().toMSecsSinceEpoch()));
#ifdef _WIN32
    // Qt's status-change time there is the modification time: the system's own is asked.
    const HANDLE handle = CreateFileW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(file.absoluteFilePath()).utf16()),
        FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION identity{};
        FILE_BASIC_INFO times{};
        const bool known =
            GetFileInformationByHandle(handle, &identity) &&
            GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times);
        CloseHandle(handle);
        if (known) {
            return version +
                   QStringLiteral("|%1.%2|%3")
                       .arg(qulonglong(identity.dwVolumeSerialNumber))
                       .arg((qulonglong(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow)
                       .arg(qlonglong(times.ChangeTime.QuadPart));
        }
    }
#else
    struct stat status {};
    if (::stat(QFile::encodeName(file.absoluteFilePath()).constData(), &status) == 0) {
        return version + QStringLiteral("|%1|%2.%3")
                             .arg(qulonglong(status.st_ino))
                             .arg(qlonglong(status.st_ctim.tv_sec))
                             .arg(qlonglong(status.st_ctim.tv_nsec));
    }
#endif
    return version + QStringLiteral("||%1").arg(file.metadataChangeTime().toMSecsSinceEpoch());
}

}  // namespace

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
    // A folder (or anything else) of that name is no picture file: ignored as
    // a missing file is.
    if (!file.isFile()) {
        return;
    }
    // A picture that cannot be read is reported once, not at every activation
    // that closing the report itself brings, until the file changes.
    const QString version = fileVersion(file);
    if (version == m_unreadablePicture) {
        return;
    }
    // Activations come often (every dialog that closes): an unchanged file is
    // shown from the picture decoded last time instead of being decoded again.
    if (version != m_defaultPictureVersion) {
        try {
            m_defaultPicture = ImgForm->readPicture(file.filePath());
            m_defaultPictureVersion = version;
            m_unreadablePicture.clear();
        } catch (const model::AppError&) {
            m_unreadablePicture = version;
            throw;
        }
    }
    ImgForm->showPicture(m_defaultPicture);
}

void TRGB::Image3Click() {
    ImgForm->exec();
}

/*
 * Works out the per-user state path, makes and checks the folders on it, and flushes folder
 * entries to disk. The look-only getter hands over to the creating one once the folder exists, so
 * an existing folder goes through the same checks. Failures come back as an empty string or false.
 */
#include "toolkit/state_folder.h"

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace toolkit {

namespace {

// Only the non-Windows code calls this, hence maybe_unused.
[[maybe_unused]] QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
}

QString stateBase() {
#ifdef Q_OS_WIN
    QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (local.isEmpty()) {
        local = QDir::homePath() + QStringLiteral("/AppData/Local");
    }
    return QDir::fromNativeSeparators(local) + QStringLiteral("/Brevanto");
#else
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as a relative base would move with the working folder.
    if (base.isEmpty() || !base.startsWith(QLatin1Char('/'))) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/brevanto");
#endif
}

}  // namespace

QString privateStateFolder(QString* reason) {
    const QString folder = stateBase() + QStringLiteral("/recovery");
#ifdef Q_OS_WIN
    if (!QDir().mkpath(folder)) {
        if (reason) {
            *reason = QStringLiteral("The folder \"%1\" cannot be made.")
                          .arg(QDir::toNativeSeparators(folder));
        }
        return QString();
    }
    return folder;
#else
    const auto fail = [&](const QString& why) {
        if (reason) {
            *reason = QStringLiteral("The folder \"%1\": %2").arg(folder, why);
        }
        return QString();
    };
    // The folders above are the user's to make as usual; the last two are
    // closed to others from the start.
    const QString parent = stateBase();
    // Drops the last component: /home/u/.local/state/brevanto gives /home/u/.local/state.
    const QString top = parent.left(parent.lastIndexOf(QLatin1Char('/')));
    if (!QDir().mkpath(top)) {
        // mkpath returns only a bool, so the reason comes from errno, or EACCES if that is zero.
        return fail(reasonOf(errno ? errno : EACCES));
    }
    // Parent first, as mkdir makes a single level.
    for (const QString& path : {parent, folder}) {
        const QByteArray name = QFile::encodeName(path);
        // An existing entry is no failure here; the checks below decide whether it will do.
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            return fail(reasonOf(errno));
        }
        struct stat st;
        // lstat does not follow a link, so a link to a folder fails the S_ISDIR test.
        if (::lstat(name.constData(), &st) != 0) {
            return fail(reasonOf(errno));
        }
        if (!S_ISDIR(st.st_mode)) {
            return fail(QStringLiteral("It is not a folder."));
        }
        if (st.st_uid != ::geteuid()) {
            return fail(QStringLiteral("It belongs to another user."));
        }
        // 077 picks the group and other bits: 0755 leaves 055 and is changed to 0700, while 0700
        // leaves 0 and skips chmod.
        if ((st.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0) {
            return fail(reasonOf(errno));
        }
    }
    return folder;
#endif
}

QString existingPrivateStateFolder() {
    if (!QFileInfo(stateBase() + QStringLiteral("/recovery")).isDir()) {
        return QString();
    }
    return privateStateFolder();
}

bool syncFolderEntries(const QString& folder) {
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return true;
#else
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return true;  // nothing to sync through, as on some network file systems
    }
    bool synced = true;
    // These three errors count as synced: they mean the folder cannot be synced, not that a write
    // failed.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        synced = false;
    }
    // close may overwrite errno, which the caller reads after false.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
#endif
}

}  // namespace toolkit

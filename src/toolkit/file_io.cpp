#include "toolkit/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <QSaveFile>
#include <QStorageInfo>
#else
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <csignal>
#include <ctime>
#endif

#include "model/app_error.h"
#include "toolkit/state_folder.h"

namespace toolkit {

namespace {

[[noreturn]] void fileError(const char* what, const QString& path, const QString& reason) {
    throw model::AppError(QStringLiteral("%1 \"%2\". %3")
                              .arg(QLatin1String(what), QDir::toNativeSeparators(path), reason)
                              .toStdString());
}

[[noreturn]] void writeError(const QString& path, const QString& reason) {
    fileError("Cannot create file", path, reason);
}

// The system's reason for an error number, as a sentence.
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error)) + QLatin1Char('.');
}

constexpr qint64 kChunk = 1 << 20;

// ---- The few calls on open files, on either system ----

#ifdef Q_OS_WIN

const wchar_t* wide(const QString& path) {
    return reinterpret_cast<const wchar_t*>(path.utf16());
}
int openForUpdate(const QString& path) {
    return _wopen(wide(QDir::toNativeSeparators(path)), _O_RDWR | _O_BINARY);
}
int createNew(const QString& path, int) {
    return _wopen(wide(QDir::toNativeSeparators(path)), _O_RDWR | _O_BINARY | _O_CREAT | _O_EXCL,
                  _S_IREAD | _S_IWRITE);
}
void removeFile(const QString& path) {
    _wunlink(wide(QDir::toNativeSeparators(path)));
}
bool seekTo(int fd, qint64 at) {
    return _lseeki64(fd, at, SEEK_SET) == at;
}
qint64 readSome(int fd, char* data, qint64 size) {
    return _read(fd, data, unsigned(std::min(size, kChunk)));
}
qint64 writeSome(int fd, const char* data, qint64 size) {
    return _write(fd, data, unsigned(std::min(size, kChunk)));
}
bool resizeFile(int fd, qint64 size) {
    const errno_t error = _chsize_s(fd, size);
    errno = error;
    return error == 0;
}
bool syncData(int fd) {
    return _commit(fd) == 0;
}
void closeFile(int fd) {
    _close(fd);
}

#else

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}
int openForUpdate(const QString& path) {
    return ::open(native(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
}
int createNew(const QString& path, int mode) {
    return ::open(native(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}
void removeFile(const QString& path) {
    ::unlink(native(path).constData());
}
bool seekTo(int fd, qint64 at) {
    return ::lseek(fd, off_t(at), SEEK_SET) == off_t(at);
}
qint64 readSome(int fd, char* data, qint64 size) {
    qint64 done;
    do {
        done = ::read(fd, data, size_t(std::min(size, kChunk)));
    } while (done < 0 && errno == EINTR);
    return done;
}
qint64 writeSome(int fd, const char* data, qint64 size) {
    qint64 done;
    do {
        done = ::write(fd, data, size_t(std::min(size, kChunk)));
        if (done < 0 && errno == EAGAIN) {
            // A descriptor we were given may be non-blocking.
            pollfd wanted{fd, POLLOUT, 0};
            ::poll(&wanted, 1, -1);
            errno = EINTR;
        }
    } while (done < 0 && errno == EINTR);
    return done;
}
bool resizeFile(int fd, qint64 size) {
    return ::ftruncate(fd, off_t(size)) == 0;
}
bool syncData(int fd) {
#ifdef __APPLE__
    return ::fsync(fd) == 0;
#else
    return ::fdatasync(fd) == 0;
#endif
}
void closeFile(int fd) {
    ::close(fd);
}

#endif

// Writes all the bytes at the descriptor's position; 0, or the error number.
// A short write is followed by another, which then gives the system's reason
// (a full disk takes part of a write before it refuses the rest).
int writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 done = writeSome(fd, data, size);
        if (done < 0) {
            return errno;
        }
        if (done == 0) {
            return ENOSPC;
        }
        data += done;
        size -= done;
    }
    return 0;
}

// Copies everything from one descriptor's position on to the other's.
// 0, or the error number.
int copyAll(int from, int to) {
    std::unique_ptr<char[]> buffer(new char[kChunk]);
    for (;;) {
        const qint64 got = readSome(from, buffer.get(), kChunk);
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            return 0;
        }
        if (const int error = writeAll(to, buffer.get(), got)) {
            return error;
        }
    }
}

// prefix and six random characters.
QString randomName(const QString& prefix) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = prefix;
    for (int i = 0; i < 6; ++i) {
        name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    }
    return name;
}

// A new file beside prefix's folder, named prefix and six random characters,
// open for writing; -1 with errno when none can be made.
int createUnique(const QString& prefix, QString* made, int mode = 0600) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = randomName(prefix);
        const int fd = createNew(name, mode);
        if (fd >= 0 || errno != EEXIST) {
            *made = name;
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Room for a new file's name beside its prefix in any file system.
[[maybe_unused]] QString shortName(const QString& name) {
    return name.left(64);
}

// Bytes the file system holding the file has free, or -1 where it does not say.
qint64 freeBytes(int fd, const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(fd);
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    return storage.isValid() ? storage.bytesAvailable() : -1;
#else
    Q_UNUSED(path);
    struct statvfs room;
    if (::fstatvfs(fd, &room) != 0 || room.f_blocks == 0) {
        return -1;
    }
    return qint64(room.f_bavail) * qint64(room.f_frsize);
#endif
}

constexpr char kKeptMagic[] = "BREVANTO KEPT COPY 1\n";
constexpr char kKeptPrefix[] = "kept-";
constexpr char kMakingPrefix[] = ".making-kept-";

#ifdef Q_OS_WIN
qint64 endOf(int fd) {
    return _lseeki64(fd, 0, SEEK_END);
}
void holdLock(int) {}
#else
qint64 endOf(int fd) {
    return ::lseek(fd, 0, SEEK_END);
}
// Held while a write runs: a kept copy, or a hidden new file, whose writer
// still works is no interrupted save and not abandoned.
void holdLock(int fd) {
    ::flock(fd, LOCK_EX);
}
bool tryLock(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}
#endif

QByteArray keptHeader(const QString& target, qint64 size) {
    return QByteArray(kKeptMagic) + target.toUtf8().toPercentEncoding("/") + '\n' +
           QByteArray::number(size) + '\n';
}

// Writes the file over its old content. The old content is first copied,
// whole and synced, into the user's private state folder under a temporary
// name, and only then named as a kept copy that records the file's full path:
// a kill while the copy is made leaves no copy that passes for whole, and a
// kill during the write leaves one that Load, the editor's start and brev
// check offer back. Any failure puts the old content back at once.
void writeInPlace(const QString& path, const QString& target, QByteArrayView bytes) {
    const int fd = openForUpdate(target);
    if (fd < 0) {
        writeError(path, systemReason(errno));
    }
    const auto noCopy = [&](const QString& where, const QString& why) {
        closeFile(fd);
        writeError(path, QStringLiteral("Its folder takes no new file, so it would be written in "
                                        "place, but no copy of its old content could be kept in "
                                        "\"%1\" (%2); nothing was written. Use Save as to save "
                                        "it in a folder you may write to.")
                             .arg(QDir::toNativeSeparators(where), why));
    };
    QString why;
    const QString folder = privateStateFolder(&why);
    if (folder.isEmpty()) {
        noCopy(QStringLiteral("the state folder"), why);
    }
    const QString full = QFileInfo(target).absoluteFilePath();
    QString makingPath;
    int kept = createUnique(folder + QLatin1Char('/') + QLatin1String(kMakingPrefix), &makingPath);
    if (kept < 0) {
        noCopy(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    holdLock(kept);
    const QString keptPath = folder + QLatin1Char('/') + QLatin1String(kKeptPrefix) +
                             makingPath.mid(makingPath.lastIndexOf(QLatin1Char('-')) + 1);
    QString currentCopy = makingPath;
    auto dropCopy = [&] {
#ifdef Q_OS_WIN
        closeFile(kept);
        removeFile(currentCopy);
#else
        // Unlinked before it is closed, so that its lock holds until it is gone.
        removeFile(currentCopy);
        closeFile(kept);
#endif
    };
    const qint64 oldSize = endOf(fd);
    const QByteArray header = keptHeader(full, oldSize);
    int copyError = oldSize < 0 || !seekTo(fd, 0) ? errno : 0;
    if (!copyError) {
        copyError = writeAll(kept, header.constData(), header.size());
    }
    if (!copyError) {
        copyError = copyAll(fd, kept);
    }
    if (!copyError && endOf(kept) != header.size() + oldSize) {
        copyError = EAGAIN;  // it changed while it was copied
    }
    if (!copyError && !syncData(kept)) {
        copyError = errno;
    }
#ifdef Q_OS_WIN
    // Windows renames no open file; the copy is opened again once named.
    closeFile(kept);
    if (!copyError && !QFile::rename(makingPath, keptPath)) {
        copyError = EACCES;
    }
    kept = openForUpdate(copyError ? makingPath : keptPath);
#else
    if (!copyError && ::rename(native(makingPath).constData(), native(keptPath).constData()) != 0) {
        copyError = errno;
    }
#endif
    if (!copyError) {
        currentCopy = keptPath;
        if (!syncFolderEntries(folder)) {
            copyError = errno;
        }
    }
    if (copyError) {
        dropCopy();
        noCopy(folder, QString::fromLocal8Bit(std::strerror(copyError)));
    }

    // The new content must fit beside what the old one leaves free.
    const qint64 free = freeBytes(fd, target);
    const qint64 more = qint64(bytes.size()) - oldSize;
    if (free >= 0 && more > free) {
        closeFile(fd);
        dropCopy();
        writeError(path, QStringLiteral("%1 (%2 more bytes are needed, %3 are free); the file "
                                        "keeps its old content.")
                             .arg(QString::fromLocal8Bit(std::strerror(ENOSPC)))
                             .arg(more)
                             .arg(free));
    }

    int error = seekTo(fd, 0) ? writeAll(fd, bytes.data(), bytes.size()) : errno;
    if (!error && !resizeFile(fd, bytes.size())) {
        error = errno;
    }
    if (!error && !syncData(fd)) {
        error = errno;
    }
    if (!error) {
        closeFile(fd);
        dropCopy();
        return;
    }

    // Back to the old content, from the copy.
    bool restored = seekTo(fd, 0) && seekTo(kept, header.size());
    restored = restored && copyAll(kept, fd) == 0 && resizeFile(fd, oldSize) && syncData(fd);
    closeFile(fd);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (restored) {
        dropCopy();
        writeError(path, QStringLiteral("%1; the file keeps its old content.").arg(reason));
    }
    closeFile(kept);
    writeError(path, QStringLiteral("%1; the file may be cut: its old content is kept in \"%2\", "
                                    "and loading the file offers it back.")
                         .arg(reason, QDir::toNativeSeparators(keptPath)));
}

#ifndef Q_OS_WIN

// A pipe's reader that goes away must give an error here, not end the
// program: SIGPIPE is held back while the bytes are written, and one that
// came is taken before it is let through again.
class PipeSignalHold {
public:
    PipeSignalHold() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~PipeSignalHold() {
        if (!m_wasPending) {
            const timespec now{0, 0};
            while (sigtimedwait(&m_pipe, nullptr, &now) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    PipeSignalHold(const PipeSignalHold&) = delete;
    PipeSignalHold& operator=(const PipeSignalHold&) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
};

// The program's own descriptor that a path names (/dev/stdout, /dev/fd/3,
// /proc/self/fd/3), or -1. Writing there goes to the descriptor itself:
// opened anew, a file behind it would be cut or replaced, not appended to.
// A closed one is an error: what the path then names must not be replaced.
int ownDescriptor(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    int fd = -1;
    if (clean == QLatin1String("/dev/stdout")) {
        fd = 1;
    } else if (clean == QLatin1String("/dev/stderr")) {
        fd = 2;
    } else {
        for (const QString& folder : {QStringLiteral("/dev/fd/"), QStringLiteral("/proc/self/fd/"),
                                      QStringLiteral("/proc/%1/fd/").arg(::getpid())}) {
            bool number = false;
            const int n = clean.startsWith(folder) ? clean.mid(folder.size()).toInt(&number) : -1;
            if (number && n >= 0) {
                fd = n;
            }
        }
    }
    if (fd >= 0 && ::fcntl(fd, F_GETFD) == -1) {
        writeError(path, systemReason(EBADF));
    }
    return fd;
}

void writeToDescriptor(const QString& path, int fd, QByteArrayView bytes) {
    const PipeSignalHold hold;
    if (const int error = writeAll(fd, bytes.data(), bytes.size())) {
        writeError(path, systemReason(error));
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !syncData(fd)) {
        writeError(path, systemReason(errno));
    }
}

// Named pipes and character devices are written as they are; what cannot be
// written that way is refused.
void writeNode(const QString& path, const QString& target, const struct stat& st,
               QByteArrayView bytes, PipeWait wait) {
    if (S_ISDIR(st.st_mode)) {
        writeError(path, systemReason(EISDIR));
    }
    if (S_ISBLK(st.st_mode)) {
        writeError(path, QStringLiteral("It is a block device (a disk or a part of one), not a "
                                        "file; nothing was written."));
    }
    if (S_ISSOCK(st.st_mode)) {
        writeError(path, QStringLiteral("It is a socket, not a file; nothing was written."));
    }
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
        writeError(path, QStringLiteral("It is not a file; nothing was written."));
    }
    const bool hurry = wait == PipeWait::Refuse;
    const int fd = ::open(native(target).constData(),
                          O_WRONLY | O_NOCTTY | O_CLOEXEC | (hurry ? O_NONBLOCK : 0));
    if (fd < 0) {
        if (errno == ENXIO && S_ISFIFO(st.st_mode)) {
            writeError(path, QStringLiteral("It is a named pipe, and no program reads from it; "
                                            "nothing was written."));
        }
        writeError(path, systemReason(errno));
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || (!S_ISFIFO(opened.st_mode) && !S_ISCHR(opened.st_mode))) {
        ::close(fd);
        writeError(path, QStringLiteral("It changed while it was opened; nothing was written."));
    }
    if (hurry) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    int error;
    {
        const PipeSignalHold hold;
        error = writeAll(fd, bytes.data(), bytes.size());
    }
    if (::close(fd) != 0 && !error && errno != EINTR) {
        error = errno;
    }
    if (error) {
        writeError(path, systemReason(error));
    }
}

// An unnamed new file in the folder, where the file system makes one: a kill
// before it is linked in leaves nothing behind. -1 where it makes none.
int createAnonymous(const QString& folder, int mode) {
#ifdef O_TMPFILE
    const int fd = ::open(native(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd >= 0) {
        return fd;
    }
#else
    Q_UNUSED(folder);
    Q_UNUSED(mode);
#endif
    return -1;
}

// Gives the anonymous file behind fd the name at path; false with errno.
bool linkAnonymous(int fd, const QByteArray& path) {
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, proc.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0;
}

// The start of the hidden names beside target that its new files take.
QString hiddenPrefixOf(const QString& target) {
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + shortName(info.fileName()) +
           QLatin1Char('.');
}

// Whether name is the prefix's name part and six letters or digits, as
// randomName() makes them.
bool isHiddenNewName(const char* name, const QByteArray& prefix) {
    const size_t length = std::strlen(name);
    if (length != size_t(prefix.size()) + 6 ||
        std::strncmp(name, prefix.constData(), size_t(prefix.size())) != 0) {
        return false;
    }
    return std::all_of(name + prefix.size(), name + length, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes the hidden new files of the target whose hidden names start with
// prefix that a writer killed before it renamed them left behind. A writer
// holds its file's lock from before the file has a name until it is renamed,
// so one whose lock can be taken belongs to no running writer. Only regular
// files of this user, with no other name, are removed; links are never
// followed, and nothing else is touched. Failures are left silent: what
// cannot be removed stays as it was.
void removeAbandonedNewFiles(const QString& prefix) {
    const int slash = prefix.lastIndexOf(QLatin1Char('/'));
    const QByteArray folder = native(slash == 0 ? QStringLiteral("/") : prefix.left(slash));
    const QByteArray namePrefix = native(prefix.mid(slash + 1));
    const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (dirFd < 0) {
        return;
    }
    DIR* listing = ::fdopendir(dirFd);
    if (!listing) {
        ::close(dirFd);
        return;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (isHiddenNewName(entry->d_name, namePrefix)) {
            names.emplace_back(entry->d_name);
        }
    }
    const uid_t user = ::geteuid();
    const auto isLeftover = [user](const struct stat& st) {
        return S_ISREG(st.st_mode) && st.st_uid == user && st.st_nlink == 1;
    };
    for (const QByteArray& name : names) {
        // Looked at before it is opened: opening a device may do something.
        struct stat named;
        if (::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !isLeftover(named)) {
            continue;
        }
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::openat(dirFd, name.constData(), O_RDONLY | flags);
        if (fd < 0 && errno == EACCES) {
            fd = ::openat(dirFd, name.constData(), O_WRONLY | flags);
        }
        if (fd < 0) {
            continue;
        }
        struct stat opened;
        // Still the same file under that name once locked: a writer that
        // finished meanwhile has renamed it away.
        if (::fstat(fd, &opened) == 0 && isLeftover(opened) && tryLock(fd) &&
            ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(dirFd, name.constData(), 0);
        }
        ::close(fd);
    }
    ::closedir(listing);
}

// Whether the file behind fd still has the name path.
bool stillNamed(int fd, const QString& path) {
    struct stat opened;
    struct stat named;
    return ::fstat(fd, &opened) == 0 && ::lstat(native(path).constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The new file that takes target's place once complete: unnamed where the file
// system makes one, else hidden beside it.
struct Replacement {
    int fd = -1;
    bool anonymous = false;
    bool replacing = false;  // an old file is there to be renamed over
    QString tempPath;        // the hidden name, once it has one
    QString hiddenPrefix;
    QString folder;
};

// Removes the new file's name, if it has one, then closes it: its lock holds
// until the name is gone.
void dropReplacement(Replacement& made) {
    if (!made.tempPath.isEmpty()) {
        removeFile(made.tempPath);
        made.tempPath.clear();
    }
    if (made.fd >= 0) {
        ::close(made.fd);
        made.fd = -1;
    }
}

// Makes the new file for target, with the old file's bits and owner where it has
// one. False, with nothing made, where the folder takes no new file but the old
// file may be written in place; raises for any other failure.
bool openReplacement(const QString& path, const QString& target, const struct stat* old,
                     Replacement& made) {
    // A file its owner made read-only is not replaced behind the owner's back.
    if (old && ::access(native(target).constData(), W_OK) != 0) {
        writeError(path, systemReason(errno));
    }
    made.folder = QFileInfo(target).absolutePath();
    made.hiddenPrefix = hiddenPrefixOf(target);
    made.replacing = old != nullptr;
    // What an earlier writer of this file, killed at the wrong moment, left.
    removeAbandonedNewFiles(made.hiddenPrefix);
    // A new file gets the usual bits (the umask applies); a replaced one its
    // old bits, set below, and until then none for others.
    const int mode = old ? 0600 : 0666;
    made.fd = createAnonymous(made.folder, mode);
    made.anonymous = made.fd >= 0;
    if (made.anonymous) {
        // Locked before it has a name: while a writer runs, its hidden file
        // is never taken for an abandoned one.
        holdLock(made.fd);
    } else {
        // Named before it can be locked: another writer's clean-up may
        // remove it in between, and then a new one is made.
        for (int attempt = 0; attempt < 100; ++attempt) {
            made.fd = createUnique(made.hiddenPrefix, &made.tempPath, mode);
            if (made.fd < 0) {
                break;
            }
            holdLock(made.fd);
            if (stillNamed(made.fd, made.tempPath)) {
                break;
            }
            ::close(made.fd);
            made.fd = -1;
            made.tempPath.clear();
            errno = EEXIST;
        }
    }
    if (made.fd < 0) {
        const int error = errno;
        if (old && (error == EACCES || error == EPERM)) {
            return false;
        }
        writeError(path, systemReason(error));
    }
    if (old) {
        struct stat st;
        if (::fstat(made.fd, &st) == 0 && (st.st_uid != old->st_uid || st.st_gid != old->st_gid)) {
            // Only allowed to the owner's own groups, or to root; else the
            // file becomes the writer's, as any new file would.
            if (::fchown(made.fd, old->st_uid, old->st_gid) != 0) {
                ::fchown(made.fd, uid_t(-1), old->st_gid);
            }
        }
        if (::fchmod(made.fd, old->st_mode & 07777) != 0) {
            const int error = errno;
            dropReplacement(made);
            writeError(path, systemReason(error));
        }
    }
    return true;
}

// Syncs the complete new file and puts it in target's place; error is that of the
// writing, which instead drops the new file.
void finishReplacement(const QString& path, const QString& target, Replacement& made, int error) {
    if (!error && !syncData(made.fd)) {
        error = errno;
    }
    const QByteArray targetName = native(target);
    bool placed = false;
    // A new file takes its name at once.
    if (!error && made.anonymous && !made.replacing && linkAnonymous(made.fd, targetName)) {
        placed = true;
    }
    if (!error && !placed) {
        QByteArray hiddenName = native(made.tempPath);
        if (made.anonymous) {
            // One that replaces another gets a hidden name, to be renamed over
            // the old file; the link itself makes the name, or finds it taken.
            for (int attempt = 0; attempt < 100 && made.tempPath.isEmpty(); ++attempt) {
                const QString name = randomName(made.hiddenPrefix);
                hiddenName = native(name);
                if (linkAnonymous(made.fd, hiddenName)) {
                    made.tempPath = name;
                } else if (errno != EEXIST) {
                    error = errno;
                    break;
                }
            }
            if (!error && made.tempPath.isEmpty()) {
                error = EEXIST;
            }
        }
        // Renamed at once, and closed only after: the hidden name lives only
        // between the link and here, and all that time the lock says a
        // running writer holds it. A kill in that moment leaves it whole,
        // for the next write of the file to remove.
        if (!error && ::rename(hiddenName.constData(), targetName.constData()) != 0) {
            error = errno;
        }
    }
    if (error) {
        dropReplacement(made);
        writeError(path, systemReason(error));
    }
    made.tempPath.clear();
    // Synced above, so nothing written is left for the close to report.
    ::close(made.fd);
    made.fd = -1;
    if (!syncFolderEntries(made.folder)) {
        writeError(path, QStringLiteral("%1 The new content is in place, but a power loss may "
                                        "still undo the save.")
                             .arg(systemReason(errno)));
    }
}

void replaceFile(const QString& path, const QString& target, const struct stat* old,
                 QByteArrayView bytes) {
    Replacement made;
    if (!openReplacement(path, target, old, made)) {
        writeInPlace(path, target, bytes);
        return;
    }
    finishReplacement(path, target, made, writeAll(made.fd, bytes.data(), bytes.size()));
}

// Whether the kernel's rule for links in shared folders lets this user follow
// the link at path: in a sticky folder that all may write to, only a link of
// the user's own or of the folder's owner is followed.
bool mayFollowLink(const QString& path, const struct stat& link) {
    struct stat folder;
    if (::stat(native(QFileInfo(path).absolutePath()).constData(), &folder) != 0) {
        return true;
    }
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// The file that writing to path writes: path itself, or what its links name,
// followed as the system would follow them for the user. The descriptor, where
// that is one of the program's own (/dev/stdout, /dev/fd/N), else -1.
int writeTarget(const QString& path, QString& target) {
    if (const int fd = ownDescriptor(path); fd >= 0) {
        return fd;
    }
    target = path;
    for (int hops = 0;; ++hops) {
        struct stat link;
        if (::lstat(native(target).constData(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return -1;
        }
        if (hops == 40) {
            writeError(path, systemReason(ELOOP));
        }
        if (!mayFollowLink(target, link)) {
            writeError(path, QStringLiteral("It is a link that another user made in a folder "
                                            "that all may write to, so it is not followed; "
                                            "nothing was written. Choose another file name."));
        }
        const QByteArray raw = [&] {
            QByteArray buffer(4096, Qt::Uninitialized);
            const ssize_t n = ::readlink(native(target).constData(), buffer.data(), buffer.size());
            buffer.resize(n < 0 ? 0 : qsizetype(n));
            return buffer;
        }();
        if (raw.isEmpty()) {
            writeError(path, systemReason(errno));
        }
        const QString named = QFile::decodeName(raw);
        target = named.startsWith(QLatin1Char('/'))
                     ? named
                     : QFileInfo(target).absolutePath() + QLatin1Char('/') + named;
        if (const int fd = ownDescriptor(target); fd >= 0) {
            return fd;
        }
    }
}

#endif

// Once a file is written whole, an earlier save of it that was cut short
// has nothing left to put back: its kept copies go.
void settleInterruptedSavesOf(const QString& target);

}  // namespace

void writeFileBytes(const QString& path, QByteArrayView bytes, PipeWait wait) {
#ifdef Q_OS_WIN
    Q_UNUSED(wait);
    const QFileInfo info(path);
    if (info.isDir()) {
        writeError(path, QStringLiteral("It is a folder."));
    }
    if (info.exists() && !info.isFile()) {
        // A device such as NUL: written as it is.
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
            device.write(bytes.data(), bytes.size()) != bytes.size()) {
            writeError(path, device.errorString());
        }
        return;
    }
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (info.exists() && info.isWritable()) {
            writeInPlace(path, info.absoluteFilePath(), bytes);
            settleInterruptedSavesOf(path);
            return;
        }
        writeError(path, file.errorString());
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        writeError(path, reason);
    }
    settleInterruptedSavesOf(path);
#else
    QString target;
    if (const int fd = writeTarget(path, target); fd >= 0) {
        writeToDescriptor(path, fd, bytes);
        return;
    }
    struct stat st;
    if (::stat(native(target).constData(), &st) != 0) {
        if (errno != ENOENT) {
            writeError(path, systemReason(errno));
        }
        replaceFile(path, target, nullptr, bytes);
        settleInterruptedSavesOf(target);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        writeNode(path, target, st, bytes, wait);
        return;
    }
    replaceFile(path, target, &st, bytes);
    settleInterruptedSavesOf(target);
#endif
}

void removeAbandonedReplacements(const QString& path) {
#ifdef Q_OS_WIN
    Q_UNUSED(path);
#else
    try {
        QString target;
        if (writeTarget(path, target) >= 0) {
            return;
        }
        struct stat st;
        if (::stat(native(target).constData(), &st) == 0 ? !S_ISREG(st.st_mode) : errno != ENOENT) {
            return;
        }
        removeAbandonedNewFiles(hiddenPrefixOf(target));
    } catch (const model::AppError&) {
        // A link that is not followed: nothing of its writer's is there.
    }
#endif
}

struct PieceWriter::State {
    QString path;
    PipeWait wait = PipeWait::Refuse;
    qint64 written = 0;
    bool committed = false;
#ifndef Q_OS_WIN
    // Straight into the hidden file that replaces the target.
    bool direct = false;
    QString target;
    Replacement made;
#endif
    // Elsewhere the pieces wait here until commit().
    std::unique_ptr<QTemporaryFile> spool;

    void openSpool() {
        spool = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/brevanto-pieces-XXXXXX"));
        if (!spool->open()) {
            writeError(path, spool->errorString());
        }
    }
};

PieceWriter::PieceWriter(const QString& path, PipeWait wait) : m_state(new State) {
    std::unique_ptr<State> state(m_state);
    state->path = path;
    state->wait = wait;
#ifndef Q_OS_WIN
    // The target as writeFileBytes() finds it: only a regular file, or none, is
    // replaced through a hidden file; everything else takes the content whole.
    bool replace = false;
    struct stat st;
    const struct stat* old = nullptr;
    // The links are checked here as writeFileBytes() checks them.
    if (writeTarget(path, state->target) < 0) {
        if (::stat(native(state->target).constData(), &st) != 0) {
            if (errno != ENOENT) {
                writeError(path, systemReason(errno));
            }
            replace = true;
        } else if (S_ISREG(st.st_mode)) {
            replace = true;
            old = &st;
        }
    }
    if (replace && openReplacement(path, state->target, old, state->made)) {
        state->direct = true;
    } else {
        state->openSpool();
    }
#else
    state->openSpool();
#endif
    state.release();
}

PieceWriter::~PieceWriter() {
#ifndef Q_OS_WIN
    if (m_state->direct && !m_state->committed) {
        dropReplacement(m_state->made);
    }
#endif
    delete m_state;
}

void PieceWriter::write(QByteArrayView piece) {
    State& state = *m_state;
#ifndef Q_OS_WIN
    if (state.direct) {
        if (const int error = writeAll(state.made.fd, piece.data(), piece.size())) {
            writeError(state.path, systemReason(error));
        }
        state.written += piece.size();
        return;
    }
#endif
    if (state.spool->pos() != state.written) {
        state.spool->seek(state.written);
    }
    if (state.spool->write(piece.data(), piece.size()) != piece.size()) {
        writeError(state.path, state.spool->errorString());
    }
    state.written += piece.size();
}

qint64 PieceWriter::size() const {
    return m_state->written;
}

qint64 PieceWriter::readBack(qint64 offset, char* data, qint64 size) const {
    State& state = *m_state;
    size = std::min(size, state.written - offset);
    if (size <= 0) {
        return 0;
    }
#ifndef Q_OS_WIN
    if (state.direct) {
        qint64 done;
        do {
            done = ::pread(state.made.fd, data, size_t(std::min(size, kChunk)), off_t(offset));
        } while (done < 0 && errno == EINTR);
        if (done < 0) {
            writeError(state.path, systemReason(errno));
        }
        return done;
    }
#endif
    if (!state.spool->flush() || !state.spool->seek(offset)) {
        writeError(state.path, state.spool->errorString());
    }
    const qint64 done = state.spool->read(data, size);
    if (done < 0) {
        writeError(state.path, state.spool->errorString());
    }
    return done;
}

void PieceWriter::commit() {
    State& state = *m_state;
    if (state.committed) {
        return;
    }
    state.committed = true;
#ifndef Q_OS_WIN
    if (state.direct) {
        finishReplacement(state.path, state.target, state.made, 0);
        settleInterruptedSavesOf(state.target);
        return;
    }
#endif
    if (!state.spool->flush()) {
        writeError(state.path, state.spool->errorString());
    }
    // Mapped rather than read: its pages are the file system's, not the program's own.
    if (state.written == 0) {
        writeFileBytes(state.path, QByteArrayView(), state.wait);
        return;
    }
    uchar* mapped = state.spool->map(0, state.written);
    if (!mapped) {
        writeError(state.path, state.spool->errorString());
    }
    struct Unmap {
        QTemporaryFile& file;
        uchar* at;
        ~Unmap() { file.unmap(at); }
    } unmap{*state.spool, mapped};
    writeFileBytes(state.path, QByteArrayView(reinterpret_cast<const char*>(mapped), state.written),
                   state.wait);
}

namespace {

[[noreturn]] void readError(const QString& path, const QString& reason) {
    fileError("Cannot open file", path, reason);
}

QString tooLarge(qint64 size, qint64 limit) {
    return QStringLiteral("It holds %1 bytes; files of up to %2 MiB are loaded.")
        .arg(size)
        .arg(limit / (1024 * 1024));
}

#ifndef Q_OS_WIN
QString notAFile(mode_t mode) {
    const char* kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a regular file";
    return QStringLiteral("It is %1, not a file; only files are loaded.").arg(QLatin1String(kind));
}
#endif

}  // namespace

QByteArray readRegularFileBytes(const QString& path, qint64 limit) {
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        readError(path, QStringLiteral("It is not a file; only files are loaded."));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        readError(path, file.errorString());
    }
    if (file.size() > limit) {
        readError(path, tooLarge(file.size(), limit));
    }
    const QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        readError(path, file.errorString());
    }
    if (bytes.size() > limit) {
        readError(path, tooLarge(bytes.size(), limit));
    }
    return bytes;
#else
    // Looked at before it is opened: opening a named pipe waits for a
    // writer, and opening some devices does something.
    struct stat st;
    if (::stat(native(path).constData(), &st) != 0) {
        readError(path, systemReason(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        readError(path, notAFile(st.st_mode));
    }
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        readError(path, systemReason(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // It may have been swapped in between.
    if (::fstat(fd, &st) != 0) {
        readError(path, systemReason(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        readError(path, notAFile(st.st_mode));
    }
    if (st.st_size > limit) {
        readError(path, tooLarge(qint64(st.st_size), limit));
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qint64 got = 0;
    for (;;) {
        if (got == bytes.size()) {
            // Grown since: read on, within the limit.
            if (got > limit) {
                readError(path, tooLarge(got, limit));
            }
            bytes.resize(qsizetype(std::min(got + kChunk, limit + 1)));
        }
        const qint64 done = readSome(fd, bytes.data() + got, bytes.size() - got);
        if (done < 0) {
            readError(path, systemReason(errno));
        }
        if (done == 0) {
            break;
        }
        got += done;
    }
    bytes.truncate(qsizetype(got));
    return bytes;
#endif
}

namespace {

// The kept copy's target and the size of the old content, read from its
// header; false for anything else.
bool readKeptHeader(const QString& copyPath, QString* target, qint64* size, qint64* start) {
    QFile copy(copyPath);
    if (!copy.open(QIODevice::ReadOnly)) {
        return false;
    }
    const qint64 magic = qint64(sizeof kKeptMagic) - 1;
    if (copy.read(magic) != QByteArray(kKeptMagic)) {
        return false;
    }
    const QByteArray pathLine = copy.readLine(64 * 1024);
    const QByteArray sizeLine = copy.readLine(32);
    if (!pathLine.endsWith('\n') || !sizeLine.endsWith('\n') || pathLine.size() < 3) {
        return false;
    }
    bool number = false;
    *size = sizeLine.trimmed().toLongLong(&number);
    *target = QString::fromUtf8(QByteArray::fromPercentEncoding(pathLine.chopped(1)));
    *start = copy.pos();
    return number && *size >= 0 && copy.size() == *start + *size && QDir::isAbsolutePath(*target);
}

// Whether a writer still holds the copy; a copy that cannot be opened counts
// as held, so it is left alone.
bool heldByAWriter(const QString& copyPath) {
#ifdef Q_OS_WIN
    Q_UNUSED(copyPath);
    return false;
#else
    const int fd = ::open(native(copyPath).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return true;
    }
    const bool held = !tryLock(fd);
    ::close(fd);
    return held;
#endif
}

QString fullPathOf(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

}  // namespace

std::vector<InterruptedSave> interruptedSaves() {
    std::vector<InterruptedSave> found;
    const QString folder = existingPrivateStateFolder();
    if (folder.isEmpty()) {
        return found;
    }
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QLatin1String(kMakingPrefix) + QLatin1Char('*')},
                                             QDir::Files | QDir::Hidden)) {
        // The target was not touched before its copy was whole.
        const QString copy = dir.filePath(name);
        if (!heldByAWriter(copy)) {
            QFile::remove(copy);
        }
    }
    for (const QFileInfo& entry : dir.entryInfoList({QLatin1String(kKeptPrefix) + QLatin1Char('*')},
                                                    QDir::Files, QDir::Time | QDir::Reversed)) {
        InterruptedSave save{entry.filePath(), QString(), entry.lastModified()};
        qint64 size = 0;
        qint64 start = 0;
        if (!heldByAWriter(save.copyPath) &&
            readKeptHeader(save.copyPath, &save.target, &size, &start)) {
            found.push_back(save);
        }
    }
    return found;
}

namespace {

// Whether the save was one of the file at path.
struct SameFile {
    explicit SameFile(const QString& path)
        : wanted(fullPathOf(path)), absolute(QFileInfo(path).absoluteFilePath()) {}
    bool operator()(const InterruptedSave& save) const {
        return save.target == wanted || save.target == absolute ||
               fullPathOf(save.target) == wanted;
    }
    QString wanted;
    QString absolute;
};

void settleInterruptedSavesOf(const QString& target) {
    const SameFile same(target);
    for (const InterruptedSave& save : interruptedSaves()) {
        if (same(save)) {
            QFile::remove(save.copyPath);
        }
    }
}

}  // namespace

std::optional<InterruptedSave> interruptedSaveOf(const QString& path) {
    const SameFile same(path);
    for (const InterruptedSave& save : interruptedSaves()) {
        if (same(save)) {
            return save;
        }
    }
    return std::nullopt;
}

QByteArray keptContent(const InterruptedSave& save) {
    QString target;
    qint64 size = 0;
    qint64 start = 0;
    if (!readKeptHeader(save.copyPath, &target, &size, &start)) {
        readError(save.copyPath, QStringLiteral("The kept copy is damaged."));
    }
    const QByteArray bytes = readRegularFileBytes(save.copyPath, start + size);
    if (bytes.size() != start + size) {
        readError(save.copyPath, QStringLiteral("The kept copy is damaged."));
    }
    return bytes.mid(start);
}

void restoreInterruptedSave(const InterruptedSave& save) {
    writeFileBytes(save.target, keptContent(save));
    QFile::remove(save.copyPath);
}

void dropInterruptedSave(const InterruptedSave& save) {
    QFile::remove(save.copyPath);
}

QString interruptedSaveMessage(const QString& path, const InterruptedSave& save) {
    return QStringLiteral(
               "The last save of \"%1\" was interrupted on %2, so the file may be "
               "cut; its old content is kept in \"%3\".")
        .arg(QDir::toNativeSeparators(path),
             save.madeAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             QDir::toNativeSeparators(save.copyPath));
}

bool reportInterruptedSave(const QString& path, std::ostream& err, const char* command) {
    const auto save = interruptedSaveOf(path);
    if (!save) {
        return false;
    }
    err << command << ": " << interruptedSaveMessage(path, *save).toStdString()
        << " Open it in the editor to put the old content back.\n";
    return true;
}

}  // namespace toolkit

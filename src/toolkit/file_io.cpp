#include "toolkit/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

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
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <csignal>
#include <ctime>
#endif

#include "model/app_error.h"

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

// A new file beside prefix's folder, named prefix and six random characters,
// open for writing; -1 with errno when none can be made.
int createUnique(const QString& prefix, QString* made, int mode = 0600) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < 6; ++i) {
            name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
        }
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
QString shortName(const QString& name) {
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

// Writes the file over its old content, which is kept in the temporary
// folder until the new content is on disk, and put back on any failure. The
// copy is made before the file is touched: a kill halfway through the write
// leaves it there (the README says where).
void writeInPlace(const QString& path, const QString& target, QByteArrayView bytes) {
    const int fd = openForUpdate(target);
    if (fd < 0) {
        writeError(path, systemReason(errno));
    }
    QString tempFolder = QDir::tempPath();
    if (tempFolder.isEmpty()) {
        // Qt gives no path for a temporary folder that does not exist.
        tempFolder = qEnvironmentVariable("TMPDIR");
    }
    QString keptPath;
    const int kept = createUnique(tempFolder + QStringLiteral("/brevanto-kept-") +
                                      shortName(QFileInfo(target).fileName()) + QLatin1Char('-'),
                                  &keptPath);
    int copyError = kept < 0 ? errno : 0;
    if (!copyError) {
        copyError = copyAll(fd, kept);
    }
    if (!copyError && !syncData(kept)) {
        copyError = errno;
    }
    qint64 oldSize = -1;
    if (!copyError) {
#ifdef Q_OS_WIN
        oldSize = _lseeki64(kept, 0, SEEK_END);
#else
        oldSize = ::lseek(kept, 0, SEEK_END);
#endif
    }
    if (copyError) {
        closeFile(fd);
        if (kept >= 0) {
            closeFile(kept);
            removeFile(keptPath);
        }
        writeError(path, QStringLiteral("Its folder takes no new file, so it would be written in "
                                        "place, but no copy of its old content could be kept in "
                                        "the temporary folder \"%1\" (%2); nothing was written. "
                                        "Use Save as to save it in a folder you may write to.")
                             .arg(QDir::toNativeSeparators(tempFolder),
                                  QString::fromLocal8Bit(std::strerror(copyError))));
    }
    auto dropCopy = [&] {
        closeFile(kept);
        removeFile(keptPath);
    };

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
    bool restored = seekTo(fd, 0) && seekTo(kept, 0);
    restored = restored && copyAll(kept, fd) == 0 && resizeFile(fd, oldSize) && syncData(fd);
    closeFile(fd);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (restored) {
        dropCopy();
        writeError(path, QStringLiteral("%1; the file keeps its old content.").arg(reason));
    }
    closeFile(kept);
    writeError(path, QStringLiteral("%1; the file may be cut: its old content is kept in \"%2\".")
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

// The folder's entry for the renamed file on disk as well, or the error number.
int syncFolder(const QString& folder) {
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0;  // nothing to sync through, as on some network file systems
    }
    int error = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) {
        error = errno;
    }
    ::close(fd);
    return error;
}

// The hidden file beside target that is renamed over it once complete.
struct Replacement {
    int fd = -1;
    QString tempPath;
    QString folder;
};

// Makes the hidden file for target, with the old file's bits and owner where it has
// one. False, with nothing made, where the folder takes no new file but the old
// file may be written in place; raises for any other failure.
bool openReplacement(const QString& path, const QString& target, const struct stat* old,
                     Replacement& made) {
    // A file its owner made read-only is not replaced behind the owner's back.
    if (old && ::access(native(target).constData(), W_OK) != 0) {
        writeError(path, systemReason(errno));
    }
    const QFileInfo info(target);
    made.folder = info.absolutePath();
    // A new file gets the usual bits (the umask applies); a replaced one its
    // old bits, set below, and until then none for others.
    made.fd = createUnique(
        made.folder + QStringLiteral("/.") + shortName(info.fileName()) + QLatin1Char('.'),
        &made.tempPath, old ? 0600 : 0666);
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
            ::close(made.fd);
            removeFile(made.tempPath);
            writeError(path, systemReason(error));
        }
    }
    return true;
}

// Syncs the complete hidden file and renames it over target; error is that of the
// writing, which instead drops the hidden file.
void finishReplacement(const QString& path, const QString& target, Replacement& made, int error) {
    if (!error && !syncData(made.fd)) {
        error = errno;
    }
    if (::close(made.fd) != 0 && !error && errno != EINTR) {
        error = errno;
    }
    made.fd = -1;
    if (!error && ::rename(native(made.tempPath).constData(), native(target).constData()) != 0) {
        error = errno;
    }
    if (error) {
        removeFile(made.tempPath);
        writeError(path, systemReason(error));
    }
    if (const int synced = syncFolder(made.folder)) {
        writeError(path, QStringLiteral("%1 The new content is in place, but a power loss may "
                                        "still undo the save.")
                             .arg(systemReason(synced)));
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

#endif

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
            return;
        }
        writeError(path, file.errorString());
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        writeError(path, reason);
    }
#else
    if (const int fd = ownDescriptor(path); fd >= 0) {
        writeToDescriptor(path, fd, bytes);
        return;
    }
    // A link is followed: the file it names is the one replaced.
    QString target = path;
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        target = canonical.isEmpty() ? info.symLinkTarget() : canonical;
        if (const int fd = ownDescriptor(target); fd >= 0) {
            writeToDescriptor(path, fd, bytes);
            return;
        }
    }
    struct stat st;
    if (::stat(native(target).constData(), &st) != 0) {
        if (errno != ENOENT) {
            writeError(path, systemReason(errno));
        }
        replaceFile(path, target, nullptr, bytes);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        writeNode(path, target, st, bytes, wait);
        return;
    }
    replaceFile(path, target, &st, bytes);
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
    if (ownDescriptor(path) < 0) {
        state->target = path;
        const QFileInfo info(path);
        if (info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            state->target = canonical.isEmpty() ? info.symLinkTarget() : canonical;
        }
        if (ownDescriptor(state->target) < 0) {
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
    if (m_state->direct && !m_state->committed && m_state->made.fd >= 0) {
        ::close(m_state->made.fd);
        removeFile(m_state->made.tempPath);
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

}  // namespace toolkit

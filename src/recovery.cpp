/*
 * Writes an editor's unsaved work to a text file that ends in a SHA-256 digest line, and reads
 * such files back. keep and discard just leave a request under m_mutex; the writer thread in run
 * takes the latest one, does the file work with the mutex released and reports through m_error and
 * m_idle. A lock file beside each copy tells a running editor from one that has ended, and
 * leftCopies returns a copy only while holding that lock. Long row vectors go to a second thread
 * with its own mutex, so freeing them holds up neither caller nor writer.
 */
#include "recovery.h"

#include <cerrno>
#include <cstring>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_WIN
#include <QLockFile>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "toolkit/state_folder.h"

namespace recovery {

namespace {

constexpr char kMagic[] = "BREVANTO RECOVERY 1\n";
const QString kSuffix = QStringLiteral(".recovery");
const QString kLockSuffix = QStringLiteral(".lock");
constexpr int kFields = 7;

// Cell and field texts, one line each: the separators and line ends escaped.
void escapeInto(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The percent sign is escaped too, or unescape could not tell it from an escape: "a,b"
        // becomes "a%2Cb" and "5%" becomes "5%25".
        if (u < 0x20 || c == '%' || c == ',') {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
}

void escapeInto(std::string& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    escapeInto(out, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

bool unescape(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Two digits must follow the percent sign: in "a%2" i is 1 and i + 2 equals the size 3, so
        // the text is refused.
        if (i + 2 >= text.size()) {
            return false;
        }
        const auto digit = [](char c) {
            return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        };
        const int high = digit(text[i + 1]);
        const int low = digit(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += char(high * 16 + low);
        i += 2;
    }
    return true;
}

void line(std::string& out, const char* key, const QString& value) {
    out += key;
    out += '=';
    escapeInto(out, value);
    out += '\n';
}

QString digestOf(std::string_view bytes) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                 QCryptographicHash::Sha256)
            .toHex());
}

}  // namespace

QByteArray serialise(const Snapshot& snapshot) {
    std::string out;
    out.reserve(256 + snapshot.rows.size() * 64);
    out += kMagic;
    line(out, "taken", snapshot.takenAt.toUTC().toString(Qt::ISODateWithMs));
    line(out, "name", snapshot.name);
    line(out, "slot", snapshot.slot);
    line(out, "repeat", snapshot.repeat);
    line(out, "file", snapshot.fileName);
    out += "fields=";
    // Writes exactly kFields texts, filling a short list with empty ones and leaving out extras,
    // because parse refuses any other number.
    for (int i = 0; i < kFields; ++i) {
        if (i) {
            out += ',';
        }
        escapeInto(out, i < snapshot.fields.texts.size() ? snapshot.fields.texts[i] : QString());
    }
    out += '\n';
    line(out, "effects", snapshot.fields.effects);
    line(out, "row", QString::number(snapshot.fields.row));
    line(out, "pending", snapshot.fields.pending ? QStringLiteral("1") : QStringLiteral("0"));
    // The count goes ahead of the rows so that parse can check it and size the vector before
    // reading them.
    line(out, "rows", QString::number(snapshot.rows.size()));
    for (const model::StepRecord& row : snapshot.rows) {
        for (int c = 0; c < model::kStepColumns; ++c) {
            if (c) {
                out += ',';
            }
            escapeInto(out, row.cells[std::size_t(c)].view());
        }
        out += '\n';
    }
    // Taken before "end=" is appended, so it covers the same bytes that parse hashes, from the
    // start up to endAt.
    const QString digest = digestOf(out);
    out += "end=";
    out += digest.toStdString();
    out += '\n';
    return QByteArray(out.data(), qsizetype(out.size()));
}

std::optional<Snapshot> parse(const QByteArray& bytes, QString* reason) {
    const auto fail = [&](const char* why) -> std::optional<Snapshot> {
        if (reason) {
            *reason = QString::fromLatin1(why);
        }
        return std::nullopt;
    };
    const std::string_view all(bytes.constData(), std::size_t(bytes.size()));
    // sizeof counts the terminating zero, hence the minus one. Input shorter than the heading
    // gives a shorter substr and fails the comparison.
    if (all.substr(0, sizeof kMagic - 1) != kMagic) {
        return fail("It is not a recovery copy of this program.");
    }
    // The digest line closes the copy; anything cut or changed fails it.
    const std::size_t endAt = all.rfind("end=");
    if (endAt == std::string_view::npos || all.back() != '\n' ||
        (endAt > 0 && all[endAt - 1] != '\n')) {
        return fail("It is cut short.");
    }
    // Five bytes are taken off for "end=" and the closing newline. The newline test above
    // guarantees that both are there, so the length cannot wrap below zero.
    const std::string_view digest = all.substr(endAt + 4, all.size() - endAt - 5);
    if (QString::fromLatin1(digest.data(), qsizetype(digest.size())) !=
        digestOf(all.substr(0, endAt))) {
        return fail("It is damaged.");
    }
    std::size_t at = sizeof kMagic - 1;
    const auto nextLine = [&](std::string_view& out) {
        const std::size_t nl = all.find('\n', at);
        // A newline at or past endAt belongs to the digest line, so a copy with too few lines
        // stops here and the digest is not read as data.
        if (nl == std::string_view::npos || nl >= endAt) {
            return false;
        }
        out = all.substr(at, nl - at);
        at = nl + 1;
        return true;
    };
    std::string text;
    const auto value = [&](const char* key, QString& out) {
        std::string_view l;
        const std::string prefix = std::string(key) + '=';
        if (!nextLine(l) || l.substr(0, prefix.size()) != prefix ||
            !unescape(l.substr(prefix.size()), text)) {
            return false;
        }
        out = QString::fromUtf8(text.data(), qsizetype(text.size()));
        return true;
    };
    Snapshot s;
    QString taken, row, pending, count;
    std::string_view fieldsLine;
    // Each call consumes one line, so this chain must keep the order in which serialise writes
    // them; a new line has to be added in both places.
    if (!value("taken", taken) || !value("name", s.name) || !value("slot", s.slot) ||
        !value("repeat", s.repeat) || !value("file", s.fileName) || !nextLine(fieldsLine) ||
        fieldsLine.substr(0, 7) != "fields=" || !value("effects", s.fields.effects) ||
        !value("row", row) || !value("pending", pending) || !value("rows", count)) {
        return fail("It is damaged.");
    }
    s.takenAt = QDateTime::fromString(taken, Qt::ISODateWithMs).toLocalTime();
    fieldsLine.remove_prefix(7);
    for (std::size_t from = 0;;) {
        const std::size_t comma = fieldsLine.find(',', from);
        if (!unescape(
                fieldsLine.substr(
                    from, comma == std::string_view::npos ? std::string_view::npos : comma - from),
                text)) {
            return fail("It is damaged.");
        }
        s.fields.texts << QString::fromUtf8(text.data(), qsizetype(text.size()));
        // The text after the last comma is a field as well, so the loop ends after storing it. An
        // empty line yields one empty text, which the size test below refuses.
        if (comma == std::string_view::npos) {
            break;
        }
        from = comma + 1;
    }
    bool rowOk = false;
    bool countOk = false;
    s.fields.row = row.toInt(&rowOk);
    s.fields.pending = pending == QLatin1String("1");
    const qulonglong n = count.toULongLong(&countOk);
    // A row takes at least its newline, so an honest count cannot exceed the number of bytes.
    // Testing this first keeps a wild count from driving the resize below.
    if (!s.takenAt.isValid() || s.fields.texts.size() != kFields || s.fields.effects.size() != 5 ||
        !rowOk || !countOk || n > qulonglong(bytes.size())) {
        return fail("It is damaged.");
    }
    s.rows.resize(std::size_t(n));
    for (model::StepRecord& record : s.rows) {
        std::string_view l;
        if (!nextLine(l)) {
            return fail("It is damaged.");
        }
        std::size_t from = 0;
        for (int c = 0; c < model::kStepColumns; ++c) {
            const std::size_t comma = l.find(',', from);
            const bool last = c == model::kStepColumns - 1;
            // A comma must follow every cell but the last: too few cells lack one early, too many
            // still have one in the last column, and both are refused.
            if ((comma == std::string_view::npos) != last) {
                return fail("It is damaged.");
            }
            if (!unescape(l.substr(from, last ? std::string_view::npos : comma - from), text)) {
                return fail("It is damaged.");
            }
            record.cells[std::size_t(c)] = std::string_view(text);
            from = comma + 1;
        }
    }
    // Lines left between the last counted row and the digest mean that the count and the rows
    // disagree.
    if (at != endAt) {
        return fail("It is damaged.");
    }
    return s;
}

// ---- Locks: held by a running editor, given up by the system when it ends ----

class Lock {
public:
    explicit Lock(const QString& path) : m_path(path) {}
    ~Lock() { release(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool tryLock() {
#ifdef Q_OS_WIN
        m_file = std::make_unique<QLockFile>(m_path);
        // Zero keeps a lock from being taken as stale by its age, since an editor may hold it for
        // as long as it runs.
        m_file->setStaleLockTime(0);
        return m_file->tryLock(0);
#else
        // The lock belongs to the open descriptor, so the system drops it however the process
        // ends. O_CLOEXEC keeps a started program from inheriting the descriptor and holding the
        // lock on.
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            return false;
        }
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            // With the descriptor back at -1, release does nothing after a failed try and leaves
            // the holder's lock file in place.
            m_fd = -1;
            return false;
        }
        return true;
#endif
    }
    // Gives the lock up, removing its file.
    void release() {
#ifdef Q_OS_WIN
        if (m_file) {
            m_file->unlock();
            m_file.reset();
        }
#else
        // The name is removed while the lock is still held. After closing, another process could
        // lock the file first and then lose it to this unlink.
        if (m_fd >= 0) {
            ::unlink(QFile::encodeName(m_path).constData());
            ::close(m_fd);
            m_fd = -1;
        }
#endif
    }

private:
    QString m_path;
#ifdef Q_OS_WIN
    std::unique_ptr<QLockFile> m_file;
#else
    int m_fd = -1;
#endif
};

// ---- The keeper ----

Keeper::Keeper(const QString& folder) : m_folder(folder) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // If no attempt gets a lock, for instance because the folder cannot be written, m_id stays
    // empty. The writer then neither writes nor removes a copy of its own.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QString id = QStringLiteral("effect-");
        for (int i = 0; i < 10; ++i) {
            id += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
        }
        // A name with a copy already behind it is passed over, as writing under it would replace
        // someone's unsaved work.
        if (QFileInfo::exists(m_folder + QLatin1Char('/') + id + kSuffix)) {
            continue;
        }
        auto lock = std::make_unique<Lock>(m_folder + QLatin1Char('/') + id + kLockSuffix);
        if (lock->tryLock()) {
            m_id = id;
            m_lock = std::move(lock);
            break;
        }
    }
    m_copyPath = m_folder + QLatin1Char('/') + m_id + kSuffix;
    // Started last, because run reads m_id, m_copyPath and m_lock without the mutex and they must
    // be final by then.
    m_thread = std::thread([this] { run(); });
}

Keeper::~Keeper() {
    {
        // A waiting snapshot is dropped and a last Discard put in its place, which also removes
        // the copies given to takeOver. If the writer is busy with a Keep, it finishes that, finds
        // the Discard and only then stops.
        std::lock_guard<std::mutex> hold(m_mutex);
        m_pending.reset();
        m_job = Job::Discard;
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    {
        std::lock_guard<std::mutex> hold(m_trashMutex);
        m_trashStop = true;
    }
    m_trashWake.notify_all();
    if (m_freer.joinable()) {
        m_freer.join();
    }
}

void Keeper::keep(Snapshot snapshot) {
    std::vector<model::StepRecord> replaced;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // A copy still waiting for the writer gives way to this one.
        if (m_pending) {
            // Moved out so that the old rows are not freed under the mutex, where the writer and
            // callers would wait for it.
            replaced = std::move(m_pending->rows);
        }
        m_pending = std::move(snapshot);
        m_job = Job::Keep;
    }
    m_wake.notify_all();
    dispose(std::move(replaced));
}

void Keeper::discard() {
    std::vector<model::StepRecord> dropped;
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_pending) {
            dropped = std::move(m_pending->rows);
        }
        m_pending.reset();
        m_job = Job::Discard;
    }
    m_wake.notify_all();
    dispose(std::move(dropped));
}

void Keeper::dispose(std::vector<model::StepRecord> rows) {
    // A few thousand rows are freed here at once, in well under a millisecond.
    constexpr std::size_t kFreedHere = 10000;
    // A short vector is freed by the parameter's own destructor once the call is over.
    if (rows.size() <= kFreedHere) {
        return;
    }
    // Started with the first long effect: most never need it.
    if (!m_freer.joinable()) {
        // m_freer is tested and started without a lock, so calls from more than one thread at a
        // time would race here.
        m_freer = std::thread([this] { freeTrash(); });
    }
    {
        std::lock_guard<std::mutex> hold(m_trashMutex);
        m_trash.push_back(std::move(rows));
    }
    m_trashWake.notify_all();
}

void Keeper::freeTrash() {
    std::unique_lock<std::mutex> hold(m_trashMutex);
    for (;;) {
        m_trashWake.wait(hold, [this] { return m_trashStop || !m_trash.empty(); });
        // Empty after the wait means that a stop was asked for. Trash still queued at that moment
        // is freed first, then the next round returns.
        if (m_trash.empty()) {
            return;
        }
        std::vector<std::vector<model::StepRecord>> trash = std::move(m_trash);
        m_trash.clear();
        // The freeing runs with the mutex released, so dispose can queue more rows meanwhile
        // without waiting.
        hold.unlock();
        trash.clear();
        hold.lock();
    }
}

void Keeper::takeOver(const LeftCopy& left) {
    std::lock_guard<std::mutex> hold(m_mutex);
    // The path is just noted and the writer is not woken: the file goes after the next discard, or
    // the next keep that succeeds.
    m_takenOver << left.path;
}

void Keeper::wait() {
    std::unique_lock<std::mutex> hold(m_mutex);
    // m_job alone is not enough, since run clears it as it takes a request and is still working on
    // it while m_busy is set.
    m_idle.wait(hold, [this] { return m_job == Job::None && !m_busy; });
}

bool Keeper::idle() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_job == Job::None && !m_busy;
}

QString Keeper::lastError() const {
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_error;
}

void Keeper::run() {
    std::unique_lock<std::mutex> hold(m_mutex);
    for (;;) {
        m_wake.wait(hold, [this] { return m_stop || m_job != Job::None; });
        const Job job = m_job;
        std::optional<Snapshot> snapshot = std::move(m_pending);
        m_pending.reset();
        m_job = Job::None;
        m_busy = true;
        // The list is copied along with the job. A path added during the write waits for the next
        // job, as the snapshot being written may be older than it.
        const QStringList takenOver = m_takenOver;
        hold.unlock();
        if (job == Job::Keep && snapshot && !m_id.isEmpty()) {
            writeCopy(*snapshot);
        } else if (job == Job::Discard) {
            removeCopy();
        }
        // Frees the rows before the mutex is taken again.
        snapshot.reset();
        hold.lock();
        // The left copies are replaced by this one once it is written, or
        // their work is settled.
        if ((job == Job::Keep && m_error.isEmpty() && !m_id.isEmpty()) || job == Job::Discard) {
            // After a failed write, or with no name to write under, the left copies stay, as they
            // may be the sole record of that work.
            for (const QString& path : takenOver) {
                QFile::remove(path);
                m_takenOver.removeOne(path);
            }
        }
        m_busy = false;
        // A request that came in during the work leaves m_job set, so waiters sleep on until that
        // one is carried out too.
        if (m_job == Job::None) {
            m_idle.notify_all();
        }
        if (m_stop && m_job == Job::None) {
            break;
        }
    }
    hold.unlock();
    // The lock goes after the last removal of the copy. Released earlier, another starting editor
    // could take the copy for an abandoned one and offer it.
    if (m_lock) {
        m_lock->release();
    }
}

// Called with m_mutex free, as it locks it at the end to store the result; std::mutex cannot be
// locked twice by one thread.
void Keeper::writeCopy(const Snapshot& snapshot) {
    const QByteArray bytes = serialise(snapshot);
    QString error;
#ifdef Q_OS_WIN
    // QSaveFile writes to a temporary file and replaces the copy at commit, so a failure before
    // that leaves the last copy as it was.
    QSaveFile file(m_copyPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
    }
#else
    // Written whole under another name, synced, then renamed over the last
    // copy and the folder synced: a kill or a power cut leaves one whole copy.
    const QString part = m_folder + QStringLiteral("/.") + m_id + kSuffix + QStringLiteral(".part");
    const QByteArray partName = QFile::encodeName(part);
    const int fd = ::open(partName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // write may take fewer bytes than offered, so done moves on by n and the loop offers the
        // rest; zero or an error ends it.
        ok = n > 0;
        done += ok ? n : 0;
    }
    // The data must reach the disk before the rename does, or a power cut could leave the final
    // name on an incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // The reason of the step that failed, not a leftover of an earlier call.
    int failure = ok ? 0 : errno;
    // errno has been saved by now, since close may overwrite it.
    if (fd >= 0) {
        ::close(fd);
    }
    if (ok && ::rename(partName.constData(), QFile::encodeName(m_copyPath).constData()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        // Should errno have been zero, ENOSPC supplies the text, so that the message does not
        // report success.
        error = QString::fromLocal8Bit(std::strerror(failure ? failure : ENOSPC));
        ::unlink(partName.constData());
    } else if (!toolkit::syncFolderEntries(m_folder)) {
        // The new copy is in place by now, but its name may not survive a power cut. Reporting an
        // error makes run keep the left copies.
        error = QString::fromLocal8Bit(std::strerror(errno));
    }
#endif
    std::lock_guard<std::mutex> hold(m_mutex);
    // An empty text is stored as well, which clears the failure of an earlier write.
    m_error = error;
}

void Keeper::removeCopy() {
    if (m_id.isEmpty()) {
        return;
    }
    // Skips the folder sync when no copy was ever written.
    if (QFile::exists(m_copyPath)) {
        QFile::remove(m_copyPath);
        toolkit::syncFolderEntries(m_folder);
    }
    std::lock_guard<std::mutex> hold(m_mutex);
    m_error.clear();
}

std::vector<LeftCopy> Keeper::leftCopies(QStringList* setAside) const {
    std::vector<LeftCopy> found;
    const QDir dir(m_folder);
    // Locks and half-written copies of editors that ended with nothing unsaved.
    for (const QFileInfo& entry :
         dir.entryInfoList({QLatin1Char('*') + kLockSuffix}, QDir::Files)) {
        const QString id = entry.completeBaseName();
        // A lock with a copy beside it is left to the second loop, and this editor's own lock is
        // not touched.
        if (id != m_id && !QFileInfo::exists(dir.filePath(id + kSuffix))) {
            // If the lock is obtained, its editor has ended, and the destructor removes the lock
            // file at the end of the block. If not, a running editor has nothing unsaved and its
            // files stay.
            Lock stale(entry.filePath());
            if (stale.tryLock()) {
                QFile::remove(
                    dir.filePath(QLatin1Char('.') + id + kSuffix + QStringLiteral(".part")));
            }
        }
    }
    // QDir::Time alone lists the newest first; Reversed turns that round.
    const QFileInfoList entries =
        dir.entryInfoList({QLatin1Char('*') + kSuffix}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QFileInfo& entry : entries) {
        const QString id = entry.completeBaseName();
        if (id == m_id) {
            continue;
        }
        // Shared because it travels in the LeftCopy: the copy stays locked against other editors
        // until the last holder lets go. On the paths that continue, it is released at once.
        auto lock = std::make_shared<Lock>(m_folder + QLatin1Char('/') + id + kLockSuffix);
        if (!lock->tryLock()) {
            continue;  // its editor still runs
        }
        // A newer copy its editor was writing when it ended is never whole.
        QFile::remove(dir.filePath(QLatin1Char('.') + id + kSuffix + QStringLiteral(".part")));
        QString reason;
        std::optional<Snapshot> snapshot;
#ifndef Q_OS_WIN
        struct stat st;
        // lstat looks at the entry itself, so a symbolic link fails the regular-file test and is
        // refused before anything is opened.
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &st) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            reason = QStringLiteral("It belongs to another user.");
        }
#endif
        if (reason.isEmpty()) {
            QFile file(entry.filePath());
            // An effect of eight million steps, as Load takes, with room to spare.
            if (!file.open(QIODevice::ReadOnly) || file.size() > qint64(2048) * 1024 * 1024) {
                reason = QStringLiteral("It cannot be read.");
            } else {
                snapshot = parse(file.readAll(), &reason);
            }
        }
        if (!snapshot) {
            const QString aside = entry.filePath() + QStringLiteral(".set-aside");
            // QFile::rename does not replace an existing file, so an older one set aside under
            // this name has to go first. The new ending no longer matches the filter, so the file
            // is not listed again.
            QFile::remove(aside);
            QFile::rename(entry.filePath(), aside);
            if (setAside) {
                *setAside << QStringLiteral(
                                 "A recovery copy of an unsaved effect could not be "
                                 "used: %1 It was set aside as \"%2\".")
                                 .arg(reason, QDir::toNativeSeparators(aside));
            }
            continue;
        }
        found.push_back(LeftCopy{entry.filePath(), std::move(*snapshot), lock});
    }
    return found;
}

void Keeper::drop(const LeftCopy& left) {
    // Deletes the copy at once, unlike takeOver. The lock stays with the LeftCopy and is given up
    // when its last holder goes.
    QFile::remove(left.path);
}

}  // namespace recovery

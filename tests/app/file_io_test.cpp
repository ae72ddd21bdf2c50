// Writing and reading files on every road: replacing a regular file, writing
// in place where its folder takes no new file (under a full disk, a failing
// write and kills at random moments), named pipes, devices and the
// program's own descriptors, and reading only regular files of bounded size.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "brev/brev.h"
#include "model/app_error.h"
#include "test_support.h"
#include "toolkit/file_io.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

// The message of the error the call raises, or "" when it raises none.
template <typename Call>
QString errorOf(Call call) {
    try {
        call();
    } catch (const model::AppError& e) {
        return QString::fromStdString(e.what());
    }
    return QString();
}

QByteArray lines(const char* word, int count) {
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += word + QByteArray::number(i) + "\r\n";
    }
    return text;
}

#ifndef _WIN32

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(native(path).constData(), &st);
    return st;
}

// The outcome of a write made by a child process.
struct ChildResult {
    bool exited = false;
    int code = -1;  // 0 written, 1 refused with message, 100 could not drop root
    QString message;
};

// A write in a child process: as "nobody" when the tests run as root (a
// folder's permissions do not bind root), with TMPDIR set to tempFolder, and
// optionally with files limited to sizeLimit bytes (writes beyond fail).
class ChildWrite {
public:
    ChildWrite(const QString& file, const QByteArray& bytes, const QString& tempFolder,
               rlim_t sizeLimit = RLIM_INFINITY)
        : ChildWrite(
              tempFolder, [file, bytes] { toolkit::writeFileBytes(file, bytes); }, sizeLimit) {}
    // Any work of the writer's user; an AppError it raises gives code 1 and
    // its message, a code it throws as int that code.
    ChildWrite(const QString& tempFolder, const std::function<void()>& work,
               rlim_t sizeLimit = RLIM_INFINITY) {
        int ends[2];
        if (::pipe(ends) != 0) {
            return;
        }
        const passwd* nobody = ::getpwnam("nobody");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ends[0]);
            if (::geteuid() == 0 && (!nobody || ::setgid(nobody->pw_gid) != 0 ||
                                     ::setuid(nobody->pw_uid) != 0 || ::geteuid() == 0)) {
                ::_exit(100);
            }
            ::setenv("TMPDIR", native(tempFolder).constData(), 1);
            ::setenv("XDG_STATE_HOME", native(tempFolder).constData(), 1);
            if (sizeLimit != RLIM_INFINITY) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{sizeLimit, sizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            try {
                work();
                ::_exit(0);
            } catch (int code) {
                ::_exit(code);
            } catch (const model::AppError& e) {
                const std::string message = e.what();
                [[maybe_unused]] const ssize_t n = ::write(ends[1], message.data(), message.size());
                ::_exit(1);
            }
        }
        ::close(ends[1]);
        m_message = ends[0];
    }
    ~ChildWrite() { finish(); }

    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
        }
    }

    ChildResult finish() {
        if (m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, 0) == m_pid) {
                m_result.exited = WIFEXITED(status);
                m_result.code = m_result.exited ? WEXITSTATUS(status) : -1;
            }
            m_pid = -1;
            QByteArray text;
            char buffer[4096];
            ssize_t got;
            while ((got = ::read(m_message, buffer, sizeof buffer)) > 0) {
                text.append(buffer, got);
            }
            ::close(m_message);
            m_result.message = QString::fromLocal8Bit(text);
        }
        return m_result;
    }

private:
    pid_t m_pid = -1;
    int m_message = -1;
    ChildResult m_result;
};

// A folder that takes no new file, holding one file that anyone may write,
// and a temporary folder for the writer's copies, in a folder all may enter.
class LockedFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(native(dir.path()).constData(), 0755), 0);
        base = dir.path();
    }
    void TearDown() override {
        if (!folder.isEmpty()) {
            ::chmod(native(folder).constData(), 0755);
        }
    }

    // Makes base/locked/effect.brev holding old, the folder closed to new
    // files, and base/tmp open to all.
    void makeFiles(const QByteArray& old) {
        folder = base + QStringLiteral("/locked");
        temp = base + QStringLiteral("/tmp");
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(temp));
        ASSERT_EQ(::chmod(native(temp).constData(), 0777), 0);
        file = folder + QStringLiteral("/effect.brev");
        writeFile(file, old);
        ASSERT_EQ(::chmod(native(file).constData(), 0666), 0);
        lock();
    }
    void lock() { ASSERT_EQ(::chmod(native(folder).constData(), 0555), 0); }
    // Open to new files from anyone, the writer who is not root among them.
    void unlock() { ASSERT_EQ(::chmod(native(folder).constData(), 0777), 0); }

    QStringList keptCopies() const {
        return QDir(keptFolder())
            .entryList({QStringLiteral("*kept-*")}, QDir::Files | QDir::Hidden);
    }
    // Where the writer keeps the old content: the writing user's private state folder.
    QString keptFolder() const { return temp + QStringLiteral("/brevanto/recovery"); }
    // Whether the child could write as a user the folder binds.
    static bool skipped(const ChildResult& result) { return result.exited && result.code == 100; }

    QTemporaryDir dir;
    QString base;
    QString folder;
    QString temp;
    QString file;
};

constexpr const char* kNoUser =
    "running as root, and no user 'nobody' to write as: a folder's permissions do not bind root";

TEST_F(LockedFolderTest, InPlaceWritesKeepTheFileAndDropTheirCopy) {
    makeFiles(lines("old ", 20));
    const ino_t inode = statOf(file).st_ino;
    const QByteArray fresh = lines("new ", 5);
    ChildWrite write(file, fresh, temp);
    const ChildResult result = write.finish();
    if (skipped(result)) {
        GTEST_SKIP() << kNoUser;
    }
    EXPECT_EQ(result.code, 0) << result.message.toStdString();
    EXPECT_EQ(contents(file), fresh);
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(' ').toStdString();
}

TEST_F(LockedFolderTest, WithoutRoomForACopyNothingIsWrittenAndSaveAsIsNamed) {
    const QByteArray old = lines("old ", 20);
    makeFiles(old);
    const struct {
        const char* name;
        QString tempFolder;
    } cases[] = {
        {"temporary folder missing", base + QStringLiteral("/none")},
        {"temporary folder closed", folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChildWrite write(file, lines("new ", 5), c.tempFolder);
        const ChildResult result = write.finish();
        if (skipped(result)) {
            GTEST_SKIP() << kNoUser;
        }
        EXPECT_EQ(result.code, 1);
        EXPECT_TRUE(result.message.contains(QStringLiteral("no copy of its old content")))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("Save as")))
            << result.message.toStdString();
        EXPECT_EQ(contents(file), old);
    }
}

TEST_F(LockedFolderTest, AWriteThatFailsHalfwayPutsTheOldContentBack) {
    const QByteArray old = lines("old ", 20);
    makeFiles(old);
    // Files may not grow past 8 KiB: the first write is cut, the next refused.
    ChildWrite write(file, lines("new ", 20000), temp, 8192);
    const ChildResult result = write.finish();
    if (skipped(result)) {
        GTEST_SKIP() << kNoUser;
    }
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(result.message.contains(QString::fromLocal8Bit(strerror(EFBIG))))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("keeps its old content")))
        << result.message.toStdString();
    EXPECT_EQ(contents(file), old);
    EXPECT_TRUE(keptCopies().isEmpty());
}

// A small file system of its own, mounted over a folder while alive.
class SmallDisk {
public:
    SmallDisk(const QString& at, const char* size) : m_at(at) {
        QDir().mkpath(at);
        const QByteArray options = QByteArray("size=") + size + ",mode=0755";
        m_mounted = ::mount("tmpfs", native(at).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted) {
            ::umount2(native(m_at).constData(), MNT_DETACH);
        }
    }
    bool mounted() const { return m_mounted; }
    // Fills it until only about bytes are free.
    void leaveFree(qint64 bytes) {
        struct statvfs room;
        ::statvfs(native(m_at).constData(), &room);
        const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize);
        QFile filler(m_at + QStringLiteral("/filler"));
        filler.open(QIODevice::WriteOnly);
        filler.write(QByteArray(qsizetype(std::max<qint64>(0, free - bytes)), 'f'));
    }

private:
    QString m_at;
    bool m_mounted = false;
};

TEST_F(LockedFolderTest, AFullDiskKeepsTheOldFileAndSaysNoSpaceLeft) {
    const QByteArray old = lines("old ", 6);
    const QByteArray fresh = lines("new ", 20000);
    SmallDisk disk(base + QStringLiteral("/disk"), "512k");
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    }
    base = base + QStringLiteral("/disk");
    makeFiles(old);
    temp = dir.path() + QStringLiteral("/tmp");  // the copies go beside, not onto the full disk
    ASSERT_TRUE(QDir().mkpath(temp));
    ::chmod(native(temp).constData(), 0777);
    disk.leaveFree(64 * 1024);
    const QString noSpace = QString::fromLocal8Bit(strerror(ENOSPC));
    const struct {
        const char* name;
        bool locked;
    } cases[] = {{"written in place", true}, {"replaced, its first write cut short", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.locked) {
            lock();
        } else {
            unlock();
        }
        ChildWrite write(file, fresh, temp);
        const ChildResult result = write.finish();
        if (skipped(result)) {
            GTEST_SKIP() << kNoUser;
        }
        EXPECT_EQ(result.code, 1);
        EXPECT_TRUE(result.message.contains(noSpace)) << result.message.toStdString();
        EXPECT_FALSE(result.message.contains(QStringLiteral("Unknown error")));
        EXPECT_EQ(contents(file), old);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"effect.brev"});
        EXPECT_TRUE(keptCopies().isEmpty());
    }
}

// Whether name is that of a hidden new file of the target's writer: ".",
// the target's name, "." and six letters or digits.
bool isHiddenNewName(const QString& name, const QString& target) {
    const QString prefix = QLatin1Char('.') + target + QLatin1Char('.');
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) {
        return false;
    }
    for (const QChar c : name.mid(prefix.size())) {
        if (!(c.isDigit() || (c.toLatin1() >= 'a' && c.toLatin1() <= 'z') ||
              (c.toLatin1() >= 'A' && c.toLatin1() <= 'Z'))) {
            return false;
        }
    }
    return true;
}

// Kills the writer at random moments of its write. Each outcome must be the
// whole new content, or the whole old one; where the file may be cut, the
// writer's user is told at the next reading (brev check and brev info end
// with status 1) and the old content, restored through the writer, is the
// old file byte for byte. Replacing leaves nothing beside the file but, when
// killed just before its rename, the whole new content under the writer's
// hidden name, which the next write of the file removes.
TEST_F(LockedFolderTest, AKillAtAnyMomentLeavesTheOldOrTheNewContent) {
    const QByteArray old = lines("old step line ", 150000);
    const QByteArray fresh = lines("a new step line ", 400000);
    makeFiles(old);
    std::random_device seeds;
    const unsigned seed = seeds();
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "written in place" : "replaced");
        if (locked) {
            lock();
        } else {
            unlock();
        }
        // How long one whole write takes here, to kill within it.
        const auto start = std::chrono::steady_clock::now();
        {
            ChildWrite write(file, fresh, temp);
            const ChildResult result = write.finish();
            if (skipped(result)) {
                GTEST_SKIP() << kNoUser;
            }
            ASSERT_EQ(result.code, 0) << result.message.toStdString();
        }
        const auto whole = std::chrono::steady_clock::now() - start;
        const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
        int outcomes[3] = {0, 0, 0};  // old, new, old put back from its copy
        int leftovers = 0;
        for (int kill = 0; kill < 20; ++kill) {
            unlock();
            writeFile(file, old);
            ::chmod(native(file).constData(), 0666);
            if (locked) {
                lock();
            }
            ChildWrite write(file, fresh, temp);
            std::this_thread::sleep_for(std::chrono::microseconds(
                std::uniform_int_distribution<long long>(0, span + span / 5)(random)));
            write.kill();
            write.finish();
            // A kill between the new content's hidden name and its rename
            // leaves it beside the file, whole; nothing else is ever left.
            QStringList beside = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            beside.removeOne(QStringLiteral("effect.brev"));
            const QByteArray now = contents(file);
            EXPECT_LE(beside.size(), 1)
                << "left beside the file: " << beside.join(' ').toStdString();
            for (const QString& left : beside) {
                EXPECT_TRUE(isHiddenNewName(left, "effect.brev"))
                    << "left beside the file: " << left.toStdString();
                EXPECT_TRUE(contents(folder + QLatin1Char('/') + left) == fresh)
                    << "a hidden file that is not the whole new content: " << left.toStdString();
                EXPECT_TRUE(now == old) << "the new content is both in place and beside it";
            }
            // The next reading, as the writer's user: told, and offered the old content.
            const QString target = file;
            ChildWrite reading(temp, [target] {
                std::ostringstream out;
                std::ostringstream err;
                std::istringstream in;
                const std::string path = QFile::encodeName(target).toStdString();
                const int check = brev::run({"check", path}, {in, out, err});
                const int info = brev::run({"info", path}, {in, out, err});
                const bool interrupted = toolkit::interruptedSaveOf(target).has_value();
                const bool told = err.str().find("was interrupted") != std::string::npos;
                if (!interrupted) {
                    throw told ? 11 : 10;
                }
                if (check != 1 || info != 1 || !told) {
                    throw 12;
                }
                toolkit::restoreInterruptedSave(*toolkit::interruptedSaveOf(target));
                throw toolkit::interruptedSaveOf(target) ? 13 : 20;
            });
            const ChildResult told = reading.finish();
            if (told.code == 10) {
                ASSERT_TRUE(now == old || now == fresh)
                    << "a cut file, and no copy of its old content: " << now.size() << " bytes";
                ++outcomes[now == old ? 0 : 1];
            } else {
                ASSERT_TRUE(locked) << "a replaced file left a kept copy";
                ASSERT_EQ(told.code, 20)
                    << "the interrupted save was not told or not put back: " << told.code << " "
                    << told.message.toStdString();
                ASSERT_EQ(contents(file), old) << "the old content did not come back whole";
                ++outcomes[2];
            }
            EXPECT_TRUE(keptCopies().isEmpty()) << keptCopies().join(' ').toStdString();
            if (!beside.isEmpty()) {
                ++leftovers;
                // The next write of the file, by the same user, removes it.
                if (locked) {
                    unlock();
                }
                ChildWrite next(file, old, temp);
                EXPECT_EQ(next.finish().code, 0);
                EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                          QStringList{"effect.brev"})
                    << "left beside the file after the next write";
                EXPECT_TRUE(contents(file) == old);
            }
        }
        std::cout << (locked ? "in place: " : "replaced: ") << outcomes[0] << " old, "
                  << outcomes[1] << " new, " << outcomes[2] << " put back from the copy, "
                  << leftovers << " new content left beside it, in writes of " << span << " us\n";
    }
}

// A lock on a file, taken by a child process and held until release().
class LockHolder {
public:
    explicit LockHolder(const QString& path) {
        const QByteArray name = native(path);
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) {
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const int fd = ::open(name.constData(), O_RDONLY);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            [[maybe_unused]] const ssize_t n = ::write(ready[1], &held, 1);
            char c;
            while (::read(hold[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        m_release = hold[1];
        char held = 'n';
        m_held = ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { release(); }
    bool held() const { return m_held; }
    void release() {
        if (m_pid > 0) {
            ::close(m_release);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

// A writer killed between naming the new content and renaming it over the
// file leaves it beside the file, under its hidden name. The next write of
// the file, on each road, and the editor's Load remove exactly such
// leftovers: files of that name that no running writer holds, regular, the
// user's own and with no other name; nothing else, and no link is followed.
TEST(FileWriteTest, TheNextWriteRemovesWhatAKilledWriterLeftAndNothingElse) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* next;
        std::function<void(const QString& folder)> run;
        bool writes;
    } cases[] = {
        {"a write",
         [](const QString& folder) {
             toolkit::writeFileBytes(folder + QStringLiteral("/effect.brev"), "new");
         },
         true},
        {"a write through a link",
         [](const QString& folder) {
             toolkit::writeFileBytes(folder + QStringLiteral("/link.brev"), "new");
         },
         true},
        {"a write of pieces",
         [](const QString& folder) {
             toolkit::PieceWriter writer(folder + QStringLiteral("/effect.brev"));
             writer.write("ne");
             writer.write("w");
             writer.commit();
         },
         true},
        {"a write that makes the file anew",
         [](const QString& folder) {
             QFile::remove(folder + QStringLiteral("/effect.brev"));
             toolkit::writeFileBytes(folder + QStringLiteral("/effect.brev"), "new");
         },
         true},
        {"loading it",
         [](const QString& folder) {
             toolkit::removeAbandonedReplacements(folder + QStringLiteral("/effect.brev"));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("effects"));
        const QString outside = dir.filePath(QStringLiteral("outside.brev"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const auto at = [&](const char* name) { return folder + QLatin1Char('/') + name; };
        writeFile(at("effect.brev"), "old");
        writeFile(outside, "outside");
        ASSERT_EQ(::symlink("effect.brev", native(at("link.brev")).constData()), 0);
        // Left by killed writers of effect.brev: removed.
        const QStringList abandoned{".effect.brev.Ab3dE9", ".effect.brev.z0Y1x2"};
        for (const QString& name : abandoned) {
            writeFile(folder + QLatin1Char('/') + name, "new content of a killed writer");
        }
        // Everything else stays.
        QStringList kept{"effect.brev", "link.brev", ".effect.brev.Held01"};
        writeFile(at(".effect.brev.Held01"), "a running writer's");
        for (const char* name : {".effect.brev.swp", ".effect.brev.Ab3dE", ".effect.brev.Ab3dE9x",
                                 ".effect.brev.Ab-dE9", ".link.brev.Ab3dE9", ".other.brev.Ab3dE9",
                                 "effect.brev.Ab3dE9", ".effect.brevAb3dE9x"}) {
            writeFile(at(name), "another program's");
            kept << name;
        }
        ASSERT_EQ(
            ::symlink(native(outside).constData(), native(at(".effect.brev.Link01")).constData()),
            0);
        ASSERT_EQ(::symlink("missing", native(at(".effect.brev.Link02")).constData()), 0);
        writeFile(at(".effect.brev.Hard01"), "two names");
        ASSERT_EQ(::link(native(at(".effect.brev.Hard01")).constData(),
                         native(at("second name")).constData()),
                  0);
        ASSERT_EQ(::mkfifo(native(at(".effect.brev.Fifo01")).constData(), 0600), 0);
        ASSERT_TRUE(QDir().mkpath(at(".effect.brev.Dir001")));
        kept << ".effect.brev.Link01"
             << ".effect.brev.Link02"
             << ".effect.brev.Hard01"
             << "second name"
             << ".effect.brev.Fifo01"
             << ".effect.brev.Dir001";
        if (root) {
            // Another user's, as root can make one.
            writeFile(at(".effect.brev.Other1"), "another user's");
            ASSERT_EQ(::chown(native(at(".effect.brev.Other1")).constData(), 65534, 65534), 0);
            kept << ".effect.brev.Other1";
        }
        LockHolder running(at(".effect.brev.Held01"));
        ASSERT_TRUE(running.held());

        EXPECT_EQ(errorOf([&] { c.run(folder); }), QString());

        const QDir::Filters all =
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        QStringList now = QDir(folder).entryList(all, QDir::Name);
        kept.sort();
        now.sort();
        EXPECT_EQ(now, kept);
        EXPECT_EQ(contents(at("effect.brev")), c.writes ? "new" : "old");
        EXPECT_EQ(contents(outside), "outside");
        EXPECT_EQ(contents(at(".effect.brev.Held01")), "a running writer's");
        EXPECT_TRUE(QFileInfo(at("link.brev")).isSymLink());

        // Once its writer is gone, it too is abandoned.
        running.release();
        c.run(folder);
        kept.removeOne(QStringLiteral(".effect.brev.Held01"));
        now = QDir(folder).entryList(all, QDir::Name);
        now.sort();
        EXPECT_EQ(now, kept);
    }
}

TEST(FileWriteTest, ReplacingKeepsThePermissionBits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const bool root = ::geteuid() == 0;
    for (const mode_t mode : {0644, 0600, 0640, 0755, 0444, 0400}) {
        SCOPED_TRACE("mode " + QString::number(mode, 8).toStdString());
        const QString file = dir.filePath(QStringLiteral("effect.brev"));
        QFile::remove(file);
        writeFile(file, "old");
        ASSERT_EQ(::chmod(native(file).constData(), mode), 0);
        const QString error = errorOf([&] { toolkit::writeFileBytes(file, "new"); });
        if ((mode & 0200) || root) {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(contents(file), "new");
        } else {
            // Its owner made it read-only: it stays as it is.
            EXPECT_TRUE(error.contains(QString::fromLocal8Bit(strerror(EACCES))))
                << error.toStdString();
            EXPECT_EQ(contents(file), "old");
        }
        EXPECT_EQ(statOf(file).st_mode & 07777, mode);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"effect.brev"});
    }
}

TEST(FileWriteTest, ANamedPipeIsWrittenNotReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0644), 0);

    // Nothing reads: refused at once where the writer may not wait.
    const QString refused = errorOf([&] { toolkit::writeFileBytes(fifo, "effect"); });
    EXPECT_TRUE(refused.contains(QStringLiteral("no program reads from it")))
        << refused.toStdString();
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));

    for (const toolkit::PipeWait wait : {toolkit::PipeWait::Refuse, toolkit::PipeWait::Wait}) {
        const int reader = ::open(native(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        EXPECT_EQ(errorOf([&] { toolkit::writeFileBytes(fifo, "#1,Sunrise,2,#\r\n$,1$", wait); }),
                  QString());
        char got[64] = {};
        EXPECT_EQ(::read(reader, got, sizeof got), 20);
        EXPECT_STREQ(got, "#1,Sunrise,2,#\r\n$,1$");
        ::close(reader);
        EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));
    }

    // A reader that goes away gives an error, not the end of the program:
    // it takes one byte, once the writer is at work, and leaves.
    const int reader = ::open(native(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A writer of the test's own, so that the read below waits for bytes
    // instead of seeing the end at once.
    const int held = ::open(native(fifo).constData(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    QString broken;
    std::thread writer([&] {
        broken = errorOf([&] { toolkit::writeFileBytes(fifo, QByteArray(1 << 20, 'x')); });
    });
    ::fcntl(reader, F_SETFL, ::fcntl(reader, F_GETFL) & ~O_NONBLOCK);
    char first = 0;
    EXPECT_EQ(::read(reader, &first, 1), 1);
    ::close(reader);
    writer.join();
    ::close(held);
    EXPECT_TRUE(broken.contains(QString::fromLocal8Bit(strerror(EPIPE)))) << broken.toStdString();
}

TEST(FileWriteTest, DevicesAreWrittenOrRefusedNeverReplaced) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making device nodes takes root";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString noSpace = QString::fromLocal8Bit(strerror(ENOSPC));
    const struct {
        const char* name;
        mode_t kind;
        dev_t device;
        const char* error;  // in the message, or none
    } cases[] = {
        {"null", S_IFCHR, makedev(1, 3), nullptr},
        {"full", S_IFCHR, makedev(1, 7), "No space"},
        {"disk", S_IFBLK, makedev(7, 250), "block device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString node = dir.filePath(QString::fromLatin1(c.name));
        if (::mknod(native(node).constData(), c.kind | 0666, c.device) != 0) {
            GTEST_SKIP() << "device nodes cannot be made here: " << strerror(errno);
        }
        if (c.kind == S_IFCHR) {
            const int probe = ::open(native(node).constData(), O_WRONLY);
            if (probe < 0) {
                GTEST_SKIP() << "devices cannot be opened in the test's folder: "
                             << strerror(errno);
            }
            ::close(probe);
        }
        const QString error = errorOf([&] { toolkit::writeFileBytes(node, "effect"); });
        if (c.error) {
            const QString expected =
                std::string(c.error) == "No space" ? noSpace : QString::fromLatin1(c.error);
            EXPECT_TRUE(error.contains(expected)) << error.toStdString();
        } else {
            EXPECT_EQ(error, QString());
        }
        const struct stat after = statOf(node);
        EXPECT_EQ(after.st_mode & S_IFMT, c.kind);
        EXPECT_EQ(after.st_rdev, c.device);
    }
}

TEST(FileWriteTest, SocketsAndFoldersAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString socketPath = dir.filePath(QStringLiteral("socket"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = native(socketPath);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        QString path;
        QString error;
        mode_t kind;
    } cases[] = {
        {socketPath, QStringLiteral("socket"), S_IFSOCK},
        {folder, QString::fromLocal8Bit(strerror(EISDIR)), S_IFDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString error = errorOf([&] { toolkit::writeFileBytes(c.path, "effect"); });
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file \"") + c.path))
            << error.toStdString();
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(statOf(c.path).st_mode & S_IFMT, c.kind);
    }
    ::close(listening);
}

TEST(FileWriteTest, TheProgramsOwnDescriptorsAreWrittenAsTheyAre) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // As "brev write ... -o /dev/stdout >> effect.brev" gives it: appended to.
    const QString file = dir.filePath(QStringLiteral("effect.brev"));
    writeFile(file, "old\r\n");
    const int fd = ::open(native(file).constData(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const ino_t inode = statOf(file).st_ino;
    for (const QString& path :
         {QStringLiteral("/dev/fd/%1").arg(fd), QStringLiteral("/proc/self/fd/%1").arg(fd),
          QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(fd)}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(errorOf([&] { toolkit::writeFileBytes(path, "more\r\n"); }), QString());
    }
    ::close(fd);
    EXPECT_EQ(contents(file), "old\r\nmore\r\nmore\r\nmore\r\n");
    EXPECT_EQ(statOf(file).st_ino, inode);
    // Closed, it names nothing to write, and nothing is made in its place.
    const QString closed = QStringLiteral("/dev/fd/%1").arg(fd);
    EXPECT_TRUE(errorOf([&] {
                    toolkit::writeFileBytes(closed, "more");
                }).contains(QString::fromLocal8Bit(strerror(EBADF))));
    EXPECT_EQ(contents(file), "old\r\nmore\r\nmore\r\nmore\r\n");
}

TEST(FileReadTest, OnlyRegularFilesOfBoundedSizeAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(native(fifo).constData(), 0644), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.brev"));
    ASSERT_EQ(::symlink("/dev/zero", native(zero).constData()), 0);
    const QString file = dir.filePath(QStringLiteral("effect.brev"));
    writeFile(file, QByteArray(100, 'x'));
    const struct {
        QString path;
        qint64 limit;
        const char* error;  // in the message, or none
    } cases[] = {
        {fifo, toolkit::kMaxLoadBytes, "It is a named pipe, not a file"},
        {zero, toolkit::kMaxLoadBytes, "It is a character device, not a file"},
        {dir.path(), toolkit::kMaxLoadBytes, "It is a folder, not a file"},
        {file, 99, "It holds 100 bytes"},
        {file, 100, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " up to " + std::to_string(c.limit));
        QByteArray bytes;
        const QString error =
            errorOf([&] { bytes = toolkit::readRegularFileBytes(c.path, c.limit); });
        if (c.error) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file \"") + c.path))
                << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();
        } else {
            EXPECT_EQ(error, QString());
            EXPECT_EQ(bytes, QByteArray(100, 'x'));
        }
    }
}

#else

TEST(FileWriteTest, PipesDevicesAndInPlaceWrites) {
    GTEST_SKIP() << "named pipes, device nodes, small mounts and other users are tested on "
                    "POSIX systems";
}

#endif  // !_WIN32

TEST(FileWriteTest, ANewFileAndAReplacedOneHoldExactlyTheBytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("effect.brev"));
    for (const QByteArray& bytes :
         {lines("first ", 3), lines("second, longer ", 50), QByteArray()}) {
        EXPECT_EQ(errorOf([&] { toolkit::writeFileBytes(file, bytes); }), QString());
        EXPECT_EQ(contents(file), bytes);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"effect.brev"});
    }
}

}  // namespace

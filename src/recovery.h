#pragma once

// The recovery copy: while an effect has unsaved changes, everything a Save
// would lose is kept in the user's private state folder, so that a crash, a
// kill or a power cut loses at most the last second of work. Each running
// editor holds a lock on its own copy; a copy whose editor no longer runs is
// offered at the next start.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "model/step_record.h"

namespace recovery {

// The value fields as shown: their texts, the smooth (S) or edge (E) choice
// of the red, green, blue and white channels and of all of them, the row
// they show and whether they hold values not stored into it.
struct Fields {
    QStringList texts;  // duration, red, green, blue, white, white share, colour share
    QString effects;    // five letters
    int row = 0;
    bool pending = false;
};

struct Snapshot {
    QString name;
    QString slot;
    QString repeat;
    QString fileName;
    std::vector<model::StepRecord> rows;
    Fields fields;
    QDateTime takenAt;
};

// The copy's bytes, checked by a digest at their end.
QByteArray serialise(const Snapshot& snapshot);
// The snapshot, or nothing with the reason: damaged, cut or not a copy.
std::optional<Snapshot> parse(const QByteArray& bytes, QString* reason);

class Lock;

// A copy left by an editor that no longer runs, held locked while offered.
struct LeftCopy {
    QString path;
    Snapshot snapshot;
    std::shared_ptr<Lock> lock;
};

// This editor's copy, written on a thread of its own: keep() and discard()
// return at once, and the latest request wins over one not yet carried out.
class Keeper {
public:
    // A folder of the user's own; the copy is named after this process.
    explicit Keeper(const QString& folder);
    // The end of the program: the copy goes, the work having been settled.
    ~Keeper();
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

    void keep(Snapshot snapshot);
    void discard();
    // Rows no longer wanted; many are freed on a thread of their own, as
    // freeing a million rows takes longer than a frame. Called on the
    // window's thread, as keep() and discard() are.
    void dispose(std::vector<model::StepRecord> rows);
    // Removes a left copy once this editor's own copy has replaced it (or
    // the work is saved).
    void takeOver(const LeftCopy& left);
    // Waits until every request so far is carried out.
    void wait();
    // Whether every request so far is carried out.
    bool idle() const;

    QString folder() const { return m_folder; }
    QString copyPath() const { return m_copyPath; }
    // The last write's failure, if any.
    QString lastError() const;

    // The copies whose editors no longer run, oldest first. Damaged and
    // foreign ones are renamed aside; *setAside gets a message for each.
    std::vector<LeftCopy> leftCopies(QStringList* setAside) const;
    static void drop(const LeftCopy& left);

private:
    enum class Job { None, Keep, Discard };
    void run();
    void freeTrash();
    void writeCopy(const Snapshot& snapshot);
    void removeCopy();

    QString m_folder;
    QString m_id;
    QString m_copyPath;
    std::unique_ptr<Lock> m_lock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Job m_job = Job::None;
    bool m_busy = false;
    bool m_stop = false;
    std::optional<Snapshot> m_pending;
    QStringList m_takenOver;
    QString m_error;
    std::thread m_thread;
    // Rows to be freed, apart from the writer, which may be long at its work.
    std::mutex m_trashMutex;
    std::condition_variable m_trashWake;
    std::vector<std::vector<model::StepRecord>> m_trash;
    bool m_trashStop = false;
    std::thread m_freer;
};

}  // namespace recovery

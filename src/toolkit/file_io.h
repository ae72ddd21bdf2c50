#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

namespace toolkit {

// Whether a write may wait at a named pipe until a program reads from it: a
// command-line program waits, as the shell's own redirections do; a window
// must not, and refuses such a pipe when nothing reads from it.
enum class PipeWait { Refuse, Wait };

// Writes the bytes as the whole content of the file at path, so that no
// failure and no kill leaves it cut:
// - A regular file, or none, is written through a new file in its folder that
//   replaces it only once complete and on disk; the old file's permission
//   bits (and, where allowed, its owner) carry over; the folder is then
//   synced, so that the rename outlives a power loss.
//   Where the file system makes unnamed files (O_TMPFILE), the new file has
//   no name until it is whole; one that replaces a file then has a hidden
//   name only until the rename, so a kill leaves at most that whole new
//   content beside the target, which the next write removes (see
//   removeAbandonedReplacements()).
// - Where the folder takes no new file but the file itself may be written,
//   it is written in place: first a whole copy of its old content is kept in
//   the user's private state folder (see interruptedSaves()) and the room for
//   the new content checked; any failure puts the old content back. Without
//   such a copy nothing is written.
// - A link is followed as the system follows it for the user: one in a
//   sticky folder that all may write to, made neither by the user nor by the
//   folder's owner, is refused.
// - A named pipe or character device (/dev/null, a terminal) is written
//   directly, never replaced; /dev/stdout, /dev/stderr and /dev/fd/N write
//   to the program's own descriptors. Folders, block devices and sockets are
//   refused.
// Raises "Cannot create file ..." with the path and the system's reason.
void writeFileBytes(const QString& path, QByteArrayView bytes, PipeWait wait = PipeWait::Refuse);

// Where a file is replaced, its new content has a hidden name beside it,
// ".NAME." and six letters or digits, only for the moment before it is
// renamed over the old file (all the while it is written, where the file
// system makes no unnamed files); a kill then leaves it there. The next
// write of the file removes such leftovers, and so does this: only regular
// files of this user of exactly that name, which no running writer holds.
// Links are not followed, and failures are silent.
void removeAbandonedReplacements(const QString& path);

// A file written piece by piece, put in place as writeFileBytes() puts bytes,
// so that a long content is never held whole: where the file is a regular one,
// or none, the pieces go straight to the hidden file beside it that commit()
// syncs and renames over it; anywhere else (a pipe, a device, a descriptor, a
// file whose folder takes no new file) they wait in a temporary file that
// commit() hands to writeFileBytes(). A writer dropped without commit() leaves
// nothing behind and the file as it was. Each call raises "Cannot create file
// ..." with the path and the system's reason.
class PieceWriter {
public:
    explicit PieceWriter(const QString& path, PipeWait wait = PipeWait::Refuse);
    ~PieceWriter();
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    void write(QByteArrayView piece);
    // The bytes written so far.
    qint64 size() const;
    // Reads back up to size bytes of what was written, from offset on; gives the
    // count, 0 at the end.
    qint64 readBack(qint64 offset, char* data, qint64 size) const;
    void commit();

private:
    struct State;
    State* m_state;
};

// The largest file the editor loads: an effect of a million steps takes
// 66 MB, and holding a file takes several times its size in memory.
constexpr qint64 kMaxLoadBytes = qint64(512) * 1024 * 1024;

// The bytes of a regular file of at most limit bytes. Anything else (a named
// pipe, a device such as /dev/zero, a folder) is refused at once, without
// waiting for a writer or reading from it. Raises "Cannot open file ..."
// with the path and the reason.
QByteArray readRegularFileBytes(const QString& path, qint64 limit = kMaxLoadBytes);

// A write in place that never finished (the program was killed, or the
// power went): the file may be cut, and its old content is kept.
struct InterruptedSave {
    QString copyPath;  // the kept copy of the old content
    QString target;    // the full path of the file that was being written
    QDateTime madeAt;  // when the copy was made
};

// Every interrupted save whose kept copy is whole, oldest first. Copies a
// running write still holds are left out, as are half-made ones, which a
// writer that no longer runs left behind and which are removed here.
std::vector<InterruptedSave> interruptedSaves();
// The interrupted save of the file at path, if any.
std::optional<InterruptedSave> interruptedSaveOf(const QString& path);
// The old content a kept copy holds; raises "Cannot open file ..." when the
// copy is damaged.
QByteArray keptContent(const InterruptedSave& save);
// Writes the old content back through the writer, then removes the copy.
void restoreInterruptedSave(const InterruptedSave& save);
// Keeps the file as it is and removes the copy.
void dropInterruptedSave(const InterruptedSave& save);
// The message that says so, for the file at path as the user named it.
QString interruptedSaveMessage(const QString& path, const InterruptedSave& save);
// For command-line readers: writes "COMMAND: MESSAGE" to err and gives true
// when the file's last save was interrupted.
bool reportInterruptedSave(const QString& path, std::ostream& err, const char* command);

}  // namespace toolkit

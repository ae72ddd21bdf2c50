#pragma once

#include <QString>

namespace toolkit {

// The user's own folder for what the editor keeps between runs: the recovery
// copies of unsaved effects and the old content of files being written in
// place. $XDG_STATE_HOME/brevanto/recovery (else ~/.local/state/...), on
// Windows the local application data folder's Brevanto/recovery.
//
// Made when missing, with mode 0700; an existing one must be a folder of the
// user's own (not a link), and is closed to others if it was not. Gives the
// path, or an empty string with the reason in *reason.
QString privateStateFolder(QString* reason = nullptr);
// The same folder for a look only: empty when it does not exist yet, so that
// a reader leaves no folder behind.
QString existingPrivateStateFolder();

// Syncs a folder's entries to disk (a no-op where the system has no such
// call); false with errno on failure.
bool syncFolderEntries(const QString& folder);

}  // namespace toolkit

// Where the Open and Save dialogs start: the folder of the file last used, and
// before any, the Documents folder on Windows (a program started from the Start
// menu runs in its own folder, where a user may not write) or the current folder
// elsewhere (as a program started from a shell expects).

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include "toolkit/prompts.h"

namespace {

// The folder the dialog shows when it opens; it is then cancelled.
QString folderShown(toolkit::QtPrompts& prompts, toolkit::FileDialogState& state, bool save) {
    QString shown = "no dialog";
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            shown = QDir::cleanPath(dialog->directory().absolutePath());
            dialog->reject();
        }
    });
    const bool accepted = save ? prompts.runSaveDialog(state) : prompts.runOpenDialog(state);
    EXPECT_FALSE(accepted);
    return shown;
}

TEST(DialogFolderTest, StartsWhereDocumentsAreKeptThenWhereTheLastFileWas) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString current = QDir::currentPath();
    // The program's folder stands for the current one, as the Start menu gives it.
    ASSERT_TRUE(QDir::setCurrent(QCoreApplication::applicationDirPath()));
#ifdef Q_OS_WIN
    const QString first =
        QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, QDir::cleanPath(QCoreApplication::applicationDirPath()));
#else
    const QString first = QDir::cleanPath(QCoreApplication::applicationDirPath());
#endif
    EXPECT_EQ(QDir::cleanPath(toolkit::firstDialogFolder()), first);
    toolkit::QtPrompts prompts;
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "Save" : "Open");
        toolkit::FileDialogState state;
        state.filter = "Effect files|*.brev";
        EXPECT_EQ(folderShown(prompts, state, save), first);
        // A bare name, as typed into the file name field, is looked for there too.
        state.fileName = "typed.brev";
        EXPECT_EQ(folderShown(prompts, state, save), first);
        state.fileName = elsewhere.filePath("last.brev");
        EXPECT_EQ(folderShown(prompts, state, save), QDir::cleanPath(elsewhere.path()));
    }
    QDir::setCurrent(current);
}

}  // namespace

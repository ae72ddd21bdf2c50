#include "toolkit/prompts.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>

namespace toolkit {

namespace {

// "*.brev" gives "brev"; a pattern without a plain extension gives nothing.
QString suffixOfPattern(const QString& pattern) {
    const int dot = pattern.lastIndexOf(QLatin1Char('.'));
    const QString suffix = dot < 0 ? QString() : pattern.mid(dot + 1);
    return suffix.contains(QLatin1Char('*')) ? QString() : suffix;
}

QStringList filterPatterns(const QString& filter) {
    QStringList patterns;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 1; i < parts.size(); i += 2) {
        patterns << parts[i];
    }
    return patterns;
}

}  // namespace

QString firstDialogFolder() {
#ifdef Q_OS_WIN
    // Started from the Start menu the current folder is the program's own, where
    // a user may not write: the first dialog opens where documents are kept.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) {
        return documents;
    }
#endif
    // From a shell the folder it was started in is the one meant.
    return QDir::currentPath();
}

void nameProgram(const QString& name) {
    QCoreApplication::setApplicationName(name);
}

QStringList qtNameFilters(const QString& filter) {
    QStringList names;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        names << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return names;
}

void QtPrompts::showMessage(const QString& text) {
    // The program's name, which nameProgram() gave without a display name.
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, m_parent);
    box.exec();
}

bool QtPrompts::confirm(const QString& caption, const QString& question) {
    QMessageBox box(QMessageBox::Information, caption, question, QMessageBox::Yes | QMessageBox::No,
                    m_parent);
    // Enter answers Yes; Escape and the title bar's close button answer No.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

Answer QtPrompts::askYesNoCancel(const QString& caption, const QString& question) {
    QMessageBox box(QMessageBox::Information, caption, question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Escape and the title bar's close button call the question off.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

bool QtPrompts::runOpenDialog(FileDialogState& dialog) {
    return runDialog(dialog, false);
}

bool QtPrompts::runSaveDialog(FileDialogState& dialog) {
    return runDialog(dialog, true);
}

bool QtPrompts::runDialog(FileDialogState& state, bool save) {
    QFileDialog dialog(m_parent);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Qt's own dialog is titled so by default; Wine's native one has no title
    // unless given one.
    dialog.setWindowTitle(save ? QStringLiteral("Save As") : QStringLiteral("Open"));
    // The commands test for existence and ask before overwriting themselves.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList names = qtNameFilters(state.filter);
    const QStringList patterns = filterPatterns(state.filter);
    dialog.setNameFilters(names);
    const int chosen = std::clamp(state.filterIndex, 1, std::max<int>(1, names.size())) - 1;
    if (chosen < names.size()) {
        dialog.selectNameFilter(names[chosen]);
    }
    const auto suffixFor = [&](const QString& nameFilter) {
        if (!state.defaultSuffix.isEmpty()) {
            return state.defaultSuffix;
        }
        const int at = names.indexOf(nameFilter);
        return at >= 0 && at < patterns.size() ? suffixOfPattern(patterns[at]) : QString();
    };
    dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&](const QString& nameFilter) { dialog.setDefaultSuffix(suffixFor(nameFilter)); });
    if (!state.fileName.isEmpty()) {
        // A name without a folder (typed into the file name field) is taken
        // from where the first dialog would open.
        QFileInfo last(state.fileName);
        if (last.isRelative()) {
            last = QFileInfo(QDir(firstDialogFolder()), state.fileName);
        }
        dialog.setDirectory(last.absolutePath());
        dialog.selectFile(last.fileName());
    } else {
        dialog.setDirectory(firstDialogFolder());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    state.fileName = dialog.selectedFiles().constFirst();
    state.filterIndex = std::max<int>(1, names.indexOf(dialog.selectedNameFilter()) + 1);
    return true;
}

}  // namespace toolkit

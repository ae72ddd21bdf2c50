#pragma once

#include <QString>

class QWidget;

namespace toolkit {

// A file dialog's settings and memory. The filter lists name and pattern pairs
// joined by "|" ("brev|*.brev", "jpg|*.jpg|png|*.png"); filterIndex counts its
// entries from 1. fileName is the path chosen last, shown again next time
// unless a command sets it first.
struct FileDialogState {
    QString filter;
    int filterIndex = 1;
    // The extension given to a name typed without one; empty takes it from the
    // chosen filter entry.
    QString defaultSuffix;
    QString fileName;
};

// The answers to a question that may also be called off.
enum class Answer { Yes, No, Cancel };

// The questions and dialogs the windows put to the user. The program uses
// QtPrompts; tests answer from a script.
class Prompts {
public:
    virtual ~Prompts() = default;
    // A plain box with the text and an OK button.
    virtual void showMessage(const QString& text) = 0;
    // A Yes/No question, Yes being the default; true for Yes.
    virtual bool confirm(const QString& caption, const QString& question) = 0;
    // A Yes/No/Cancel question, Yes being the default; Escape and closing the
    // box answer Cancel.
    virtual Answer askYesNoCancel(const QString& caption, const QString& question) = 0;
    // Each returns false when cancelled; otherwise the chosen path is in
    // dialog.fileName (and the chosen entry in dialog.filterIndex).
    virtual bool runOpenDialog(FileDialogState& dialog) = 0;
    virtual bool runSaveDialog(FileDialogState& dialog) = 0;
};

// Names the program, for the boxes that carry its name. Qt appends an
// application display name to every window title ("Error — Name"), so the
// name is given as the application's name and no display name is set: each
// window shows its own caption exactly.
void nameProgram(const QString& name);

// Where an Open or Save dialog starts when no file was used yet: the user's
// Documents folder on Windows, the current folder elsewhere.
QString firstDialogFolder();

// Converts a "name|pattern|..." filter into Qt's "name (pattern);;..." form.
QStringList qtNameFilters(const QString& filter);

class QtPrompts : public Prompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void showMessage(const QString& text) override;
    bool confirm(const QString& caption, const QString& question) override;
    Answer askYesNoCancel(const QString& caption, const QString& question) override;
    bool runOpenDialog(FileDialogState& dialog) override;
    bool runSaveDialog(FileDialogState& dialog) override;

private:
    bool runDialog(FileDialogState& dialog, bool save);
    QWidget* m_parent;
};

}  // namespace toolkit

#pragma once

#include <deque>
#include <memory>
#include <ostream>
#include <vector>

#include <QString>
#include <QStringList>

#include "toolkit/interval_timer.h"
#include "toolkit/prompts.h"

// Readable failure messages for Qt's text types.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts) {
        *out << ' ';
        PrintTo(text, out);
    }
    *out << " }";
}

// A clock that tests move by hand: every timer made from it ticks only inside
// advance(), at the exact moments its periods end.
class ManualClock : public toolkit::TickSourceFactory {
public:
    std::unique_ptr<toolkit::TickSource> create(Qt::TimerType type) override;
    // Moves time forward, delivering every tick that falls due on the way, in order.
    void advance(int ms);
    long long now() const { return m_now; }

private:
    class Source;
    friend class Source;
    std::vector<Source*> m_sources;
    long long m_now = 0;
};

// Collects what the "Error" box would show, for the lifetime of the recorder.
class ErrorRecorder {
public:
    ErrorRecorder();
    ~ErrorRecorder();
    QStringList messages;
};

// Answers the window's questions and dialogs from a script and records them.
class ScriptedPrompts : public toolkit::Prompts {
public:
    struct Dialog {
        bool accept = false;
        QString fileName;
        int filterIndex = 1;
    };
    static Dialog cancel() { return Dialog{}; }
    static Dialog choose(const QString& fileName, int filterIndex = 1) {
        return Dialog{true, fileName, filterIndex};
    }

    void showMessage(const QString& text) override;
    bool confirm(const QString& caption, const QString& question) override;
    bool runOpenDialog(toolkit::FileDialogState& dialog) override;
    bool runSaveDialog(toolkit::FileDialogState& dialog) override;

    std::deque<bool> answers;    // for confirm()
    std::deque<Dialog> dialogs;  // for the file dialogs
    QStringList log;             // "message: ...", "confirm: caption | question", "open: path"...

private:
    bool runDialog(const char* kind, toolkit::FileDialogState& dialog);
};

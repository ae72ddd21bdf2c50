#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include <QByteArray>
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

// The bytes of a file, or "<missing>" when it cannot be read.
QByteArray contents(const QString& path);
// Writes a file with exactly these bytes; a failure fails the test.
void writeFile(const QString& path, const QByteArray& bytes);

// A clock that tests move by hand: every timer made from it wakes only inside
// advance(), at the exact moments its alarms are set for, in order. Coarse
// timers wake 5 % of their wait early, as Qt's may; the timers must cope.
class ManualClock : public toolkit::TickSourceFactory {
public:
    std::unique_ptr<toolkit::TickSource> create(Qt::TimerType type) override;
    // Moves time forward, delivering every wake that falls due on the way, in
    // order. Called from inside a tick it stands for a modal box's event loop.
    void advance(int ms);
    // Moves time forward with the program stopped: nothing wakes; what fell due
    // comes late, at the next advance().
    void stall(int ms);
    // Milliseconds since the clock was made.
    long long now() const { return m_nowNs / 1'000'000; }

private:
    class Source;
    friend class Source;
    std::vector<Source*> m_sources;
    long long m_nowNs = 0;
};

// Collects what the "Error" box would show, for the lifetime of the recorder.
class ErrorRecorder {
public:
    ErrorRecorder();
    ~ErrorRecorder();
    QStringList messages;
    // Runs while a box is shown, as the box's own event loop would.
    std::function<void()> whileShown;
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
    toolkit::Answer askYesNoCancel(const QString& caption, const QString& question) override;
    bool runOpenDialog(toolkit::FileDialogState& dialog) override;
    bool runSaveDialog(toolkit::FileDialogState& dialog) override;

    std::deque<bool> answers;             // for confirm()
    std::deque<toolkit::Answer> choices;  // for askYesNoCancel()
    std::deque<Dialog> dialogs;           // for the file dialogs
    // "message: ...", "confirm: caption | question", "ask: caption | question", "open: path"...
    QStringList log;
    // Runs while a Yes/No/Cancel question is open, as the box's own event loop would.
    std::function<void()> whileAsked;

private:
    bool runDialog(const char* kind, toolkit::FileDialogState& dialog);
};

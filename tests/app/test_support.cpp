#include "test_support.h"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "toolkit/guard.h"

class ManualClock::Source : public toolkit::TickSource {
public:
    explicit Source(ManualClock& clock) : m_clock(clock) { clock.m_sources.push_back(this); }
    ~Source() override {
        auto& all = m_clock.m_sources;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    void start(int intervalMs) override {
        m_interval = intervalMs;
        m_due = m_clock.m_now + intervalMs;
        m_running = true;
    }
    void continueWith(int intervalMs) override {
        m_interval = intervalMs;
        m_due = m_lastDue + intervalMs;
        m_running = true;
    }
    void stop() override { m_running = false; }
    void fire() {
        m_lastDue = m_due;
        m_due += m_interval;
        tick();
    }

    ManualClock& m_clock;
    int m_interval = 0;
    long long m_due = 0;
    long long m_lastDue = 0;
    bool m_running = false;
};

std::unique_ptr<toolkit::TickSource> ManualClock::create(Qt::TimerType) {
    return std::make_unique<Source>(*this);
}

void ManualClock::advance(int ms) {
    const long long end = m_now + ms;
    for (;;) {
        Source* next = nullptr;
        for (Source* source : m_sources) {
            if (source->m_running && source->m_due <= end &&
                (!next || source->m_due < next->m_due)) {
                next = source;
            }
        }
        if (!next) {
            break;
        }
        m_now = next->m_due;
        next->fire();
    }
    m_now = end;
}

ErrorRecorder::ErrorRecorder() {
    toolkit::setErrorReporter([this](const QString& text) { messages << text; });
}

ErrorRecorder::~ErrorRecorder() {
    toolkit::resetErrorReporter();
}

void ScriptedPrompts::showMessage(const QString& text) {
    log << QStringLiteral("message: ") + text;
}

bool ScriptedPrompts::confirm(const QString& caption, const QString& question) {
    log << QStringLiteral("confirm: %1 | %2").arg(caption, question);
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << question.toStdString();
        return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

bool ScriptedPrompts::runOpenDialog(toolkit::FileDialogState& dialog) {
    return runDialog("open", dialog);
}

bool ScriptedPrompts::runSaveDialog(toolkit::FileDialogState& dialog) {
    return runDialog("save", dialog);
}

bool ScriptedPrompts::runDialog(const char* kind, toolkit::FileDialogState& dialog) {
    log << QStringLiteral("%1: %2").arg(QLatin1String(kind), dialog.fileName);
    if (dialogs.empty()) {
        ADD_FAILURE() << "unexpected " << kind << " dialog";
        return false;
    }
    const Dialog answer = dialogs.front();
    dialogs.pop_front();
    if (!answer.accept) {
        return false;
    }
    dialog.fileName = answer.fileName;
    dialog.filterIndex = answer.filterIndex;
    return true;
}

#include "test_support.h"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>
#include <QFile>

#include "toolkit/guard.h"

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class ManualClock::Source : public toolkit::TickSource {
public:
    Source(ManualClock& clock, Qt::TimerType type)
        : m_clock(clock), m_coarse(type != Qt::PreciseTimer) {
        clock.m_sources.push_back(this);
    }
    ~Source() override {
        auto& all = m_clock.m_sources;
        all.erase(std::remove(all.begin(), all.end(), this), all.end());
    }
    std::int64_t now() const override { return m_clock.m_nowNs; }
    void wakeAt(std::int64_t dueNs) override {
        const long long wait = std::max<long long>(0, dueNs - m_clock.m_nowNs);
        m_wakeNs = m_coarse ? dueNs - wait / 20 : dueNs;
        m_armed = true;
    }
    void cancel() override { m_armed = false; }
    void fire() {
        m_armed = false;
        wake();
    }

    ManualClock& m_clock;
    const bool m_coarse;
    long long m_wakeNs = 0;
    bool m_armed = false;
};

std::unique_ptr<toolkit::TickSource> ManualClock::create(Qt::TimerType type) {
    return std::make_unique<Source>(*this, type);
}

void ManualClock::advance(int ms) {
    const long long end = m_nowNs + ms * 1'000'000LL;
    for (;;) {
        Source* next = nullptr;
        for (Source* source : m_sources) {
            if (source->m_armed && source->m_wakeNs <= end &&
                (!next || source->m_wakeNs < next->m_wakeNs)) {
                next = source;
            }
        }
        if (!next) {
            break;
        }
        // A wake that fell due during a stall comes now, late.
        m_nowNs = std::max(m_nowNs, next->m_wakeNs);
        next->fire();
    }
    m_nowNs = std::max(m_nowNs, end);
}

void ManualClock::stall(int ms) {
    m_nowNs += ms * 1'000'000LL;
}

ErrorRecorder::ErrorRecorder() {
    toolkit::setErrorReporter([this](const QString& text) {
        messages << text;
        if (whileShown) {
            whileShown();
        }
    });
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

toolkit::Answer ScriptedPrompts::askYesNoCancel(const QString& caption, const QString& question) {
    log << QStringLiteral("ask: %1 | %2").arg(caption, question);
    if (whileAsked) {
        whileAsked();
    }
    if (choices.empty()) {
        ADD_FAILURE() << "unexpected question: " << question.toStdString();
        return toolkit::Answer::Cancel;
    }
    const toolkit::Answer answer = choices.front();
    choices.pop_front();
    return answer;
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

// The light: while nothing plays the fixture shows the value fields and swatches;
// Play hands the light the show the window is about to play, Stop gives it back
// to the fields. The frames themselves leave from the light's own thread.

#include <QLabel>
#include <QMetaObject>

#include "RGB_F.h"
#include "light/editor_light.h"

void TRGB::setLightChoice(const light::EditorLightChoice& choice) {
    // Above the log's lines, so that a saved or loaded file's lines, which
    // replace them, leave it in place.
    TxtMemo->setHeading(QString::fromStdString(light::describeLight(choice)));
    for (const std::string& error : choice.errors) {
        showLightFault(QString::fromStdString(error));
    }
    m_light.reset();
    if (!choice.settings) {
        return;  // no thread, no socket, not one packet
    }
    // Faults come from the light's thread; the window shows them on its own.
    m_light =
        std::make_shared<light::EditorLight>(*choice.settings, [this](const std::string& line) {
            const QString text = QString::fromStdString(line);
            QMetaObject::invokeMethod(
                this, [this, text] { showLightFault(text); }, Qt::QueuedConnection);
        });
    // After whatever the start still does (a file to open, say): the fields as it
    // leaves them.
    lightFieldsChanged();
}

void TRGB::showLightFault(const QString& line) {
    showStatusMessage(line);
    TxtMemo->appendLine(line);
}

// Each change reaction of a level, the white or a share calls this first.
void TRGB::lightFieldsChanged() {
    // A row copy sets the fields one after the other: the light takes them once the
    // copy is done, not each half-copied step.
    if (!m_light || m_lightLookQueued) {
        return;
    }
    // During playback the light plays its show and takes the fields only at its end:
    // each tick hands them on once the step is shown (lightPlaybackTick), without an
    // event of its own.
    if (PlayTimer.isEnabled()) {
        return;
    }
    m_lightLookQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_lightLookQueued = false;
            showLightLook();
        },
        Qt::QueuedConnection);
}

void TRGB::showLightLook() {
    if (!m_light) {
        return;
    }
    model::ValueFieldTexts fields;
    fields.white = WhiteLabel->text().toStdString();
    fields.whiteShare = WhitePercentLabel->text().toStdString();
    light::Look previous = light::startLook();
    previous.kelvin = m_lightKelvin;
    const light::Look look = light::lookOf(PreviewColorRECT->fill().rgba(), fields, previous);
    m_lightKelvin = look.kelvin;
    m_light->showLook(look);
}

void TRGB::lightPlaybackStarted() {
    if (!m_light) {
        return;
    }
    // When the window's timer started its first step: just now, or, when Play came
    // while a period ran on, where that period began (the timer keeps it).
    std::int64_t start = light::EditorLight::now();
    const std::int64_t due = PlayTimer.nextDueNs();
    const std::int64_t period = std::int64_t{PlayTimer.interval()} * 1'000'000;
    if (due >= 0 && due - period <= start && start - (due - period) <= period) {
        start = due - period;
    }
    m_lightShowStart = start;
    m_lightBuilder = std::make_shared<light::EffectShowBuilder>(m_light->settings().layout);
    m_lightBuilderFor = m_light.get();
    m_lightNextRow = 0;
    m_lightBuiltMs = 0;
    buildLightShow(true);
}

namespace {

// How far ahead of the playback the light's show is made: longer than any stall of
// the window, which would otherwise hold the light's next step back.
constexpr std::int64_t kLightLeadMs = 8000;
// At most this many rows at a time (a few milliseconds of the window's time), so that
// Play on a long effect does not hold the window.
constexpr std::size_t kLightRowsAtOnce = 16384;

}  // namespace

void TRGB::lightPlaybackTick() {
    if (!m_light) {
        return;
    }
    showLightLook();
    if (!m_lightBuilder) {
        return;
    }
    if (m_lightBuilderFor != m_light.get()) {
        m_lightBuilder.reset();  // a light set anew during playback plays from the next Play
        return;
    }
    // Topped up once half the lead is played, in pieces of half the lead.
    const std::int64_t playedMs = (light::EditorLight::now() - m_lightShowStart) / 1'000'000;
    if (m_lightBuiltMs - playedMs < kLightLeadMs / 2) {
        buildLightShow(false);
    }
}

void TRGB::buildLightShow(bool first) {
    // The rows as the table holds them now, a few seconds ahead of the window's playback
    // (which reads each row as it reaches it).
    const model::StepList& rows = StringGrid1->rows();
    const std::int64_t playedMs = (light::EditorLight::now() - m_lightShowStart) / 1'000'000;
    bool complete = false;
    for (std::size_t made = 0; made < kLightRowsAtOnce; ++made) {
        if (m_lightNextRow >= rows.size()) {
            complete = true;
            break;
        }
        if (m_lightBuiltMs - playedMs >= kLightLeadMs) {
            break;
        }
        const std::size_t row = m_lightNextRow++;
        if (!m_lightBuilder->add(row, rows[row])) {
            complete = true;  // a held step: nothing after it is ever shown
            break;
        }
        m_lightBuiltMs += m_lightBuilder->show().steps.back().intervalMs;
    }
    complete = complete || m_lightNextRow >= rows.size();
    light::EffectShow part = m_lightBuilder->takeSoFar();
    if (complete) {
        m_lightBuilder.reset();
    }
    if (first) {
        m_light->play(std::move(part), m_lightShowStart, complete);
    } else {
        m_light->playMore(std::move(part.steps), complete);
    }
}

void TRGB::lightPlaybackEnded() {
    // The window's run ended before the light's show was all made (rows deleted while it
    // played, say): the light plays what it has and then shows the fields, as the window.
    if (m_lightBuilder) {
        if (m_light && m_lightBuilderFor == m_light.get()) {
            m_light->playMore({}, true);
        }
        m_lightBuilder.reset();
    }
    // What the fields show now (the draft again, say), as any change of them.
    lightFieldsChanged();
}

void TRGB::lightPlaybackStopped() {
    m_lightBuilder.reset();
    if (m_light) {
        m_light->stop();
    }
}

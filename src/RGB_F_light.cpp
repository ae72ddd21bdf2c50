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
    // The rows as the table holds them: a walk over their cells costs little per row,
    // also for an effect of a million steps.
    const model::StepList& rows = StringGrid1->rows();
    light::EffectShowBuilder builder(m_light->settings().layout);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!builder.add(row, rows[row])) {
            break;
        }
    }
    m_light->play(builder.take(), start);
}

void TRGB::lightPlaybackStopped() {
    if (m_light) {
        m_light->stop();
    }
}

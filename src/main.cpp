#include <iostream>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "ImgForm_U.h"
#include "RGB_F.h"
#include "editor_start.h"
#include "toolkit/bundled_fonts.h"
#include "toolkit/font_config.h"
#include "toolkit/guard.h"
#include "toolkit/interval_timer.h"
#include "toolkit/layout_font.h"
#include "toolkit/processors.h"
#include "toolkit/prompts.h"
#include "toolkit/session_bus.h"

#if defined(__unix__) && !defined(__APPLE__)
#include "toolkit/font_match.h"
#endif

namespace {

// Runs a step of the start once the window has drawn its first frame, in a turn
// of the event loop of its own, so that the frame does not wait for it.
class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget& window, std::function<void()> step)
        : QObject(&window), m_step(std::move(step)) {
        window.installEventFilter(this);
    }

    // Until now the frame did not matter: a box of the start (a file that could
    // not be opened) runs its own event loop, and the step waits for it to end.
    void arm() {
        m_armed = true;
        if (m_painted) {
            run();
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            watched->removeEventFilter(this);
            if (m_armed) {
                run();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The window's paint is flushed to the screen when its paint events are done.
    void run() { QTimer::singleShot(0, this, m_step); }

    std::function<void()> m_step;
    bool m_painted = false;
    bool m_armed = false;
};

// Where a processor is free, fontconfig substitutes the patterns Qt will make
// for the fonts of the window's first frame on a thread of its own, while the
// window is made and before Qt asks for them (nine fonts, a million
// instructions each). A font missing from the list is substituted as before.
class FontsAhead {
public:
    FontsAhead() {
#if defined(__unix__) && !defined(__APPLE__)
        if (toolkit::freeProcessors() == 0) {
            return;
        }
        // Pixel size and bold, in the order the window first lays them out.
        static const std::vector<std::pair<double, bool>> kFirstFrame = {
            {toolkit::kDefaultTextSize, false},
            {14, false},
            {11, false},
            {24, true},
            {14, true},
            {16, false},
            {20, false},
            {10, true},
            {8, false},
        };
        const QByteArray family =
            toolkit::layoutFont(toolkit::kDefaultTextSize).families().value(0).toUtf8();
        m_thread = std::thread([family] {
            toolkit::substituteAhead(toolkit::renderingPatterns(family.constData(), kFirstFrame));
        });
#endif
    }
    ~FontsAhead() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    FontsAhead(const FontsAhead&) = delete;
    FontsAhead& operator=(const FontsAhead&) = delete;

private:
    std::thread m_thread;
};

}  // namespace

int main(int argc, char* argv[]) {
    // The program takes the light's options and an effect file to open, and none of
    // Qt's own options; a usage error ends it before anything else is started.
    int exitStatus = 0;
    const std::optional<EditorArguments> arguments =
        editorArguments(argc, argv, std::cout, std::cerr, exitStatus);
    if (!arguments) {
        return exitStatus;
    }
    // Where the light goes, or that it is off, and why.
    const light::EditorLightChoice lightChoice = arguments->light;
    toolkit::FontConfigLoader fontConfig;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    const toolkit::SessionBusAside sessionBus;
    toolkit::nameProgram(QStringLiteral("Brevanto"));
    fontConfig.wait();
    toolkit::addBundledFonts();
    const FontsAhead fontsAhead;

    // A line edit lays its text out in the application's font before it takes
    // its own. While the windows are made, whose controls all have fonts of
    // their own, the application's font is theirs: the platform's font is not
    // loaded for those layouts alone. The controls' fonts are the same either
    // way, and dialogs, made later, show the platform's font as before.
    const QFont platformFont = QGuiApplication::font();
    QGuiApplication::setFont(toolkit::layoutFont(toolkit::kDefaultTextSize));
    toolkit::QtPrompts prompts;
    TRGB window(prompts, toolkit::qtTickSources());
    prompts.setParent(&window);
    TImgForm picker(window, prompts);
    window.setPicker(&picker);
    window.setLightChoice(lightChoice);
    QGuiApplication::setFont(platformFont);
    // Unsaved work outlives a crash or a kill.
    window.keepRecoveryCopies();
    // What such an end left is offered once the window shows itself, after the
    // start's own boxes.
    auto* offer = new AfterFirstFrame(
        window, [&window] { toolkit::runGuarded([&] { window.offerLeftWork(); }); });
    startEditor(window, arguments->file);
    offer->arm();
    return QApplication::exec();
}

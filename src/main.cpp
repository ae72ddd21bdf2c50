#include <iostream>

#include <QApplication>
#include <QTimer>

#include "ImgForm_U.h"
#include "RGB_F.h"
#include "editor_start.h"
#include "toolkit/bundled_fonts.h"
#include "toolkit/font_config.h"
#include "toolkit/guard.h"
#include "toolkit/interval_timer.h"
#include "toolkit/layout_font.h"
#include "toolkit/prompts.h"
#include "toolkit/session_bus.h"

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
    // Unsaved work outlives a crash or a kill; what such an end left is offered.
    window.keepRecoveryCopies();
    startEditor(window, arguments->file);
    QTimer::singleShot(0, &window,
                       [&window] { toolkit::runGuarded([&] { window.offerLeftWork(); }); });
    return QApplication::exec();
}

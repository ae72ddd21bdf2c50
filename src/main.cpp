#include <QApplication>

#include "ImgForm_U.h"
#include "RGB_F.h"
#include "editor_start.h"
#include "toolkit/bundled_fonts.h"
#include "toolkit/font_config.h"
#include "toolkit/interval_timer.h"
#include "toolkit/layout_font.h"
#include "toolkit/prompts.h"
#include "toolkit/session_bus.h"

int main(int argc, char* argv[]) {
    toolkit::FontConfigLoader fontConfig;
    // The program takes one argument, an effect file to open, and no options,
    // Qt's own included.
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
    QGuiApplication::setFont(platformFont);
    startEditor(window, effectFileArgument(argc, argv));
    return QApplication::exec();
}

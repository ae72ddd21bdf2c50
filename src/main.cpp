#include <QApplication>

#include "ImgForm_U.h"
#include "RGB_F.h"
#include "editor_start.h"
#include "toolkit/bundled_fonts.h"
#include "toolkit/font_config.h"
#include "toolkit/interval_timer.h"
#include "toolkit/prompts.h"

int main(int argc, char* argv[]) {
    // The program takes one argument, an effect file to open, and no options,
    // Qt's own included.
    toolkit::FontConfigLoader fontConfig;
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    toolkit::nameProgram(QStringLiteral("Brevanto"));
    fontConfig.wait();
    toolkit::addBundledFonts();

    toolkit::QtPrompts prompts;
    TRGB window(prompts, toolkit::qtTickSources());
    prompts.setParent(&window);
    TImgForm picker(window, prompts);
    window.setPicker(&picker);
    startEditor(window, effectFileArgument(argc, argv));
    return QApplication::exec();
}

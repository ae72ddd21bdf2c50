#include <QApplication>

#include "ImgForm_U.h"
#include "RGB_F.h"
#include "toolkit/bundled_fonts.h"
#include "toolkit/interval_timer.h"
#include "toolkit/prompts.h"

int main(int, char* argv[]) {
    // The program takes no command-line options, Qt's own included.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    toolkit::nameProgram(QStringLiteral("Brevanto"));
    toolkit::addBundledFonts();

    toolkit::QtPrompts prompts;
    TRGB window(prompts, toolkit::qtTickSources());
    prompts.setParent(&window);
    TImgForm picker(window, prompts);
    window.setPicker(&picker);
    window.showCentred();
    return QApplication::exec();
}

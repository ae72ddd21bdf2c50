/*
 * Registers font files with Qt's font database, so the application object must exist before either
 * function runs.
 */
#include "toolkit/bundled_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

namespace toolkit {

int addFontsFrom(const QString& folder) {
    int added = 0;
    const QDir dir(folder);
    // Sorted by name, so the files register in a fixed order; a missing folder gives an empty
    // list.
    const QStringList files =
        dir.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (QFontDatabase::addApplicationFont(dir.filePath(file)) != -1) {
            ++added;
        }
    }
    return added;
}

void addBundledFonts() {
    addFontsFrom(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
}

}  // namespace toolkit

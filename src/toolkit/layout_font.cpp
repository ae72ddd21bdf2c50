/*
 * Builds a sans-serif font from a family list, Arial second.
 */
#include "toolkit/layout_font.h"

#include <QStringList>

namespace toolkit {

QFont layoutFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    // Hinting only vertically leaves the advance widths as designed.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

}  // namespace toolkit

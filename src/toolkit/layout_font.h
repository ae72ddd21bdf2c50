#pragma once

#include <QFont>

namespace toolkit {

// The font of every text the windows draw, at a size in layout units (pixels
// before the screen's scale), whatever the screen's DPI or the desktop's font.
// The layout's boxes were drawn for Arial; Liberation Sans has Arial's widths,
// so the texts fit on Linux as they do on Windows. Widths follow the font's
// design, not the desktop's hinting settings, which would widen some texts.
QFont layoutFont(int pixelSize, bool bold = false);
// The size of texts whose control gives none of its own.
constexpr int kDefaultTextSize = 12;

}  // namespace toolkit

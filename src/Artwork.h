#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

// The program's pictures, drawn in code so that they stay sharp and need no
// image files beside the executable.
namespace artwork {

QPixmap logo();         // 268 x 63
QPixmap playPicture();  // 50 x 50
QPixmap playingPicture();
QPixmap stopPicture();
QPixmap pickerPicture();  // 30 x 30
QImage colourSwirl();     // 400 x 400, the picker's built-in picture

// The 16 x 16 icons of the table commands.
QIcon addRecordIcon();
QIcon insertCellsIcon();
QIcon deleteRecordIcon();
QIcon refreshIcon();
QIcon upArrowIcon();
QIcon downArrowIcon();

}  // namespace artwork

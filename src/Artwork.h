#pragma once

#include <future>

#include <QImage>

// The program's pictures, drawn in code so that they stay sharp and need no
// image files beside the executable. They are drawn at twice their size into
// images, which any thread may draw.
namespace artwork {

QImage logo();         // 268 x 63
QImage playPicture();  // 50 x 50
QImage playingPicture();
QImage stopPicture();
QImage pickerPicture();  // 30 x 30
QImage colourSwirl();    // 400 x 400, the picker's built-in picture

// The 16 x 16 icons of the table commands.
QImage addRecordIcon();
QImage insertCellsIcon();
QImage deleteRecordIcon();
QImage refreshIcon();
QImage upArrowIcon();
QImage downArrowIcon();

// The main window's pictures, as the functions above draw them.
struct Pictures {
    QImage logo;
    QImage play;
    QImage playing;
    QImage stop;
    QImage picker;
    QImage addRecord;
    QImage insertCells;
    QImage deleteRecord;
    QImage refresh;
    QImage upArrow;
    QImage downArrow;
};
Pictures drawPictures();
// The same pictures as drawn at build time (made by artwork_baker), where the
// build could run what it built: shown without drawing them at all.
Pictures bakedPictures();
// The pictures for the main window, while its controls are made: those drawn
// at build time, ready at once; in a build without them, drawPictures() on a
// thread of its own where there is a processor free for it (the logo's large
// letters alone take as long to draw as many controls take to make), else
// when asked for.
std::future<Pictures> picturesAside();

}  // namespace artwork

// Draws the main window's pictures once, at build time, and writes them as a
// C++ source of their pixels: the editor then shows them at start without
// drawing them (the logo's letters alone cost as much as many controls).
//   artwork_baker OUT.cpp
// Run on Qt's offscreen platform; it needs the fonts the program draws with.

#include <cstdio>

#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include "Artwork.h"

// Draws the pictures, builds the whole source text in memory, and only then opens the output.
// Returns 2 for a wrong argument count, 1 when the file could not be written and 0 on success.
int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: artwork_baker OUT.cpp\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Qt is told of the program name alone, so it cannot take the output path for an option of its
    // own. QGuiApplication keeps a reference to this count, which therefore has to live as long as
    // app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const artwork::Pictures pictures = artwork::drawPictures();
    // The entries refer to the images inside pictures and copy nothing. Each name is used twice in
    // the output, as the suffix of an array and as a member of Pictures, so it must match that
    // member's spelling.
    const struct {
        const char* name;
        const QImage& image;
    } images[] = {
        {"logo", pictures.logo},
        {"play", pictures.play},
        {"playing", pictures.playing},
        {"stop", pictures.stop},
        {"picker", pictures.picker},
        {"addRecord", pictures.addRecord},
        {"insertCells", pictures.insertCells},
        {"deleteRecord", pictures.deleteRecord},
        {"refresh", pictures.refresh},
        {"upArrow", pictures.upArrow},
        {"downArrow", pictures.downArrow},
    };

    QString text;
    QTextStream s(&text);
    s << "// Made by artwork_baker from Artwork.cpp at build time; not to be edited.\n"
         "#include \"Artwork.h\"\n\nnamespace artwork {\n\nnamespace {\n\n";
    for (const auto& picture : images) {
        // One fixed format of 32 bits a pixel, the same that the generated baked() names; the two
        // must change together.
        const QImage image = picture.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        s << "const unsigned int k_" << picture.name << "[] = {";
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // A new line starts at x = 0, 12, 24 and so on. Hex mode sticks to the stream, so
                // it is switched back before the sizes are written in decimal below.
                s << ((x % 12) ? " " : "\n    ") << "0x" << Qt::hex << line[x] << Qt::dec << "u,";
            }
        }
        s << "\n};\n\n";
    }
    s << "// The pixels stay where they are; the image reads them in place.\n"
         "QImage baked(const unsigned int* pixels, int width, int height, qreal ratio) {\n"
         "    QImage image(reinterpret_cast<const uchar*>(pixels), width, height, width * 4,\n"
         "                 QImage::Format_ARGB32_Premultiplied);\n"
         "    image.setDevicePixelRatio(ratio);\n"
         "    return image;\n"
         "}\n\n}  // namespace\n\nPictures bakedPictures() {\n    Pictures pictures;\n";
    for (const auto& picture : images) {
        s << "    pictures." << picture.name << " = baked(k_" << picture.name << ", "
          << picture.image.width() << ", " << picture.image.height() << ", "
          << picture.image.devicePixelRatio() << ");\n";
    }
    s << "    return pictures;\n}\n\n}  // namespace artwork\n";
    s.flush();

    QFile file(out);
    // The count is compared in UTF-8 bytes, and the flush is part of the test because QFile
    // buffers: a full disk may show only there. Removing the file keeps a cut-off source from
    // being compiled.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.toUtf8()) != text.toUtf8().size() || !file.flush()) {
        std::fprintf(stderr, "artwork_baker: cannot write %s\n", argv[1]);
        file.remove();
        return 1;
    }
    return 0;
}

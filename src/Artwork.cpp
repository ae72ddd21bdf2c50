#include "Artwork.h"

#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "toolkit/processors.h"
#include "toolkit/widgets.h"

namespace artwork {

namespace {

// Pictures are drawn at twice their size so that they stay crisp when scaled.
constexpr int kDetail = 2;

// An image, not a pixmap, so that it may be drawn outside the GUI thread; in the
// pixel format a transparent pixmap is drawn in.
QImage canvas(int width, int height) {
    QImage image(width * kDetail, height * kDetail, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kDetail);
    image.fill(Qt::transparent);
    return image;
}

void antialiased(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
}

// A round button face with a soft gradient, the ground of the playback pictures.
void buttonFace(QPainter& painter, const QColor& colour) {
    QLinearGradient shade(0, 0, 0, 50);
    shade.setColorAt(0, colour.lighter(135));
    shade.setColorAt(1, colour.darker(120));
    painter.setPen(QPen(colour.darker(150), 1.5));
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(2, 2, 46, 46));
}

QImage triangle(const QColor& colour) {
    QImage image = canvas(50, 50);
    QPainter painter(&image);
    antialiased(painter);
    buttonFace(painter, colour);
    QPainterPath play;
    play.moveTo(19, 14);
    play.lineTo(37, 25);
    play.lineTo(19, 36);
    play.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(play);
    painter.end();
    return image;
}

QImage icon(void (*draw)(QPainter&)) {
    QImage image = canvas(16, 16);
    QPainter painter(&image);
    antialiased(painter);
    draw(painter);
    painter.end();
    return image;
}

void arrow(QPainter& painter, bool up) {
    QPainterPath path;
    const qreal tip = up ? 2 : 14;
    const qreal base = 8;
    path.moveTo(8, tip);
    path.lineTo(14, base);
    path.lineTo(10.5, base);
    path.lineTo(10.5, up ? 14 : 2);
    path.lineTo(5.5, up ? 14 : 2);
    path.lineTo(5.5, base);
    path.lineTo(2, base);
    path.closeSubpath();
    painter.setPen(QPen(QColor(0x1f5f99), 1));
    painter.setBrush(QColor(0x3d8bd4));
    painter.drawPath(path);
}

void recordLines(QPainter& painter) {
    painter.setPen(QPen(QColor(0x555555), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(1.5, 2.5, 13, 11));
    painter.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
    painter.drawLine(QPointF(1.5, 10), QPointF(14.5, 10));
}

}  // namespace

QImage logo() {
    QImage image = canvas(268, 63);
    QPainter painter(&image);
    antialiased(painter);
    // Four overlapping lamps, one per channel, then the name.
    const QColor lamps[] = {QColor(230, 40, 40, 210), QColor(40, 180, 60, 210),
                            QColor(40, 90, 230, 210), QColor(250, 235, 190, 230)};
    for (int i = 0; i < 4; ++i) {
        painter.setPen(QPen(QColor(90, 90, 90), 1));
        painter.setBrush(lamps[i]);
        painter.drawEllipse(QRectF(6 + i * 14, 12 + (i % 2) * 10, 30, 30));
    }
    painter.setFont(toolkit::layoutFont(40, true));
    QLinearGradient ink(80, 0, 268, 0);
    ink.setColorAt(0, QColor(0xd0, 0x30, 0x30));
    ink.setColorAt(0.5, QColor(0x30, 0x90, 0x40));
    ink.setColorAt(1, QColor(0x30, 0x50, 0xc0));
    painter.setPen(QPen(QBrush(ink), 1));
    painter.drawText(QRectF(78, 0, 190, 63), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Brevanto"));
    painter.end();
    return image;
}

QImage playPicture() {
    return triangle(QColor(0x2e, 0x9e, 0x44));
}

QImage playingPicture() {
    QImage image = canvas(50, 50);
    QPainter painter(&image);
    antialiased(painter);
    buttonFace(painter, QColor(0xe0, 0x9a, 0x1a));
    // Sound-wave bars: the effect is running.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal heights[] = {10, 20, 14, 22, 12};
    for (int i = 0; i < 5; ++i) {
        painter.drawRoundedRect(QRectF(12 + i * 5.5, 25 - heights[i] / 2, 3.5, heights[i]), 1, 1);
    }
    painter.end();
    return image;
}

QImage stopPicture() {
    QImage image = canvas(50, 50);
    QPainter painter(&image);
    antialiased(painter);
    buttonFace(painter, QColor(0xc6, 0x2c, 0x2c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(17, 17, 16, 16), 2, 2);
    painter.end();
    return image;
}

QImage pickerPicture() {
    QImage image = canvas(30, 30);
    QPainter painter(&image);
    antialiased(painter);
    // A colour wheel with an eyedropper across it.
    QConicalGradient wheel(15, 15, 0);
    const QColor hues[] = {Qt::red,  Qt::yellow,  Qt::green, Qt::cyan,
                           Qt::blue, Qt::magenta, Qt::red};
    for (int i = 0; i < 7; ++i) {
        wheel.setColorAt(i / 6.0, hues[i]);
    }
    painter.setPen(QPen(QColor(80, 80, 80), 1));
    painter.setBrush(wheel);
    painter.drawEllipse(QRectF(1.5, 1.5, 27, 27));
    painter.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 21), QPointF(21, 9));
    painter.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 21), QPointF(21, 9));
    painter.end();
    return image;
}

QImage colourSwirl() {
    constexpr int kSize = 400;
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    const double centre = (kSize - 1) / 2.0;
    for (int y = 0; y < kSize; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kSize; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            const double radius = std::sqrt(dx * dx + dy * dy) / centre;
            // The hue turns with the angle and twists with the distance from the middle;
            // white in the middle, darker towards the corners.
            double hue = std::atan2(dy, dx) / (2 * M_PI) + 0.5 + radius * 0.6;
            hue -= std::floor(hue);
            const double saturation = std::min(1.0, radius * 1.4);
            const double value = radius <= 1.0 ? 1.0 : std::max(0.25, 1.0 - (radius - 1.0) * 1.8);
            line[x] = QColor::fromHsvF(hue, saturation, value).rgba();
        }
    }
    return image;
}

QImage addRecordIcon() {
    return icon([](QPainter& p) {
        recordLines(p);
        p.setPen(QPen(QColor(0x2e, 0x9e, 0x44), 2.5));
        p.drawLine(QPointF(11, 8), QPointF(11, 15));
        p.drawLine(QPointF(7.5, 11.5), QPointF(14.5, 11.5));
    });
}

QImage insertCellsIcon() {
    return icon([](QPainter& p) {
        recordLines(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3d, 0x8b, 0xd4));
        p.drawRect(QRectF(2, 7, 12, 3));
    });
}

QImage deleteRecordIcon() {
    return icon([](QPainter& p) {
        recordLines(p);
        p.setPen(QPen(QColor(0xc6, 0x2c, 0x2c), 2.5));
        p.drawLine(QPointF(8, 8), QPointF(14, 14));
        p.drawLine(QPointF(14, 8), QPointF(8, 14));
    });
}

QImage refreshIcon() {
    return icon([](QPainter& p) {
        p.setPen(QPen(QColor(0x2e, 0x9e, 0x44), 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(2.5, 2.5, 11, 11), 90 * 16, 270 * 16);
        QPainterPath head;
        head.moveTo(8, 0.5);
        head.lineTo(12, 2.5);
        head.lineTo(8, 5);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2e, 0x9e, 0x44));
        p.drawPath(head);
    });
}

QImage upArrowIcon() {
    return icon([](QPainter& p) { arrow(p, true); });
}

QImage downArrowIcon() {
    return icon([](QPainter& p) { arrow(p, false); });
}

Pictures drawPictures() {
    Pictures pictures;
    pictures.play = playPicture();
    pictures.playing = playingPicture();
    pictures.stop = stopPicture();
    pictures.picker = pickerPicture();
    pictures.addRecord = addRecordIcon();
    pictures.insertCells = insertCellsIcon();
    pictures.deleteRecord = deleteRecordIcon();
    pictures.refresh = refreshIcon();
    pictures.upArrow = upArrowIcon();
    pictures.downArrow = downArrowIcon();
    // The logo last: the only one with letters, it waits for the fonts to be
    // known, which the controls being made meanwhile need first.
    pictures.logo = logo();
    return pictures;
}

std::future<Pictures> picturesAside() {
#ifdef BREVANTO_BAKED_PICTURES
    std::promise<Pictures> ready;
    ready.set_value(bakedPictures());
    return ready.get_future();
#elif defined(Q_OS_WIN)
    // On Windows the letters of the logo, drawn on a second thread while the
    // controls load their fonts, brought the editor down at start (seen under
    // Wine with its own fonts only): there they are drawn on the GUI thread,
    // when asked for.
    return std::async(std::launch::deferred, drawPictures);
#else
    // Fontconfig's fonts draw into images in any thread; on a single processor
    // a second thread only takes turns with the first.
    return std::async(toolkit::freeProcessors() > 0 ? std::launch::async : std::launch::deferred,
                      drawPictures);
#endif
}

}  // namespace artwork

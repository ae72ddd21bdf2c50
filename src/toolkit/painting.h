#pragma once

#include <QRect>
#include <QRgb>

class QImage;
class QPainter;

namespace toolkit {

// The painter's scale when it is a whole number and the rectangle starts on a
// whole device pixel, so that a picture drawn earlier at that scale lands on
// exactly the pixels a fresh drawing would; 0 otherwise.
int wholePixelScale(const QPainter* painter, const QRect& rect);

// What the painter's widget has just painted in the rectangle, copied from the
// image its window paints into, at the device's scale; a null image where the
// painter does not paint into an image or the paint did not cover it all.
// Taken in the widget's paint event, after its drawing and before that of the
// controls over it.
QImage paintedPixels(const QPainter* painter, const QRect& rect);

// The smallest rectangle holding every pixel of a 32-bit image that is not
// the given one; empty when all are.
QRect differingPixels(const QImage& image, QRgb fill);

}  // namespace toolkit

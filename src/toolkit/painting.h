#pragma once

#include <QRect>

class QPainter;

namespace toolkit {

// The painter's scale when it is a whole number and the rectangle starts on a
// whole device pixel, so that a picture drawn earlier at that scale lands on
// exactly the pixels a fresh drawing would; 0 otherwise.
int wholePixelScale(const QPainter* painter, const QRect& rect);

}  // namespace toolkit

#pragma once

#include <QRect>

class QPainter;

namespace toolkit {

// The painter's scale when it is a whole number and the rectangle starts on a
// whole device pixel, so that a rectangle's edges fall on whole device pixels;
// 0 otherwise.
int wholePixelScale(const QPainter* painter, const QRect& rect);

}  // namespace toolkit

/*
 * Checks a painter's device transform for an even, whole scale from 1 to 8, without rotation or
 * shear.
 */
#include "toolkit/painting.h"

#include <cmath>

#include <QPainter>

namespace toolkit {

int wholePixelScale(const QPainter* painter, const QRect& rect) {
    const QTransform& transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22()) {
        return 0;
    }
    const qreal scale = transform.m11();
    if (scale < 1 || scale > 8 || scale != std::floor(scale)) {
        return 0;
    }
    // At scale 2, an offset of half a device pixel still gives 0.
    const QPointF at = transform.map(QPointF(rect.topLeft()));
    if (at.x() != std::floor(at.x()) || at.y() != std::floor(at.y())) {
        return 0;
    }
    return int(scale);
}

}  // namespace toolkit

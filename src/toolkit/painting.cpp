#include "toolkit/painting.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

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
    const QPointF at = transform.map(QPointF(rect.topLeft()));
    if (at.x() != std::floor(at.x()) || at.y() != std::floor(at.y())) {
        return 0;
    }
    return int(scale);
}

QImage paintedPixels(const QPainter* painter, const QRect& rect) {
    const QPaintEngine* engine = painter->paintEngine();
    const QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) {
        return QImage();
    }
    const QImage& window = *static_cast<const QImage*>(device);
    const QRect at = painter->deviceTransform().mapRect(rect);
    const QRegion clip = engine->systemClip();
    if (!window.rect().contains(at) || (!clip.isEmpty() && !(QRegion(at) - clip).isEmpty())) {
        return QImage();
    }
    QImage pixels = window.copy(at);
    pixels.setDevicePixelRatio(painter->deviceTransform().m11());
    return pixels;
}

QRect differingPixels(const QImage& image, QRgb fill) {
    const int width = image.width();
    const int height = image.height();
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (line[x] != fill) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace toolkit

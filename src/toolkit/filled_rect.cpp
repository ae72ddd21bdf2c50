#include "toolkit/filled_rect.h"

#include <QMouseEvent>
#include <QPainter>

#include "toolkit/clicks.h"
#include "toolkit/guard.h"
#include "toolkit/painting.h"

namespace toolkit {

FilledRect::FilledRect(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, m_fill.alpha() == 255);
}

void FilledRect::setFill(const QColor& fill) {
    if (fill != m_fill) {
        m_fill = fill;
        // An opaque fill covers the whole rectangle: what lies beneath needs
        // no repaint with it.
        setAttribute(Qt::WA_OpaquePaintEvent, m_fill.alpha() == 255);
        update();
    }
}

void FilledRect::setBorder(const QColor& border) {
    m_border = border;
    update();
}

void FilledRect::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, m_fill);
    // At other scales than 1 the pen's line is not a whole unit wide.
    if (m_border.alpha() > 0 &&
        (r.width() < 3 || r.height() < 3 || wholePixelScale(&painter, r) != 1)) {
        painter.setPen(m_border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (m_border.alpha() > 0) {
        // The one-pixel outline as four fills: stroked, it costs more than the
        // fill inside, and playback repaints the swatches at every step.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), m_border);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), m_border);
        painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), m_border);
        painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), m_border);
    }
}

void FilledRect::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void FilledRect::mouseReleaseEvent(QMouseEvent* event) {
    if (endsClick(this, event, m_pressed) && m_click) {
        runGuarded(m_click);
    }
    event->accept();
}

}  // namespace toolkit

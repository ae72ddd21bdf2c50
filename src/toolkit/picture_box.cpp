/*
 * Stretches a pixmap over the whole widget, whatever its proportions, and turns a press and
 * release of the left button into a guarded call of the click reaction.
 */
#include "toolkit/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

#include "toolkit/clicks.h"
#include "toolkit/guard.h"

namespace toolkit {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setPicture(const QPixmap& picture) {
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // A press of another button clears the flag, so only the latest press counts.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    if (endsClick(this, event, m_pressed) && m_click) {
        runGuarded(m_click);
    }
    event->accept();
}

}  // namespace toolkit

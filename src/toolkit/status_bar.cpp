#include "toolkit/status_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>

#include "toolkit/guard.h"

namespace toolkit {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), m_grip(new QSizeGrip(this)) {
    setFocusPolicy(Qt::NoFocus);
    // The bar fills all of itself, and its labels fill themselves with the
    // same colour: a new text repaints the label alone, and playback puts one
    // there at every step.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusBar::addLabel(QLabel* label) {
    label->setParent(this);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setBackgroundRole(QPalette::Window);
    label->setAutoFillBackground(true);
    m_grip->raise();
}

void StatusBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_doubleClick) {
        runGuarded(m_doubleClick);
    }
    event->accept();
}

void StatusBar::resizeEvent(QResizeEvent*) {
    const QSize grip = m_grip->sizeHint();
    m_grip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(),
                        grip.height());
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().mid().color());
    painter.drawLine(0, 0, width(), 0);
}

}  // namespace toolkit

#pragma once

#include <QMouseEvent>
#include <QWidget>

namespace toolkit {

// A click is a left press and a release over the same control.
inline bool endsClick(QWidget* widget, QMouseEvent* event, bool& pressed) {
    const bool wasPressed = pressed;
    pressed = false;
    return wasPressed && event->button() == Qt::LeftButton &&
           widget->rect().contains(event->position().toPoint());
}

}  // namespace toolkit

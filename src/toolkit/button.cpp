#include "toolkit/button.h"

#include "toolkit/guard.h"

namespace toolkit {

Button::Button(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_click) {
            runGuarded(m_click);
        }
    });
}

}  // namespace toolkit

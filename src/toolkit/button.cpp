#include "toolkit/button.h"

#include <vector>

#include <QStyleOptionButton>
#include <QStylePainter>

#include "toolkit/guard.h"

namespace toolkit {

namespace {

// The style keeps a button's drawn bevel for the next button of the same size,
// state and palette; it tells palettes apart by their identity, and every
// button given a palette of its own holds a copy no other shares, however
// alike. Drawn with one copy of each distinct palette, the twelve steppers'
// bevels are drawn once instead of twelve times, and look the same.
const QPalette& sharedCopy(const QPalette& palette) {
    static std::vector<QPalette> shared;
    for (const QPalette& known : shared) {
        if (known.isCopyOf(palette) || known == palette) {
            return known;
        }
    }
    // A few palettes at a time; a new one (after a change of theme) takes the
    // place of the oldest.
    constexpr size_t kKept = 16;
    if (shared.size() == kKept) {
        shared.erase(shared.begin());
    }
    shared.push_back(palette);
    return shared.back();
}

}  // namespace

Button::Button(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_click) {
            runGuarded(m_click);
        }
    });
}

void Button::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The colour group the button draws in (active, inactive, disabled) is its
    // own, whichever copy it draws with.
    const QPalette::ColorGroup group = option.palette.currentColorGroup();
    option.palette = sharedCopy(option.palette);
    option.palette.setCurrentColorGroup(group);
    painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace toolkit

#pragma once

#include <functional>
#include <initializer_list>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QValidator>
#include <QWidget>

class QLineEdit;
class QSizeGrip;

namespace toolkit {

// The font of every text the windows draw, at a size in layout units (pixels
// before the screen's scale), whatever the screen's DPI or the desktop's font.
// The layout's boxes were drawn for Arial; Liberation Sans has Arial's widths,
// so the texts fit on Linux as they do on Windows. Widths follow the font's
// design, not the desktop's hinting settings, which would widen some texts.
QFont layoutFont(int pixelSize, bool bold = false);
// The size of texts whose control gives none of its own.
constexpr int kDefaultTextSize = 12;

// A control's object name and the name a screen reader says for it.
struct ControlName {
    QWidget* control;
    const char* objectName;
    const char* spoken;
};
void nameControls(std::initializer_list<ControlName> names);

// Keeps a line edit's text on one line: a CR or LF that enters it, typed,
// pasted or set by the program, becomes a space.
class OneLineValidator : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A line edit for a text of any length that stays on one line.
void makeUnlimitedOneLine(QLineEdit* edit);

// Runs a bound reaction as a plain call, so that errors reach the caller.
inline void runReaction(const std::function<void()>& reaction) {
    if (reaction) {
        reaction();
    }
}

// A push button whose click reaction a handler can also run itself, the way
// one command runs another through the button it is bound to.
class Button : public QPushButton {
    Q_OBJECT

public:
    explicit Button(const QString& text, QWidget* parent = nullptr);

    // A click by the user enters the reaction through the error guard.
    void setClickReaction(std::function<void()> reaction) { m_click = std::move(reaction); }
    void runClickReaction() const { runReaction(m_click); }

private:
    std::function<void()> m_click;
};

// A picture that reacts to clicks. The pixmap is shown scaled into the box.
class PictureBox : public QWidget {
    Q_OBJECT

public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }
    void setClickReaction(std::function<void()> reaction) { m_click = std::move(reaction); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_picture;
    std::function<void()> m_click;
    bool m_pressed = false;
};

// A rectangle with a fill colour and an outline; reacts to clicks.
class FilledRect : public QWidget {
    Q_OBJECT

public:
    explicit FilledRect(QWidget* parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);
    QColor border() const { return m_border; }
    void setBorder(const QColor& border);
    void setClickReaction(std::function<void()> reaction) { m_click = std::move(reaction); }
    void runClickReaction() const { runReaction(m_click); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_fill = Qt::white;
    QColor m_border = Qt::transparent;
    std::function<void()> m_click;
    bool m_pressed = false;
};

// A status bar with a size grip at its right end. A double click anywhere on
// it runs its reaction; labels placed on it let the pointer through.
class StatusBar : public QWidget {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);

    // Puts the label on the bar so that it does not catch the pointer.
    void addLabel(QLabel* label);
    void setDoubleClickReaction(std::function<void()> reaction) {
        m_doubleClick = std::move(reaction);
    }
    QSizeGrip* sizeGrip() const { return m_grip; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeGrip* m_grip;
    std::function<void()> m_doubleClick;
};

// A tab control that is never a tab stop: neither its bar nor the buttons the
// bar shows to scroll tabs that do not fit take the focus. Its pages' contents
// keep their own focus rules.
class TabControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TabControl(QWidget* parent = nullptr);
};

}  // namespace toolkit

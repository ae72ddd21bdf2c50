/*
 * Paints itself from two stored colours and turns a left-button press and its release into a call
 * of the stored reaction; the colour setters schedule the repaint.
 */
#pragma once

#include <functional>

#include <QColor>
#include <QWidget>

#include "toolkit/button.h"

namespace toolkit {

// A rectangle with a fill colour and an outline; reacts to clicks.
class FilledRect : public QWidget {
    Q_OBJECT

public:
    explicit FilledRect(QWidget* parent = nullptr);

    QColor fill() const { return m_fill; }
    void setFill(const QColor& fill);
    QColor border() const { return m_border; }
    void setBorder(const QColor& border);
    // An empty function switches the reaction off, as mouseReleaseEvent tests it first.
    void setClickReaction(std::function<void()> reaction) { m_click = std::move(reaction); }
    void runClickReaction() const { runReaction(m_click); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_fill = Qt::white;
    // At alpha 0 paintEvent draws no outline.
    QColor m_border = Qt::transparent;
    std::function<void()> m_click;
    bool m_pressed = false;
};

}  // namespace toolkit

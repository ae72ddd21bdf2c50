#pragma once

#include <functional>

#include <QPixmap>
#include <QWidget>

namespace toolkit {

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

}  // namespace toolkit

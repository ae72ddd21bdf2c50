#pragma once

#include <functional>

#include <QLabel>
#include <QWidget>

class QSizeGrip;

namespace toolkit {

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

}  // namespace toolkit

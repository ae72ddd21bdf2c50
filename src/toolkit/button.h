#pragma once

#include <functional>

#include <QPushButton>

namespace toolkit {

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_click;
};

}  // namespace toolkit

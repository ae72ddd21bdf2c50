#pragma once

#include <functional>

#include <QButtonGroup>
#include <QObject>
#include <QRadioButton>

namespace toolkit {

// Two radio buttons forming a group of their own; exactly one is selected.
//
// The change reaction runs for each button whose selected state changes, by a
// click or by the program, so selecting one runs it twice: once for the button
// selected and once for the one cleared. The click reactions run on every click
// of their button, also when it is selected already, and never for a selection
// made by the program.
class RadioPair : public QObject {
    Q_OBJECT

public:
    RadioPair(QRadioButton* first, QRadioButton* second, QObject* parent = nullptr);

    QRadioButton* first() const { return m_first; }
    QRadioButton* second() const { return m_second; }
    bool isFirstSelected() const { return m_first->isChecked(); }

    // Program selections; exceptions from the change reaction pass on.
    void selectFirst() { select(m_first, m_second); }
    void selectSecond() { select(m_second, m_first); }

    void setChangeReaction(std::function<void()> reaction) { m_change = std::move(reaction); }
    void setClickReactions(std::function<void()> first, std::function<void()> second);

private:
    void select(QRadioButton* chosen, QRadioButton* other);

    QRadioButton* m_first;
    QRadioButton* m_second;
    QButtonGroup* m_group;
    std::function<void()> m_change;
    std::function<void()> m_clickFirst;
    std::function<void()> m_clickSecond;
};

}  // namespace toolkit

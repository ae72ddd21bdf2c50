/*
 * Keeps two radio buttons exclusive through a button group and reports their changes to the stored
 * reactions. User clicks arrive through Qt's signals and run guarded, while select() blocks those
 * signals and calls the change reaction itself, so that its exceptions reach the caller.
 */
#include "toolkit/radio_pair.h"

#include <QSignalBlocker>

#include "toolkit/guard.h"

namespace toolkit {

RadioPair::RadioPair(QRadioButton* first, QRadioButton* second, QObject* parent)
    : QObject(parent), m_first(first), m_second(second), m_group(new QButtonGroup(this)) {
    m_group->setExclusive(true);
    m_group->addButton(first);
    m_group->addButton(second);
    // Checked before the connections exist, so the initial selection runs no reaction.
    first->setChecked(true);
    // The user's clicks come in here; the program's selections block these signals.
    for (QRadioButton* button : {first, second}) {
        connect(button, &QRadioButton::toggled, this, [this] {
            if (m_change) {
                runGuarded(m_change);
            }
        });
    }
    connect(first, &QRadioButton::clicked, this, [this] {
        if (m_clickFirst) {
            runGuarded(m_clickFirst);
        }
    });
    connect(second, &QRadioButton::clicked, this, [this] {
        if (m_clickSecond) {
            runGuarded(m_clickSecond);
        }
    });
}

void RadioPair::setClickReactions(std::function<void()> first, std::function<void()> second) {
    m_clickFirst = std::move(first);
    m_clickSecond = std::move(second);
}

void RadioPair::select(QRadioButton* chosen, QRadioButton* other) {
    if (chosen->isChecked()) {
        return;
    }
    {
        // The blocks end before m_change runs, so the reaction sees the final selection with
        // signals working again.
        const QSignalBlocker blockChosen(chosen);
        const QSignalBlocker blockOther(other);
        chosen->setChecked(true);
    }
    // Both buttons changed state: the chosen one and the one it cleared.
    if (m_change) {
        m_change();
        m_change();
    }
}

}  // namespace toolkit

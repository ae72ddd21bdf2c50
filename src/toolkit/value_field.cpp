#include "toolkit/value_field.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QValidator>

#include "toolkit/guard.h"

namespace toolkit {

namespace {

// Drops the characters the field does not take, from typing and pasting alike.
class CharacterFilter : public QValidator {
public:
    CharacterFilter(const ValueField* field, QObject* parent)
        : QValidator(parent), m_field(field) {}

    State validate(QString& input, int& pos) const override {
        const QString kept = m_field->conformed(input);
        if (kept != input) {
            // Keep the cursor where it was relative to the characters kept.
            pos = std::min<int>(pos - (input.size() - kept.size()), kept.size());
            pos = std::max(pos, 0);
            input = kept;
        }
        return Acceptable;
    }

private:
    const ValueField* m_field;
};

constexpr int kQtMaxLength = 32767;

bool isEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

ValueField::ValueField(QWidget* parent) : QLineEdit(parent) {
    setValidator(new CharacterFilter(this, this));
    connect(this, &QLineEdit::textEdited, this, [this] { m_typedSinceCommit = true; });
}

void ValueField::setAllowedCharacters(const QString& characters) {
    m_allowed = characters;
}

void ValueField::setLengthLimit(int limit) {
    m_lengthLimit = std::max(limit, 0);
    setMaxLength(m_lengthLimit > 0 ? m_lengthLimit : kQtMaxLength);
}

QString ValueField::filtered(const QString& text) const {
    if (m_allowed.isEmpty()) {
        return text;
    }
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (m_allowed.contains(c)) {
            kept.append(c);
        }
    }
    return kept;
}

QString ValueField::conformed(const QString& text) const {
    QString kept = filtered(text);
    if (m_lengthLimit > 0 && kept.size() > m_lengthLimit) {
        kept.truncate(m_lengthLimit);
    }
    return kept;
}

void ValueField::setValueText(const QString& text) {
    const QString kept = conformed(text);
    if (kept == QLineEdit::text()) {
        return;
    }
    {
        const QSignalBlocker blocker(this);
        QLineEdit::setText(kept);
    }
    m_committed = kept;
    m_typedSinceCommit = false;
    if (m_change) {
        m_change();
    }
}

void ValueField::commitTypedText() {
    if (!m_typedSinceCommit) {
        return;
    }
    m_typedSinceCommit = false;
    if (QLineEdit::text() == m_committed) {
        return;
    }
    m_committed = QLineEdit::text();
    if (m_change) {
        runGuarded(m_change);
    }
}

void ValueField::keyPressEvent(QKeyEvent* event) {
    if (m_key && !runGuarded(m_key)) {
        // A failed key handler ends the key's handling, as it would end any handler.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (isEnterKey(event->key())) {
        commitTypedText();
    }
}

void ValueField::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (m_key) {
        runGuarded(m_key);
    }
}

void ValueField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    commitTypedText();
}

}  // namespace toolkit

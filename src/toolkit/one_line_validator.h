#pragma once

#include <utility>

#include <QValidator>

class QLineEdit;

namespace toolkit {

// Keeps a line edit's text on one line: a CR or LF that enters it, typed,
// pasted or set by the program, becomes a space, as does any of the further
// characters given.
class OneLineValidator : public QValidator {
    Q_OBJECT

public:
    explicit OneLineValidator(QObject* parent = nullptr, QString alsoSpaced = QString())
        : QValidator(parent), m_alsoSpaced(std::move(alsoSpaced)) {}
    State validate(QString& input, int& pos) const override;

private:
    QString m_alsoSpaced;
};

// A line edit for a text of any length that stays on one line; the
// characters in alsoSpaced become spaces as well.
void makeUnlimitedOneLine(QLineEdit* edit, const QString& alsoSpaced = QString());

}  // namespace toolkit

#pragma once

#include <QValidator>

class QLineEdit;

namespace toolkit {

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

}  // namespace toolkit

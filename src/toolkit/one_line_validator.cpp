#include "toolkit/one_line_validator.h"

#include <climits>

#include <QLineEdit>

namespace toolkit {

QValidator::State OneLineValidator::validate(QString& input, int&) const {
    // One character for one, so the cursor stays where it was.
    for (QChar& c : input) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || m_alsoSpaced.contains(c)) {
            c = QLatin1Char(' ');
        }
    }
    return Acceptable;
}

void makeUnlimitedOneLine(QLineEdit* edit, const QString& alsoSpaced) {
    // Qt cuts a line edit's text at 32767 characters unless told otherwise.
    edit->setMaxLength(INT_MAX);
    edit->setValidator(new OneLineValidator(edit, alsoSpaced));
}

}  // namespace toolkit

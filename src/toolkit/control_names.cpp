/*
 * Sets both names on each listed widget, reading them as Latin-1; no control pointer may be null.
 */
#include "toolkit/control_names.h"

#include <QString>
#include <QWidget>

namespace toolkit {

void nameControls(std::initializer_list<ControlName> names) {
    for (const ControlName& name : names) {
        name.control->setObjectName(QString::fromLatin1(name.objectName));
        name.control->setAccessibleName(QString::fromLatin1(name.spoken));
    }
}

}  // namespace toolkit

#pragma once

#include <initializer_list>

class QWidget;

namespace toolkit {

// A control's object name and the name a screen reader says for it.
struct ControlName {
    QWidget* control;
    const char* objectName;
    const char* spoken;
};
void nameControls(std::initializer_list<ControlName> names);

}  // namespace toolkit

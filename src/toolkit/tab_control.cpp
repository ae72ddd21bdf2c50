#include "toolkit/tab_control.h"

#include <QTabBar>

namespace toolkit {

TabControl::TabControl(QWidget* parent) : QTabWidget(parent) {
    // The bar is the control's focus proxy and takes its policy; its scroll
    // buttons are plain tool buttons, which Tab would otherwise visit. The bar
    // makes them with itself.
    setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : tabBar()->findChildren<QWidget*>()) {
        child->setFocusPolicy(Qt::NoFocus);
    }
}

}  // namespace toolkit

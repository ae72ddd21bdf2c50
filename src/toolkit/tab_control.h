#pragma once

#include <QTabWidget>

namespace toolkit {

// A tab control that is never a tab stop: neither its bar nor the buttons the
// bar shows to scroll tabs that do not fit take the focus. Its pages' contents
// keep their own focus rules.
class TabControl : public QTabWidget {
    Q_OBJECT

public:
    explicit TabControl(QWidget* parent = nullptr);
};

}  // namespace toolkit

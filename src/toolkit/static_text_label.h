#pragma once

#include <QLabel>

#include "toolkit/text_cache.h"

namespace toolkit {

// A one-line label that draws its plain text itself from a kept layout, where
// a label lays it out afresh at every paint: playback puts a new text on the
// status line at every step, and the captions lying over the value fields are
// repainted with them. It shows what a label of that text, alignment and font
// shows.
class StaticTextLabel : public QLabel {
    Q_OBJECT

public:
    explicit StaticTextLabel(QWidget* parent = nullptr) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextCache m_texts;
};

}  // namespace toolkit

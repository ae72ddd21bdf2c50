#pragma once

#include <QLabel>

#include "toolkit/text_cache.h"

namespace toolkit {

// A one-line label that draws its plain text itself from a kept layout, where
// a label lays it out afresh at every paint: playback puts a new text on the
// status line at every step, and the same texts again when it plays again.
// It shows what a label of that text, alignment and font shows.
class StatusText : public QLabel {
    Q_OBJECT

public:
    explicit StatusText(QWidget* parent = nullptr) : QLabel(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextCache m_texts;
};

}  // namespace toolkit

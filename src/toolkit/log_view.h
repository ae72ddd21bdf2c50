#pragma once

#include <cstddef>
#include <string_view>

#include <QAbstractScrollArea>
#include <QTimer>

#include "model/effect_file.h"

namespace toolkit {

// A read-only view of log lines kept in memory, in one buffer, that never
// takes the focus; a whole effect file can be a million lines.
//
// Appending costs the same at any length of the log, as playback adds a line
// at every step: the lines are painted straight from the list, one font line
// each, and a shown view catches up with new lines at most every
// kRefreshMs, instead of laying out all its rows again at each line.
class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 40;
    // A line is drawn up to this many bytes: its end cannot be scrolled to
    // beyond them, and a cell of megabytes must not stall every repaint.
    static constexpr std::size_t kDrawnBytes = 10000;
    // Of the lines appended one by one (playback adds one at every step, and
    // may run for days), the newest this many are kept; the lines given
    // with setLines(), a saved file's, are all kept.
    static constexpr std::size_t kKeptAppended = 100000;

    explicit LogView(QWidget* parent = nullptr);

    void clear() { setLines(model::LineList()); }
    void appendLine(const QString& line);
    void setLines(model::LineList lines);
    const model::LineList& lines() const { return m_lines; }
    // The lines joined by line feeds.
    QString toPlainText() const;
    // A line shown above the lines, which clear() and setLines() keep and
    // lines() does not hold: what the log is about (where the light goes),
    // not a line of the file a Save writes from the lines.
    void setHeading(const QString& heading);
    const QString& heading() const { return m_heading; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void refresh();
    int lineHeight() const;
    int headingRows() const { return m_heading.isEmpty() ? 0 : 1; }

    model::LineList m_lines;
    std::size_t m_given = 0;    // lines from setLines(), before the appended ones
    std::size_t m_longest = 0;  // in bytes, for the horizontal scroll range
    QTimer m_refresh;
    QString m_heading;
};

}  // namespace toolkit

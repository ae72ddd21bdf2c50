#pragma once

#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QTimer>

namespace toolkit {

// A read-only view of log lines kept in memory that never takes the focus; a
// whole effect file can be 100 000 lines.
//
// Appending costs the same at any length of the log, as playback adds a line
// at every step: the lines are painted straight from the list, one font line
// each, and a shown view catches up with new lines at most every
// kRefreshMs, instead of laying out all its rows again at each line.
class LogView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kRefreshMs = 40;

    explicit LogView(QWidget* parent = nullptr);

    void clear() { setLines({}); }
    void appendLine(const QString& line);
    void setLines(std::vector<std::string> lines);
    const std::vector<std::string>& lines() const { return m_lines; }
    // The lines joined by line feeds.
    QString toPlainText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void refresh();
    int lineHeight() const;

    std::vector<std::string> m_lines;
    size_t m_longest = 0;  // in bytes, for the horizontal scroll range
    QTimer m_refresh;
};

}  // namespace toolkit

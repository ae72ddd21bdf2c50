#include "toolkit/log_view.h"

#include <algorithm>
#include <climits>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace toolkit {

namespace {
constexpr int kMargin = 2;
}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { refresh(); });
}

void LogView::appendLine(const QString& line) {
    m_lines.push_back(line.toStdString());
    m_longest = std::max(m_longest, m_lines.back().size());
    if (isVisible() && !m_refresh.isActive()) {
        m_refresh.start();
    }
}

void LogView::setLines(std::vector<std::string> lines) {
    m_lines = std::move(lines);
    m_longest = 0;
    for (const std::string& line : m_lines) {
        m_longest = std::max(m_longest, line.size());
    }
    m_refresh.stop();
    refresh();
}

QString LogView::toPlainText() const {
    QString text;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += QString::fromStdString(m_lines[i]);
    }
    return text;
}

int LogView::lineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

// The scroll ranges follow the lines; the view shows what is now in it.
void LogView::refresh() {
    const int shown = std::max(1, viewport()->height() / lineHeight());
    const int count = int(std::min<size_t>(m_lines.size(), size_t(INT_MAX)));
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setRange(0, std::max(0, count - shown));
    // A generous width per byte, so that the end of the longest line can be
    // reached without measuring every line.
    const int width = int(std::min<size_t>(m_longest, 10000)) * fontMetrics().maxWidth();
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width + 2 * kMargin - viewport()->width()));
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int first = verticalScrollBar()->value() + event->rect().top() / height;
    const int last = verticalScrollBar()->value() + event->rect().bottom() / height;
    const int x = kMargin - horizontalScrollBar()->value();
    for (int i = std::max(first, 0); i <= last && i < int(m_lines.size()); ++i) {
        const int y = (i - verticalScrollBar()->value()) * height;
        painter.drawText(x, y + ascent, QString::fromStdString(m_lines[size_t(i)]));
    }
}

void LogView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    refresh();
}

void LogView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    refresh();
}

void LogView::scrollContentsBy(int, int) {
    viewport()->update();
}

}  // namespace toolkit

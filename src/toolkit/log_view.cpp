/*
 * Paints a list of text lines straight from memory, one font line per row, inside a scroll area.
 * New lines, a new heading, resizing and showing all lead to refresh(), which recomputes the
 * scroll ranges and asks for a repaint; paintEvent() then works out from the scroll bars and the
 * dirty rectangle which rows to draw. Appended lines reach refresh() through a single-shot timer,
 * while the other changes call it directly.
 */
#include "toolkit/log_view.h"

#include <algorithm>
#include <climits>

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace toolkit {

namespace {

constexpr int kMargin = 2;

QString lineText(std::string_view line) {
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

// The start of a line that is drawn, cut where no UTF-8 sequence is split.
std::string_view drawnPart(std::string_view line) {
    if (line.size() <= LogView::kDrawnBytes) {
        return line;
    }
    // The line is longer than the limit here, so line[end] exists. If a three-byte character fills
    // bytes 9999 to 10001, line[10000] is a continuation byte, end steps back to 9999 and the
    // whole character is left out.
    std::size_t end = LogView::kDrawnBytes;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
        --end;
    }
    return line.substr(0, end);
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::NoFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] { refresh(); });
}

void LogView::appendLine(const QString& line) {
    const QByteArray utf8 = line.toUtf8();
    m_lines.push_back(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    m_longest = std::max(m_longest, static_cast<std::size_t>(utf8.size()));
    // The oldest appended lines go a tenth of the bound at a time, so that
    // moving the rest up costs little per line.
    const std::size_t appended = m_lines.size() - m_given;
    // With 100000 kept, the trim comes at 110000 appended lines and removes 10000, starting after
    // those from setLines(). m_longest is not lowered, so it stays an upper bound.
    if (appended >= kKeptAppended + kKeptAppended / 10) {
        m_lines.erase(m_given, appended - kKeptAppended);
    }
    // A running timer is left alone, or a steady stream of lines would put the refresh off again
    // and again. A hidden view needs none, as showEvent() refreshes.
    if (isVisible() && !m_refresh.isActive()) {
        m_refresh.start();
    }
}

void LogView::setLines(model::LineList lines) {
    m_lines = std::move(lines);
    m_given = m_lines.size();
    m_longest = 0;
    for (const std::string_view line : m_lines) {
        m_longest = std::max(m_longest, line.size());
    }
    m_refresh.stop();
    refresh();
}

QString LogView::toPlainText() const {
    QString text;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0) {
            text += QLatin1Char('\n');
        }
        text += lineText(m_lines[i]);
    }
    return text;
}

void LogView::setHeading(const QString& heading) {
    m_heading = heading;
    m_refresh.stop();
    refresh();
}

int LogView::lineHeight() const {
    return std::max(1, fontMetrics().lineSpacing());
}

// The scroll ranges follow the lines; the view shows what is now in it.
void LogView::refresh() {
    const int shown = std::max(1, viewport()->height() / lineHeight());
    // The cap of INT_MAX - 1 leaves room to add the heading row without overflow.
    const int count =
        int(std::min<std::size_t>(m_lines.size(), std::size_t(INT_MAX) - 1)) + headingRows();
    verticalScrollBar()->setPageStep(shown);
    verticalScrollBar()->setRange(0, std::max(0, count - shown));
    // A generous width per byte, so that the end of the longest line can be
    // reached without measuring every line.
    const std::size_t longest =
        std::max(m_longest, static_cast<std::size_t>(m_heading.toUtf8().size()));
    const int width = int(std::min<std::size_t>(longest, kDrawnBytes)) * fontMetrics().maxWidth();
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width + 2 * kMargin - viewport()->width()));
    viewport()->update();
}

void LogView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int height = lineHeight();
    const int ascent = fontMetrics().ascent();
    // With 15-pixel rows, the bar at 100 and a dirty rectangle from y 30, drawing starts at row
    // 102.
    const int first = verticalScrollBar()->value() + event->rect().top() / height;
    const int last = verticalScrollBar()->value() + event->rect().bottom() / height;
    const int x = kMargin - horizontalScrollBar()->value();
    const int heading = headingRows();
    const std::size_t count = m_lines.size() + std::size_t(heading);
    for (int i = std::max(first, 0); i <= last && std::size_t(i) < count; ++i) {
        const int y = (i - verticalScrollBar()->value()) * height;
        painter.drawText(
            x, y + ascent,
            i < heading ? m_heading : lineText(drawnPart(m_lines[std::size_t(i - heading)])));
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

// paintEvent() reads the scroll bars afresh, so a repaint is all a scroll needs.
void LogView::scrollContentsBy(int, int) {
    viewport()->update();
}

}  // namespace toolkit

#include "toolkit/text_cache.h"

#include <QFontMetricsF>

namespace toolkit {

const QStaticText& TextCache::laidOut(const QString& text, const QFont& font, int width) {
    if (font != m_font || m_font.resolveMask() != font.resolveMask()) {
        m_texts.clear();
        m_font = font;
    }
    const Key key{text, width};
    auto found = m_texts.constFind(key);
    if (found != m_texts.constEnd()) {
        return *found;
    }
    if (m_texts.size() >= kMaxTexts) {
        m_texts.clear();
    }
    QString shown = text;
    if (width >= 0 && QFontMetricsF(font).horizontalAdvance(text) > width) {
        shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
    }
    QStaticText laid(shown);
    laid.setTextFormat(Qt::PlainText);
    laid.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.prepare(QTransform(), font);
    return *m_texts.insert(key, laid);
}

}  // namespace toolkit

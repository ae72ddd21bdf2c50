#pragma once

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QStaticText>
#include <QStyledItemDelegate>

#include "toolkit/step_grid.h"
#include "toolkit/text_cache.h"

namespace toolkit {

// Draws the standard content of a cell and a cell's text alone; the grid
// paints its cells itself and hands them to its painter.
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        paintContent(painter, option, index);
    }

    void paintContent(QPainter* painter, QStyleOptionViewItem option,
                      const QModelIndex& index) const {
        prepare(option, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
    }

    // The text alone, elided at its end and centred in the box the style gives
    // a cell's text, in the style's text colour, for a painter that fills the
    // cell itself: a cell here has no icon, check mark or focus frame. The
    // style would lay each text out twice (to elide it, then to draw it) for
    // every cell of the two rows playback repaints at every step. The option
    // is the view's for the cell, drawn at rect.
    void paintTextOver(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                       const QString& value) const {
        if (value.isEmpty()) {
            return;
        }
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        // The margin QCommonStyle leaves either side of an item's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, widget) + 1;
        const QRect box = rect.adjusted(margin, 0, -margin, 0);
        // Elided where the text's exact width exceeds the box, as the style's
        // layout does; centred across at a fraction of a pixel, down on whole ones.
        const QStaticText& laid =
            m_texts.laidOut(shownText(value, option.font, rect.width()), option.font, box.width());
        narrowestCharWidth(option.font);  // the font's metrics, kept with it
        const int lineHeight = m_lineHeight;
        const QPointF topLeft(box.x() + (box.width() - laid.size().width()) / 2,
                              box.y() + (box.height() - lineHeight) / 2);
        QPalette::ColorGroup group =
            option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(option.state & QStyle::State_Active)) {
            group = QPalette::Inactive;
        }
        // The cells of a paint share font and colour: QPainter would build
        // and compare them again for every cell.
        if (painter->font() != option.font) {
            painter->setFont(option.font);
        }
        const QColor colour = option.palette.color(group, QPalette::Text);
        if (m_pen.color() != colour) {
            m_pen = QPen(colour);
        }
        if (painter->pen() != m_pen) {
            painter->setPen(m_pen);
        }
        painter->drawStaticText(topLeft, laid);
    }

private:
    void prepare(QStyleOptionViewItem& option, const QModelIndex& index) const {
        initStyleOption(&option, index);
        // The selected row is marked by the painter's fill, not by the style.
        option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        option.text = shownText(option.text, option.font, option.rect.width());
    }

    // Laying out a long text costs time in its length, though the cell shows
    // only its start: keep no more characters than could fit even if all were
    // of the narrowest kind, so it is still elided at the same place.
    QString shownText(const QString& text, const QFont& font, int width) const {
        const int fits = width / narrowestCharWidth(font) + 2;
        return text.size() > fits ? text.left(fits) : text;
    }

    // The least advance of a printable ASCII character, the only kind that cells
    // hold as the reader and the value fields make them; at least one pixel.
    int narrowestCharWidth(const QFont& font) const {
        if (m_metricsFont != font || m_narrowest == 0) {
            const QFontMetrics metrics(font);
            int narrowest = INT_MAX;
            for (char16_t c = 0x20; c < 0x7F; ++c) {
                narrowest = std::min(narrowest, metrics.horizontalAdvance(QChar(c)));
            }
            m_metricsFont = font;
            m_narrowest = std::max(narrowest, 1);
            const QFontMetricsF exact(font);
            m_lineHeight = int(exact.ascent() + exact.descent());
        }
        return m_narrowest;
    }

    mutable TextCache m_texts;
    mutable QPen m_pen;  // of the latest text colour
    mutable QFont m_metricsFont;
    mutable int m_narrowest = 0;
    mutable int m_lineHeight = 0;  // of one line of text, as the style's layout rounds it
};

}  // namespace toolkit

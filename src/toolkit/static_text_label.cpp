#include "toolkit/static_text_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace toolkit {

void StaticTextLabel::paintEvent(QPaintEvent* event) {
    // Rich text, pictures, indents and margins are a label's own business.
    if (textFormat() == Qt::RichText ||
        (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())) ||
        text().contains(QLatin1Char('\n')) || indent() > 0 || margin() != 0 || wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    if (text().isEmpty()) {
        return;
    }
    // Where a label's style puts one line: across by the alignment, down
    // centred at a fraction of a pixel.
    const QRect box = contentsRect();
    const QStaticText& laid = m_texts.laidOut(text(), font());
    const QFontMetricsF metrics(font());
    // Across by the advance, as a label lays its line out: the static text's
    // own width can differ from it by a fraction of a pixel, which moves a
    // right-aligned or centred text.
    const QSizeF size(metrics.horizontalAdvance(text()), metrics.ascent() + metrics.descent());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    qreal x = box.x();
    if (align & Qt::AlignRight) {
        x = box.x() + box.width() - size.width();
    } else if (align & Qt::AlignHCenter) {
        x = box.x() + (box.width() - size.width()) / 2;
    }
    qreal y = box.y() + (box.height() - size.height()) / 2;
    if (align & Qt::AlignTop) {
        y = box.y();
    } else if (align & Qt::AlignBottom) {
        y = box.y() + box.height() - size.height();
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? palette().currentColorGroup() : QPalette::Disabled,
                                   foregroundRole()));
    painter.drawStaticText(QPointF(x, y), laid);
}

}  // namespace toolkit

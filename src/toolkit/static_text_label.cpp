#include "toolkit/static_text_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace toolkit {

void StaticTextLabel::paintEvent(QPaintEvent* event) {
    // Rich text, pictures, indents, margins, and lines placed from the right or
    // the centre (whose fractions of a pixel a label rounds its own way at some
    // scales) are a label's own business.
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if ((align & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)) ||
        textFormat() == Qt::RichText ||
        (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())) ||
        text().contains(QLatin1Char('\n')) || indent() > 0 || margin() != 0 || wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    if (text().isEmpty()) {
        return;
    }
    // Where a label's style puts one line from the left: down centred at a
    // fraction of a pixel.
    const QRect box = contentsRect();
    const QStaticText& laid = m_texts.laidOut(text(), font());
    const QFontMetricsF metrics(font());
    const qreal height = metrics.ascent() + metrics.descent();
    qreal y = box.y() + (box.height() - height) / 2;
    if (align & Qt::AlignTop) {
        y = box.y();
    } else if (align & Qt::AlignBottom) {
        y = box.y() + box.height() - height;
    }
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? palette().currentColorGroup() : QPalette::Disabled,
                                   foregroundRole()));
    painter.drawStaticText(QPointF(box.x(), y), laid);
}

}  // namespace toolkit

#include "toolkit/value_field.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QValidator>

#include "toolkit/guard.h"
#include "toolkit/painting.h"

namespace toolkit {

// Every text the line edit takes passes here, from typing, pasting, dropping,
// undoing and setting alike; the field makes it conform to its rules.
class ValueField::CharacterFilter : public QValidator {
public:
    explicit CharacterFilter(ValueField* field) : QValidator(field), m_field(field) {}

    State validate(QString& input, int& pos) const override {
        // The line edit also asks about the text it already holds.
        if (input != m_field->m_shown) {
            input = m_field->conformedEdit(input, pos);
            m_field->m_beforeLastChange = m_field->m_shown;
            m_field->m_shown = input;
        }
        return Acceptable;
    }

private:
    ValueField* m_field;
};

namespace {

bool isEnterKey(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The keys with which Qt moves the focus before the field sees them.
bool movesFocus(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        return false;
    }
    return event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
}

struct PanelKey {
    QSize size;
    int scale;
    int state;
    int lineWidth;
    int midLineWidth;
    int features;
    int direction;
    qint64 palette;
    QRgb backdrop;  // 0 for none

    bool operator==(const PanelKey& other) const {
        return size == other.size && scale == other.scale && state == other.state &&
               lineWidth == other.lineWidth && midLineWidth == other.midLineWidth &&
               features == other.features && direction == other.direction &&
               palette == other.palette && backdrop == other.backdrop;
    }
};

size_t qHash(const PanelKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.size.width(), key.size.height(), key.scale, key.state,
                      key.lineWidth, key.midLineWidth, key.features, key.direction, key.palette,
                      key.backdrop);
}

// The colour a field's panel is to be drawn over, or an invalid one.
QColor backdropOf(const QWidget* widget) {
    const auto* field = qobject_cast<const ValueField*>(widget);
    return field ? field->backdrop() : QColor();
}

// The application's style, except that a field's panel is drawn from a picture
// made once for its size and state, where the field is framed or has a
// backdrop. Fusion draws the frame as an antialiased rounded rectangle, which
// costs three times the field's text, and playback changes several fields at
// every step. Over a backdrop the picture is opaque and covers the field.
class PanelPictureStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element != PE_PanelLineEdit || !frame) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QColor backdrop = backdropOf(widget);
        const QSize size = option->rect.size();
        const int scale =
            frame->lineWidth > 0 || backdrop.isValid() ? wholePixelScale(painter, option->rect) : 0;
        if (scale == 0 || size.isEmpty() || size.width() * scale > 4096 ||
            size.height() * scale > 4096) {
            if (backdrop.isValid()) {
                painter->fillRect(option->rect, backdrop);
            }
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const PanelKey key{size,
                           scale,
                           int(option->state),
                           frame->lineWidth,
                           frame->midLineWidth,
                           int(frame->features),
                           int(option->direction),
                           option->palette.cacheKey(),
                           backdrop.isValid() ? backdrop.rgba() : 0};
        auto found = m_panels.constFind(key);
        if (found == m_panels.constEnd()) {
            // A field has few sizes and states; anything beyond is a change of
            // palette or screen, and the old pictures are of no further use.
            if (m_panels.size() >= 64) {
                m_panels.clear();
            }
            QImage picture(size * scale, backdrop.isValid() ? QImage::Format_RGB32
                                                            : QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(scale);
            picture.fill(backdrop.isValid() ? backdrop : QColor(Qt::transparent));
            QStyleOptionFrame atOrigin = *frame;
            atOrigin.rect.moveTopLeft(QPoint(0, 0));
            {
                QPainter picturePainter(&picture);
                picturePainter.setRenderHints(painter->renderHints());
                QProxyStyle::drawPrimitive(element, &atOrigin, &picturePainter, widget);
            }
            found = m_panels.insert(key, picture);
        }
        painter->drawImage(option->rect.topLeft(), *found);
    }

private:
    mutable QHash<PanelKey, QImage> m_panels;
};

// One for all fields, over its own instance of the application's style; it
// lives as long as the program.
QStyle* panelPictureStyle() {
    static QStyle* const style =
        new PanelPictureStyle(QStyleFactory::create(QApplication::style()->name()));
    return style;
}

}  // namespace

ValueField::ValueField(QWidget* parent) : QLineEdit(parent) {
    setStyle(panelPictureStyle());
    setValidator(new CharacterFilter(this));
    // Emitted right after the user's edit passed the filter.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_typedSinceCommit) {
            m_typedSinceCommit = true;
            m_beforeTyping = m_beforeLastChange;
        }
    });
}

void ValueField::setBackdrop(std::function<QColor()> colour) {
    m_backdrop = std::move(colour);
    m_pictures.clear();
    setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    update();
}

void ValueField::setAllowedCharacters(const QString& characters) {
    m_allowed = characters;
    skipTextShapingOfDigits();
}

// For digits the text shaper only kerns, and the fonts here kern no digits: a
// field of digits sets its text faster without it, and playback sets several
// at every step. Kept through any later font.
void ValueField::skipTextShapingOfDigits() {
    const bool digitsOnly =
        !m_allowed.isEmpty() && std::all_of(m_allowed.begin(), m_allowed.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (digitsOnly && !(font().styleStrategy() & QFont::PreferNoShaping)) {
        QFont unshaped = font();
        unshaped.setStyleStrategy(
            QFont::StyleStrategy(unshaped.styleStrategy() | QFont::PreferNoShaping));
        setFont(unshaped);
    }
}

void ValueField::changeEvent(QEvent* event) {
    // A new font is made unshaped before the line edit lays its text out in
    // it, so that the shaped font is never loaded for nothing.
    if (event->type() == QEvent::FontChange) {
        skipTextShapingOfDigits();
    }
    QLineEdit::changeEvent(event);
    // A font, palette, style, direction or enabled state of another look.
    m_pictures.clear();
}

void ValueField::setLengthLimit(int limit) {
    m_lengthLimit = std::max(limit, 0);
}

QString ValueField::filtered(const QString& text) const {
    if (m_allowed.isEmpty()) {
        return text;
    }
    QString kept;
    kept.reserve(text.size());
    for (QChar c : text) {
        if (m_allowed.contains(c)) {
            kept.append(c);
        }
    }
    return kept;
}

QString ValueField::conformedEdit(const QString& text, int& pos) const {
    // The edit replaced the part between an unchanged start and an unchanged
    // end of the shown text; the cursor stands at or after the inserted part.
    const QString& before = m_shown;
    const int size = text.size();
    pos = std::clamp(pos, 0, size);
    int tail = 0;
    while (tail < size - pos && tail < before.size() &&
           text[size - 1 - tail] == before[before.size() - 1 - tail]) {
        ++tail;
    }
    int head = 0;
    while (head < size - tail && head < before.size() - tail && text[head] == before[head]) {
        ++head;
    }
    const QString insertedPart = text.mid(head, size - tail - head);
    QString inserted = filtered(insertedPart);
    if (m_lengthLimit > 0) {
        inserted.truncate(std::max(m_lengthLimit - head - tail, 0));
    }
    if (pos > head) {
        const int keptBeforeCursor = filtered(insertedPart.left(pos - head)).size();
        pos = head + std::min<int>(keptBeforeCursor, inserted.size());
    }
    QString result = text.left(head) + inserted + text.right(tail);
    if (m_lengthLimit > 0 && result.size() > m_lengthLimit) {
        result.truncate(m_lengthLimit);
        pos = std::min<int>(pos, m_lengthLimit);
    }
    return result;
}

QString ValueField::conformed(const QString& text) const {
    QString kept = filtered(text);
    if (m_lengthLimit > 0 && kept.size() > m_lengthLimit) {
        kept.truncate(m_lengthLimit);
    }
    return kept;
}

void ValueField::setValueText(const QString& text) {
    const QString kept = conformed(text);
    if (kept == QLineEdit::text()) {
        return;
    }
    // Already conformed: the filter, which the line edit asks again, has
    // nothing left to do.
    m_beforeLastChange = m_shown;
    m_shown = kept;
    {
        const QSignalBlocker blocker(this);
        QLineEdit::setText(kept);
    }
    m_typedSinceCommit = false;
    if (m_change) {
        m_change();
    }
}

void ValueField::commitTypedText() {
    if (!m_typedSinceCommit) {
        return;
    }
    m_typedSinceCommit = false;
    if (QLineEdit::text() == m_beforeTyping) {
        return;
    }
    if (m_change) {
        runGuarded(m_change);
    }
}

bool ValueField::event(QEvent* event) {
    if (event->type() != QEvent::KeyPress || !movesFocus(static_cast<QKeyEvent*>(event))) {
        return QLineEdit::event(event);
    }
    // Qt moves the focus on Tab before keyPressEvent; the press reacts first.
    if (m_key && !runGuarded(m_key)) {
        event->accept();
        return true;
    }
    m_pressReacted = true;
    const bool handled = QLineEdit::event(event);
    m_pressReacted = false;
    return handled;
}

void ValueField::keyPressEvent(QKeyEvent* event) {
    if (!m_pressReacted && m_key && !runGuarded(m_key)) {
        // A failed key handler ends the key's handling, as it would end any handler.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (isEnterKey(event->key())) {
        commitTypedText();
    }
}

void ValueField::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (m_key) {
        runGuarded(m_key);
    }
}

// ---- Drawing from pictures ----
//
// Playback sets several fields at every step, and a line edit lays its text
// out twice more to draw it. A field over a backdrop, without the focus, the
// pointer or a selection, and whose text fits unscrolled, looks the same
// whenever it holds the same text: it keeps a picture of what the line edit
// drew and copies it.
// The line edit works out where its text lies only while it draws; a mouse
// press or a drop on a field shown from a picture draws it afresh first.

bool ValueField::PictureLook::operator==(const PictureLook& other) const {
    return scale == other.scale && backdrop == other.backdrop && palette == other.palette &&
           alignment == other.alignment && frame == other.frame && readOnly == other.readOnly;
}

bool ValueField::drawsPlainText() const {
    return m_backdrop && !m_drawingAfresh && !hasFocus() && !underMouse() && !hasSelectedText() &&
           !text().isEmpty() && echoMode() == QLineEdit::Normal;
}

// Whether the line edit shows the whole text without scrolling it; it then
// places the text by the alignment alone.
bool ValueField::textFitsUnscrolled() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                               .marginsRemoved(textMargins());
    // The line edit's own rule, with its margin of 2 on either side.
    const int room = contents.width() - 4;
    return qRound(QFontMetricsF(font()).horizontalAdvance(text())) + 1 <= room;
}

void ValueField::paintEvent(QPaintEvent* event) {
    m_shownFromPicture = false;
    if (!drawsPlainText()) {
        QLineEdit::paintEvent(event);
        return;
    }
    {
        QPainter painter(this);
        PictureLook look;
        look.scale = wholePixelScale(&painter, rect());
        look.backdrop = backdrop().rgba();
        look.palette = palette().cacheKey();
        look.alignment = int(alignment());
        look.frame = hasFrame();
        look.readOnly = isReadOnly();
        if (look != m_pictureLook) {
            m_pictures.clear();
            m_pictureLook = look;
        }
        const auto found = m_pictures.constFind(text());
        if (look.scale > 0 && found != m_pictures.constEnd() && !found->isNull()) {
            painter.drawImage(QPoint(0, 0), *found);
            m_shownFromPicture = true;
            return;
        }
        if (look.scale == 0 || found != m_pictures.constEnd()) {
            painter.end();
            QLineEdit::paintEvent(event);
            return;
        }
    }
    QLineEdit::paintEvent(event);
    if (event->region() == QRegion(rect())) {
        keepPictureOfText();
    }
}

// Copies what the line edit has just drawn, all of the field, from the image
// the window paints into; the controls over the field paint after it.
void ValueField::keepPictureOfText() {
    // A field shows a few hundred texts at most; a full store is of old looks.
    if (m_pictures.size() >= 512) {
        m_pictures.clear();
    }
    if (!textFitsUnscrolled()) {
        m_pictures.insert(text(), QImage());
        return;
    }
    const QPainter painter(this);
    const QImage picture = paintedPixels(&painter, rect());
    if (picture.isNull()) {
        return;
    }
    m_pictures.insert(text(), picture);
}

void ValueField::catchUpWithTheShownText() {
    if (m_shownFromPicture && isVisible()) {
        m_drawingAfresh = true;
        repaint();
        m_drawingAfresh = false;
    }
}

void ValueField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The press that gave the focus is handled next and places the cursor.
    catchUpWithTheShownText();
}

void ValueField::mousePressEvent(QMouseEvent* event) {
    catchUpWithTheShownText();
    QLineEdit::mousePressEvent(event);
}

void ValueField::mouseDoubleClickEvent(QMouseEvent* event) {
    catchUpWithTheShownText();
    QLineEdit::mouseDoubleClickEvent(event);
}

void ValueField::dragEnterEvent(QDragEnterEvent* event) {
    catchUpWithTheShownText();
    QLineEdit::dragEnterEvent(event);
}

void ValueField::resizeEvent(QResizeEvent* event) {
    m_pictures.clear();
    QLineEdit::resizeEvent(event);
}

void ValueField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A right-click menu takes the focus for a moment; the user is still in the field.
    if (event->reason() != Qt::PopupFocusReason) {
        commitTypedText();
    }
}

}  // namespace toolkit

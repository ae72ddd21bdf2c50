#include "toolkit/value_field.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include "toolkit/guard.h"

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

// The line edit's option as for one without a frame, filling area.
void makeFrameless(QStyleOptionFrame& option, const QRect& area) {
    option.rect = area;
    option.lineWidth = 0;
    option.midLineWidth = 0;
}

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

}  // namespace

ValueField::ValueField(QWidget* parent) : QLineEdit(parent) {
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
    setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    update();
}

void ValueField::setAllowedCharacters(const QString& characters) {
    m_allowed = characters;
    skipTextShapingOfDigits();
}

void ValueField::setAllowedCharacters(const QString& characters, const QFont& font) {
    m_allowed = characters;
    // The font change makes the font unshaped before the text is laid out.
    setFont(font);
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
        // A new text changes nothing outside the text area: the line edit
        // would repaint its frame as well, so its own whole-widget update is
        // held back and the text area alone is marked, where the texts stay
        // clear of its edges just where they lie (see paintEvent).
        const QString before = displayText();
        const bool updatesWereDisabled = testAttribute(Qt::WA_UpdatesDisabled);
        setAttribute(Qt::WA_UpdatesDisabled, true);
        QLineEdit::setText(kept);
        setAttribute(Qt::WA_UpdatesDisabled, updatesWereDisabled);
        update(changedTextArea(before));
    }
    m_typedSinceCommit = false;
    if (m_change) {
        m_change();
    }
}

QRect ValueField::textArea() const {
    QStyleOptionFrame option;
    QLineEdit::initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}

// A frame may shade the text area's outer unit (Fusion's inner shadow lies
// there), and at scales such as 125 % the device pixels along the frame's
// inner edge besides; two units further in no frame reaches at any scale.
QRect ValueField::unframedPart(const QRect& textArea) {
    return textArea.adjusted(2, 2, -2, -2);
}

// The band of the area in which the line edit sets a text that fits, with
// room for a glyph's overhang and for rounding; the whole area for a text it
// scrolls.
QRect ValueField::textSpan(const QRect& area, const QString& text) const {
    const QRect r = area.marginsRemoved(textMargins());
    constexpr int kLineEditMargin = 2;  // the line edit's own, on each side
    const int lineWidth = r.width() - 2 * kLineEditMargin;
    const int used = qRound(measureOf(text).advance) + 1;
    if (used > lineWidth) {
        return area;
    }
    // Placed as the line edit places it.
    int left = r.x() + kLineEditMargin;
    const Qt::Alignment placed = QStyle::visualAlignment(layoutDirection(), alignment());
    // The line edit sides a text by its own direction, which may not be the widget's.
    if (!(placed & Qt::AlignHCenter) &&
        (layoutDirection() != Qt::LeftToRight || text.isRightToLeft())) {
        return area;
    }
    if (placed & Qt::AlignHCenter) {
        left -= (used - lineWidth) / 2;
    } else if (placed & Qt::AlignRight) {
        left -= used - lineWidth + 1;
    }
    constexpr int kSlack = 3;
    return QRect(left - kSlack, area.y(), used + 2 * kSlack, area.height());
}

// Playback shows the same few hundred texts again and again, at every step,
// however short, and measuring a text is the most of what finding its band
// costs: the measures are kept, for one font, and up to kMaxMeasures texts.
const ValueField::TextMeasure& ValueField::measureOf(const QString& text) const {
    if (font() != m_measuredFont || m_measures.size() >= kMaxMeasures) {
        m_measures.clear();
        m_measuredFont = font();
    }
    auto found = m_measures.constFind(text);
    if (found != m_measures.constEnd()) {
        return *found;
    }
    const QFontMetrics metrics(m_measuredFont);
    const TextMeasure measure{QFontMetricsF(m_measuredFont).horizontalAdvance(text),
                              std::max(metrics.boundingRect(text).height(), metrics.height())};
    return *m_measures.insert(text, measure);
}

// Where the text shown before and the text shown now lie, within the text area's part no
// frame reaches, when the text's line, centred as the line edit centres it,
// lies there too; else the whole text area. Captions lying over the field
// beside its text are then not repainted with it.
QRect ValueField::changedTextArea(const QString& before) const {
    const QRect area = textArea();
    // A placeholder shown for an empty text is set where the text is not.
    if (!hasFrame() || hasFocus() || !placeholderText().isEmpty() ||
        (alignment() & Qt::AlignVertical_Mask) != Qt::AlignVCenter) {
        return area;
    }
    const QString shown = displayText();
    const QRect unframed = unframedPart(area);
    const QRect spans = textSpan(area, before) | textSpan(area, shown);
    if (measureOf(shown).lineHeight + 5 > area.height() || spans.left() < unframed.left() ||
        spans.right() > unframed.right()) {
        return area;
    }
    return QRect(spans.left(), unframed.top(), spans.width(), unframed.height());
}

void ValueField::initStyleOption(QStyleOptionFrame* option) const {
    QLineEdit::initStyleOption(option);
    if (!m_textAloneArea.isEmpty()) {
        // The text area painted as a line edit without a frame paints itself.
        makeFrameless(*option, m_textAloneArea);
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

void ValueField::paintEvent(QPaintEvent* event) {
    // A paint within the part of the text area that no frame reaches (see
    // unframedPart), as a new text asks for, leaves the frame out: there a
    // framed line edit shows its base and its text, which the line edit paints
    // as a frameless one does. The frame's rounded, shaded outline costs more
    // than all the rest, and playback sets several fields at every step. While
    // the field has the focus the style may mark its inside too: it is painted
    // whole then.
    QStyleOptionFrame option;
    QLineEdit::initStyleOption(&option);
    const QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    bool textAlone =
        option.lineWidth > 0 && !hasFocus() && unframedPart(area).contains(event->rect());
    if (textAlone) {
        QStyleOptionFrame frameless = option;
        makeFrameless(frameless, area);
        // Only where the style sets a frameless line edit's text where it sets a framed one's.
        textAlone = style()->subElementRect(QStyle::SE_LineEditContents, &frameless, this) == area;
    }
    {
        QPainter painter(this);
        if (textAlone) {
            painter.fillRect(event->rect(), option.palette.base());
        } else if (m_backdrop) {
            // Where the panel leaves the corners uncovered, or where there is no
            // frame at all, the colour beneath shows.
            painter.fillRect(event->rect(), backdrop());
        }
    }
    m_textAloneArea = textAlone ? area : QRect();
    QLineEdit::paintEvent(event);
    m_textAloneArea = QRect();
}

void ValueField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A right-click menu takes the focus for a moment; the user is still in the field.
    if (event->reason() != Qt::PopupFocusReason) {
        commitTypedText();
    }
}

}  // namespace toolkit

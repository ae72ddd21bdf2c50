#pragma once

#include <functional>

#include <QHash>
#include <QLineEdit>

namespace toolkit {

// A one-line field whose text is a value of the step being edited.
//
// The rules the windows rely on:
// - a character filter and a length limit apply to typed and program-set text
//   alike (a set text loses the other characters and keeps its first ones);
// - setValueText() runs the change reaction synchronously, before it returns,
//   when the resulting text differs from the current one; an equal text runs
//   nothing;
// - typing runs the change reaction only on Enter or focus loss, and only when
//   the user changed the text from what it showed before the user's edit; a
//   right-click menu is no focus loss;
// - the key reaction runs at every key press, before the key is applied, and
//   at every release, after it; Tab and Shift+Tab too, before the focus moves;
// - inserted text (typed, pasted, dropped) is filtered first and then cut to
//   the room the limit leaves, so the limit is ours, not QLineEdit's maxLength,
//   which would cut before the filter.
//
// The program setter has its own name on purpose: QLineEdit::setText is not
// virtual, so a shadowing setText would be skipped by a call through the base.
class ValueField : public QLineEdit {
    Q_OBJECT

public:
    explicit ValueField(QWidget* parent = nullptr);

    // The characters a text may hold; the empty set allows any character.
    void setAllowedCharacters(const QString& characters);
    // The same, with the font the field shows them in, taken together: a field
    // of digits then lays its text out in that font's unshaped form alone, and
    // loads neither the font it had nor the shaped form for nothing.
    void setAllowedCharacters(const QString& characters, const QFont& font);
    // The most characters the field keeps; 0 means no limit of ours.
    void setLengthLimit(int limit);
    int lengthLimit() const { return m_lengthLimit; }

    // What a text becomes in this field: filtered, then cut to the limit.
    QString conformed(const QString& text) const;

    // Sets the text as the program does (see above). Exceptions from the
    // change reaction pass on to the caller; the field keeps its new text.
    void setValueText(const QString& text);

    void setChangeReaction(std::function<void()> reaction) { m_change = std::move(reaction); }
    // Runs what is bound to the change, as a plain call.
    void runChangeReaction() const {
        if (m_change) {
            m_change();
        }
    }
    void setKeyReaction(std::function<void()> reaction) { m_key = std::move(reaction); }

    // The plain, opaque colour that lies beneath the field, asked for at every
    // paint. The field then fills itself with it before the line edit draws,
    // and counts as opaque, so that a new text repaints the field alone and
    // not what lies beneath it as well. Without one (the default) the field
    // is drawn over what lies beneath, as a line edit is.
    void setBackdrop(std::function<QColor()> colour);
    QColor backdrop() const { return m_backdrop ? m_backdrop() : QColor(); }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void initStyleOption(QStyleOptionFrame* option) const override;

private:
    class CharacterFilter;

    void skipTextShapingOfDigits();
    void commitTypedText();
    // Where the line edit draws its text, its cursor and its selection: inside the frame.
    QRect textArea() const;
    // The part of a framed text area that no frame reaches.
    static QRect unframedPart(const QRect& textArea);
    struct TextMeasure {
        qreal advance;
        int lineHeight;  // as the line edit takes it: the font's, or the glyphs' where taller
    };
    static constexpr int kMaxMeasures = 512;
    const TextMeasure& measureOf(const QString& text) const;
    QRect textSpan(const QRect& area, const QString& text) const;
    // What a new text repaints.
    QRect changedTextArea(const QString& before) const;
    QString filtered(const QString& text) const;
    // The edit that turned the last shown text into text, with the cursor
    // after the inserted part at pos, filtered and cut to fit.
    QString conformedEdit(const QString& text, int& pos) const;

    QString m_allowed;
    int m_lengthLimit = 0;
    std::function<void()> m_change;
    std::function<void()> m_key;
    std::function<QColor()> m_backdrop;
    bool m_typedSinceCommit = false;
    QRect m_textAloneArea;         // while the line edit paints the text area alone, that area
    bool m_pressReacted = false;   // the key reaction has run for the press being handled
    QString m_beforeTyping;        // the text before the user's first edit since the last commit
    QString m_shown;               // the text the field last accepted
    QString m_beforeLastChange;    // m_shown before its last change
    mutable QFont m_measuredFont;  // the font of m_measures
    mutable QHash<QString, TextMeasure> m_measures;
};

}  // namespace toolkit

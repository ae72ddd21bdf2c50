#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

namespace toolkit {

// Single-line texts laid out once and drawn again from their layout, as a text
// editor keeps the layouts of its lines: playback shows the same few hundred
// texts again and again. A text is elided at its end to the width it is asked
// for (none for a negative width) where its exact width exceeds it.
// One rule empties it: a text in another font, or one more than kMaxTexts.
class TextCache {
public:
    static constexpr int kMaxTexts = 512;

    const QStaticText& laidOut(const QString& text, const QFont& font, int width = -1);

private:
    struct Key {
        QString text;
        int width;
        bool operator==(const Key& other) const {
            return width == other.width && text == other.text;
        }
    };
    friend size_t qHash(const Key& key, size_t seed = 0) {
        return qHashMulti(seed, key.text, key.width);
    }

    QFont m_font;
    QHash<Key, QStaticText> m_texts;
};

}  // namespace toolkit

#include "toolkit/widgets.h"

#include <climits>

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QSizeGrip>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

#include "toolkit/guard.h"
#include "toolkit/painting.h"

namespace toolkit {

QValidator::State OneLineValidator::validate(QString& input, int&) const {
    // One character for one, so the cursor stays where it was.
    for (QChar& c : input) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || m_alsoSpaced.contains(c)) {
            c = QLatin1Char(' ');
        }
    }
    return Acceptable;
}

void makeUnlimitedOneLine(QLineEdit* edit, const QString& alsoSpaced) {
    // Qt cuts a line edit's text at 32767 characters unless told otherwise.
    edit->setMaxLength(INT_MAX);
    edit->setValidator(new OneLineValidator(edit, alsoSpaced));
}

namespace {

struct TextPictureKey {
    QString text;
    QSize size;
    int flags;
    int scale;
    int role;
    bool enabled;
    QRgb pen;
    qint64 palette;
    QFont font;

    bool operator==(const TextPictureKey& other) const {
        return size == other.size && flags == other.flags && scale == other.scale &&
               role == other.role && enabled == other.enabled && pen == other.pen &&
               palette == other.palette && text == other.text && font == other.font;
    }
};

size_t qHash(const TextPictureKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.flags, key.scale,
                      key.role, key.pen, key.palette);
}

// The text drawn alone on a transparent picture, or a null picture where
// that would not look like the text drawn in place.
class TextPictureStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole role = QPalette::NoRole) const override {
        const int scale = wholePixelScale(painter, rect);
        if (scale == 0 || text.isEmpty() || rect.isEmpty() || rect.width() * scale > 2048 ||
            rect.height() * scale > 512 || painter->opacity() != 1.0 ||
            painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
            return;
        }
        const TextPictureKey key{text,
                                 rect.size(),
                                 flags,
                                 scale,
                                 int(role),
                                 enabled,
                                 painter->pen().color().rgba(),
                                 palette.cacheKey(),
                                 painter->font()};
        auto found = m_pictures.constFind(key);
        if (found == m_pictures.constEnd()) {
            if (m_pictures.size() >= 256) {
                m_pictures.clear();
            }
            found = m_pictures.insert(
                key, makePicture(painter, key.size, flags, palette, enabled, text, role, scale));
        }
        if (found->isNull()) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
        } else {
            painter->drawImage(rect.topLeft(), *found);
        }
    }

private:
    QImage draw(const QPainter* like, QImage::Format format, const QColor& background,
                const QSize& size, int flags, const QPalette& palette, bool enabled,
                const QString& text, QPalette::ColorRole role, int scale) const {
        QImage image(size * scale, format);
        image.setDevicePixelRatio(scale);
        image.fill(background);
        QPainter painter(&image);
        painter.setRenderHints(like->renderHints());
        painter.setFont(like->font());
        painter.setPen(like->pen());
        QProxyStyle::drawItemText(&painter, QRect(QPoint(0, 0), size), flags, palette, enabled,
                                  text, role);
        return image;
    }

    QImage makePicture(const QPainter* like, const QSize& size, int flags, const QPalette& palette,
                       bool enabled, const QString& text, QPalette::ColorRole role,
                       int scale) const {
        const QImage picture = draw(like, QImage::Format_ARGB32_Premultiplied, Qt::transparent,
                                    size, flags, palette, enabled, text, role, scale);
        // Drawn on an opaque surface, text may be antialiased per subpixel,
        // which a transparent picture cannot hold: compare on white.
        const QImage direct = draw(like, QImage::Format_RGB32, Qt::white, size, flags, palette,
                                   enabled, text, role, scale);
        QImage copied(size * scale, QImage::Format_RGB32);
        copied.setDevicePixelRatio(scale);
        copied.fill(Qt::white);
        {
            QPainter painter(&copied);
            painter.drawImage(0, 0, picture);
        }
        return copied == direct ? picture : QImage();
    }

    mutable QHash<TextPictureKey, QImage> m_pictures;
};

struct OpaqueTextKey {
    TextPictureKey text;
    QRgb background;
    int format;

    bool operator==(const OpaqueTextKey& other) const {
        return background == other.background && format == other.format && text == other.text;
    }
};

size_t qHash(const OpaqueTextKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.text, key.background, key.format);
}

// The text over its plain, opaque background, cut to the pixels that differ
// from it, and where they lie.
struct OpaqueTextPicture {
    QImage image;
    QPoint at;
};

// For a label that fills its own background with the window colour, as a
// status bar's do: a text it drew before is copied from a picture of its
// pixels, taken from the window's image just after the text was drawn there,
// cut to the part that differs from the background. Playback puts a new text
// on the status line at every step, and a replayed effect the same texts again.
class OpaqueTextPictureStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                      bool enabled, const QString& text,
                      QPalette::ColorRole role = QPalette::NoRole) const override {
        const QBrush& background = palette.brush(QPalette::Window);
        const int scale = wholePixelScale(painter, rect);
        // Where the pixels land: a widget paints into its window's image.
        const QPaintDevice* device =
            painter->paintEngine() ? painter->paintEngine()->paintDevice() : nullptr;
        if (scale == 0 || text.isEmpty() || rect.isEmpty() || rect.width() * scale > 4096 ||
            rect.height() * scale > 512 || !device || device->devType() != QInternal::Image ||
            background.style() != Qt::SolidPattern || !background.isOpaque() ||
            painter->opacity() != 1.0 ||
            painter->compositionMode() != QPainter::CompositionMode_SourceOver) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
            return;
        }
        const QImage::Format format = static_cast<const QImage*>(device)->format();
        if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) {
            QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
            return;
        }
        OpaqueTextKey key{{text, rect.size(), flags, scale, int(role), enabled,
                           painter->pen().color().rgba(), palette.cacheKey(), painter->font()},
                          background.color().rgba(),
                          int(format)};
        const auto found = m_pictures.constFind(key);
        if (found != m_pictures.constEnd()) {
            if (!found->image.isNull()) {
                painter->drawImage(QPointF(rect.topLeft()) + QPointF(found->at) / scale,
                                   found->image);
            }
            return;
        }
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, role);
        keepPicture(painter, format, rect, background.color(), std::move(key));
    }

private:
    // Copies the text just drawn, over the label's own background, from the
    // image the window paints into, where all of it was painted.
    void keepPicture(const QPainter* painter, QImage::Format format, const QRect& rect,
                     const QColor& background, OpaqueTextKey key) const {
        const QImage drawn = paintedPixels(painter, rect);
        if (drawn.isNull()) {
            return;
        }
        // The background as the image's format stores it.
        QImage plain(1, 1, format);
        plain.fill(background);
        const QRect ink = differingPixels(drawn, plain.pixel(0, 0));
        OpaqueTextPicture picture;
        if (!ink.isEmpty()) {
            picture.image = drawn.copy(ink);
            picture.image.setDevicePixelRatio(key.text.scale);
            picture.at = ink.topLeft();
        }
        // A few thousand short texts; a full store starts afresh.
        m_bytes += picture.image.sizeInBytes();
        if (m_bytes > 4 * 1024 * 1024) {
            m_pictures.clear();
            m_bytes = picture.image.sizeInBytes();
        }
        m_pictures.insert(std::move(key), std::move(picture));
    }

    mutable QHash<OpaqueTextKey, OpaqueTextPicture> m_pictures;
    mutable qsizetype m_bytes = 0;
};

}  // namespace

void keepTextPictures(QWidget* control) {
    // One for all, over its own instance of the application's style; it
    // lives as long as the program.
    static QStyle* const style =
        new TextPictureStyle(QStyleFactory::create(QApplication::style()->name()));
    control->setStyle(style);
}

namespace {

// A click is a left press and a release over the same control.
bool endsClick(QWidget* widget, QMouseEvent* event, bool& pressed) {
    const bool wasPressed = pressed;
    pressed = false;
    return wasPressed && event->button() == Qt::LeftButton &&
           widget->rect().contains(event->position().toPoint());
}

}  // namespace

QFont layoutFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

void nameControls(std::initializer_list<ControlName> names) {
    for (const ControlName& name : names) {
        name.control->setObjectName(QString::fromLatin1(name.objectName));
        name.control->setAccessibleName(QString::fromLatin1(name.spoken));
    }
}

Button::Button(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_click) {
            runGuarded(m_click);
        }
    });
}

// ---- PictureBox ----

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setPicture(const QPixmap& picture) {
    m_picture = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    if (endsClick(this, event, m_pressed) && m_click) {
        runGuarded(m_click);
    }
    event->accept();
}

// ---- FilledRect ----

FilledRect::FilledRect(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, m_fill.alpha() == 255);
}

void FilledRect::setFill(const QColor& fill) {
    if (fill != m_fill) {
        m_fill = fill;
        // An opaque fill covers the whole rectangle: what lies beneath needs
        // no repaint with it.
        setAttribute(Qt::WA_OpaquePaintEvent, m_fill.alpha() == 255);
        update();
    }
}

void FilledRect::setBorder(const QColor& border) {
    m_border = border;
    update();
}

void FilledRect::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, m_fill);
    // At other scales than 1 the pen's line is not a whole unit wide.
    if (m_border.alpha() > 0 &&
        (r.width() < 3 || r.height() < 3 || wholePixelScale(&painter, r) != 1)) {
        painter.setPen(m_border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    } else if (m_border.alpha() > 0) {
        // The one-pixel outline as four fills: stroked, it costs more than the
        // fill inside, and playback repaints the swatches at every step.
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), m_border);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), m_border);
        painter.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), m_border);
        painter.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), m_border);
    }
}

void FilledRect::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void FilledRect::mouseReleaseEvent(QMouseEvent* event) {
    if (endsClick(this, event, m_pressed) && m_click) {
        runGuarded(m_click);
    }
    event->accept();
}

// ---- StatusBar ----

StatusBar::StatusBar(QWidget* parent) : QWidget(parent), m_grip(new QSizeGrip(this)) {
    setFocusPolicy(Qt::NoFocus);
    // The bar fills all of itself, and its labels fill themselves with the
    // same colour: a new text repaints the label alone, and playback puts one
    // there at every step.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StatusBar::addLabel(QLabel* label) {
    label->setParent(this);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setBackgroundRole(QPalette::Window);
    label->setAutoFillBackground(true);
    // One for all, over its own instance of the application's style; it lives
    // as long as the program.
    static QStyle* const style =
        new OpaqueTextPictureStyle(QStyleFactory::create(QApplication::style()->name()));
    label->setStyle(style);
    m_grip->raise();
}

void StatusBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_doubleClick) {
        runGuarded(m_doubleClick);
    }
    event->accept();
}

void StatusBar::resizeEvent(QResizeEvent*) {
    const QSize grip = m_grip->sizeHint();
    m_grip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(),
                        grip.height());
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().mid().color());
    painter.drawLine(0, 0, width(), 0);
}

// ---- TabControl ----

TabControl::TabControl(QWidget* parent) : QTabWidget(parent) {
    // The bar is the control's focus proxy and takes its policy; its scroll
    // buttons are plain tool buttons, which Tab would otherwise visit. The bar
    // makes them with itself.
    setFocusPolicy(Qt::NoFocus);
    for (QWidget* child : tabBar()->findChildren<QWidget*>()) {
        child->setFocusPolicy(Qt::NoFocus);
    }
}

}  // namespace toolkit

#include "toolkit/widgets.h"

#include <climits>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QTabBar>

#include "toolkit/guard.h"
#include "toolkit/painting.h"

namespace toolkit {

QValidator::State OneLineValidator::validate(QString& input, int&) const {
    // One character for one, so the cursor stays where it was.
    for (QChar& c : input) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            c = QLatin1Char(' ');
        }
    }
    return Acceptable;
}

void makeUnlimitedOneLine(QLineEdit* edit) {
    // Qt cuts a line edit's text at 32767 characters unless told otherwise.
    edit->setMaxLength(INT_MAX);
    edit->setValidator(new OneLineValidator(edit));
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

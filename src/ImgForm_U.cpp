#include "ImgForm_U.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "Artwork.h"
#include "RGB_F.h"
#include "toolkit/guard.h"

// ---- PictureArea ----

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

const QImage& PictureArea::picture() const {
    if (m_make) {
        const std::function<QImage()> make = std::move(m_make);
        m_make = nullptr;
        m_picture = make();
        // One picture pixel per unit, whatever the screen's scale.
        m_picture.setDevicePixelRatio(1.0);
    }
    return m_picture;
}

void PictureArea::setPicture(const QImage& picture) {
    m_make = nullptr;  // replaced before it was needed
    if (picture.cacheKey() == m_picture.cacheKey()) {
        return;  // the very picture shown already
    }
    m_picture = picture;
    // One picture pixel per unit, whatever the screen's scale.
    m_picture.setDevicePixelRatio(1.0);
    update();
}

void PictureArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture());
}

void PictureArea::mouseMoveEvent(QMouseEvent* event) {
    if (m_move) {
        const QPointF at = event->position();
        m_move(at.x(), at.y());
    }
}

void PictureArea::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
}

void PictureArea::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked = m_pressed && event->button() == Qt::LeftButton &&
                         rect().contains(event->position().toPoint());
    m_pressed = false;
    // The release that ends a double click is no further click.
    if (m_inDoubleClick) {
        m_inDoubleClick = false;
        return;
    }
    if (clicked && m_click) {
        toolkit::runGuarded(m_click);
    }
}

void PictureArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_inDoubleClick = true;
    if (m_doubleClick) {
        toolkit::runGuarded(m_doubleClick);
    }
}

// ---- TImgForm ----

TImgForm::TImgForm(TRGB& main, toolkit::Prompts& prompts, QWidget* parent)
    : QDialog(parent), m_main(main), m_prompts(prompts) {
    setObjectName(QStringLiteral("ImgForm"));
    setWindowTitle(QStringLiteral("Picking color . ."));
    // A fixed frame with a title but no buttons on it: "X" and a double click close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(416, 442);
    setFont(toolkit::layoutFont(toolkit::kDefaultTextSize));
    setModal(true);

    ImgPanel = new QWidget(this);
    ImgPanel->setGeometry(0, 0, 416, 442);
    ImgRect = new toolkit::FilledRect(ImgPanel);
    ImgRect->setGeometry(3, 3, 410, 436);
    ImgRect->setFill(Qt::transparent);
    ImgRect->setBorder(QColor::fromRgba(0xFFC0C0C0));

    RGBLabel = new QLabel(QStringLiteral("R:255 / G:255 / B:255"), ImgPanel);
    RGBLabel->setGeometry(12, 10, 120, 17);
    RGBImg = new toolkit::FilledRect(ImgPanel);
    RGBImg->setGeometry(193, 5, 33, 29);
    RGBImg->setFill(Qt::white);
    RGBImg->setBorder(QColor::fromRgba(0xFFC0C0C0));

    Button1 = new toolkit::Button(QStringLiteral("Open"), ImgPanel);
    Button1->setGeometry(332, 6, 41, 24);
    ImgCloseBtn = new toolkit::Button(QStringLiteral("X"), ImgPanel);
    ImgCloseBtn->setGeometry(381, 6, 26, 24);
    ImgCloseBtn->setFont(toolkit::layoutFont(18));
    for (toolkit::Button* button : {Button1, ImgCloseBtn}) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
    }

    Image2 = new PictureArea(ImgPanel);
    Image2->setGeometry(8, 35, 400, 400);
    // The swirl takes longer to draw than the rest of the start; the picker
    // starts hidden, and "DefaultImg.jpg" may replace the swirl before it shows.
    Image2->setPictureMaker(artwork::colourSwirl);

    toolkit::nameControls({
        {RGBLabel, "RGBLabel", "Colour under the pointer"},
        {RGBImg, "RGBImg", "Colour under the pointer, shown"},
        {Button1, "Button1", "Open"},
        {ImgCloseBtn, "ImgCloseBtn", "Close"},
        {Image2, "Image2", "Picture to pick a colour from"},
    });

    OpenDialog2.filter = QStringLiteral("jpg|*.jpg|png|*.png|bmp|*.bmp");
    OpenDialog2.filterIndex = 1;

    Button1->setClickReaction([this] { Button1Click(); });
    ImgCloseBtn->setClickReaction([this] { ImgCloseBtnClick(); });
    Image2->setMoveReaction([this](double x, double y) { Image2MouseMove(x, y); });
    Image2->setClickReaction([this] { Image2Click(); });
    Image2->setDoubleClickReaction([this] { Image2DblClick(); });
}

void TImgForm::showEvent(QShowEvent* event) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TImgForm::keyPressEvent(QKeyEvent* event) {
    // Only "X" and a double click close the picker, not Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QImage TImgForm::readPicture(const QString& path) {
    ++m_pictureReads;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid()) {
        // Only the top-left pixels can be shown or picked: a big picture is read
        // no further than them where its format allows (JPEG does), so that no
        // picture is refused for its size.
        reader.setClipRect(QRect(QPoint(0, 0), Image2->size()) & QRect(QPoint(0, 0), size));
        if (!reader.supportsOption(QImageIOHandler::ClipRect)) {
            // Decoded whole before it is cut (PNG, BMP): allow it the memory
            // that takes, beyond Qt's default limit.
            const qint64 megabytes = qint64(size.width()) * size.height() * 4 / (1024 * 1024) + 1;
            reader.setAllocationLimit(
                int(std::clamp<qint64>(megabytes, reader.allocationLimit(), INT_MAX)));
        }
    }
    QImage picture = reader.read();
    if (picture.isNull()) {
        toolkit::raiseError(QStringLiteral("Cannot load the picture \"%1\": %2")
                                .arg(QDir::toNativeSeparators(path), reader.errorString()));
    }
    // Levels are read as the picture holds them, transparency left aside.
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    // One picture pixel per unit, whatever the screen's scale.
    picture.setDevicePixelRatio(1.0);
    return picture;
}

void TImgForm::loadPicture(const QString& path) {
    Image2->setPicture(readPicture(path));
}

void TImgForm::Button1Click() {
    if (!m_prompts.runOpenDialog(OpenDialog2)) {
        return;
    }
    if (!QFileInfo::exists(OpenDialog2.fileName)) {
        toolkit::raiseError(QStringLiteral("File does not exist."));
    }
    loadPicture(OpenDialog2.fileName);
}

void TImgForm::Image2MouseMove(double x, double y) {
    // Reading the colour never bothers the user, whatever goes wrong.
    try {
        const double c = std::floor(x);
        const double w = std::floor(y);
        const QImage& picture = Image2->picture();
        if (picture.isNull() || c < 0 || w < 0 || c >= picture.width() || w >= picture.height()) {
            return;
        }
        const QRgb pixel = picture.pixel(int(c), int(w));
        PickedRed = qRed(pixel);
        PickedGreen = qGreen(pixel);
        PickedBlue = qBlue(pixel);
        RGBLabel->setText(
            QStringLiteral("R:%1 / G:%2 / B:%3").arg(PickedRed).arg(PickedGreen).arg(PickedBlue));
        RGBImg->setFill(QColor(PickedRed, PickedGreen, PickedBlue));
    } catch (...) {
    }
}

void TImgForm::Image2Click() {
    m_main.RedLabel->setValueText(QString::number(PickedRed));
    m_main.GreenLabel->setValueText(QString::number(PickedGreen));
    m_main.BlueLabel->setValueText(QString::number(PickedBlue));
}

void TImgForm::Image2DblClick() {
    Image2Click();
    close();
}

void TImgForm::ImgCloseBtnClick() {
    close();
}

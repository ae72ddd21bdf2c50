#pragma once

// TImgForm, the colour picker: a picture under which the pointer reads the
// colour of the pixel it points at. A click hands that colour to the main
// window's level fields, a double click hands it over and closes the picker.

#include <QDialog>
#include <QImage>

#include "toolkit/prompts.h"
#include "toolkit/widgets.h"

class QLabel;
class TRGB;

// The picture area: shows its picture at one picture pixel per unit from its
// top-left corner, cut off at its edges, and reports the pointer.
class PictureArea : public QWidget {
    Q_OBJECT

public:
    explicit PictureArea(QWidget* parent = nullptr);

    // The picture, made now if it was left to be made when first needed.
    const QImage& picture() const;
    void setPicture(const QImage& picture);
    // Leaves the picture to be made when it is first shown or read, so that a
    // window that starts hidden does not pay for it at start.
    void setPictureMaker(std::function<QImage()> make) { m_make = std::move(make); }

    void setMoveReaction(std::function<void(double x, double y)> reaction) {
        m_move = std::move(reaction);
    }
    void setClickReaction(std::function<void()> reaction) { m_click = std::move(reaction); }
    void setDoubleClickReaction(std::function<void()> reaction) {
        m_doubleClick = std::move(reaction);
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    mutable QImage m_picture;
    mutable std::function<QImage()> m_make;
    std::function<void(double, double)> m_move;
    std::function<void()> m_click;
    std::function<void()> m_doubleClick;
    bool m_pressed = false;
    bool m_inDoubleClick = false;
};

class TImgForm : public QDialog {
    Q_OBJECT

public:
    TImgForm(TRGB& main, toolkit::Prompts& prompts, QWidget* parent = nullptr);

    // Loads a picture file into the picture area, or raises the loader's error
    // and keeps the picture shown.
    void loadPicture(const QString& path);
    // The part of a picture file that the picture area can show, its top-left
    // pixels, decoded; raises the loader's error when the file is no picture.
    QImage readPicture(const QString& path);
    void showPicture(const QImage& picture) { Image2->setPicture(picture); }
    // How many picture files were decoded so far.
    int pictureReads() const { return m_pictureReads; }

    void Button1Click();
    void Image2MouseMove(double x, double y);
    void Image2Click();
    void Image2DblClick();
    void ImgCloseBtnClick();

    QWidget* ImgPanel;
    toolkit::FilledRect* ImgRect;
    QLabel* RGBLabel;
    toolkit::FilledRect* RGBImg;
    toolkit::Button* Button1;
    toolkit::Button* ImgCloseBtn;
    PictureArea* Image2;
    toolkit::FileDialogState OpenDialog2;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TRGB& m_main;
    toolkit::Prompts& m_prompts;
    int m_pictureReads = 0;
};

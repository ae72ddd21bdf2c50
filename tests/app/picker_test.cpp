// The colour picker: reading the pixel under the pointer, handing the colour
// to the main window, opening pictures, and the default picture.

#include <algorithm>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include "Artwork.h"
#include "ImgForm_U.h"
#include "toolkit/guard.h"
#include "window_fixture.h"

namespace {

// Drives the colour picker both by direct calls to its pointer and click handlers and by real
// mouse events, then reads the result from its label, the picked-colour globals and the main
// window's level fields. A pointer move picks the colour and a click hands over the one picked
// last, so the tests move first and click second. File dialogs are answered from a queue filled
// beforehand, and error messages are collected in a list that the tests count. Most pictures are
// of one colour, so the expected reading is known wherever the pointer stands.
QImage filled(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Builds the label text that the picker should show for a pixel, so expectations can be taken from
// the picture itself. It has to match the picker's own format to the last space.
QString rgbText(QRgb pixel) {
    return QStringLiteral("R:%1 / G:%2 / B:%3")
        .arg(qRed(pixel))
        .arg(qGreen(pixel))
        .arg(qBlue(pixel));
}

}  // namespace

class PickerTest : public WindowTest {
protected:
    // The base fixture is complete by now, so its window and prompts can be passed to the picker.
    // Registering the picker with the window is what lets the picture button and FormActivate()
    // reach this very object.
    PickerTest() : picker(w(), prompts) { w().setPicker(&picker); }

    void savePicture(const QString& path, const QImage& image, const char* format = "PNG") {
        // A failed ASSERT leaves this helper but not the test that called it; the test is still
        // marked as failed. The format is named by the caller and not taken from the file's
        // ending.
        ASSERT_TRUE(image.save(path, format));
    }

    TImgForm picker;
    QTemporaryDir dir;
};

TEST_F(PickerTest, StartsWithItsLayoutAndTheBuiltInPicture) {
    EXPECT_EQ(picker.windowTitle(), "Picking color . .");
    EXPECT_EQ(picker.size(), QSize(416, 442));
    // Equal minimum and maximum sizes keep the user from resizing the form.
    EXPECT_EQ(picker.minimumSize(), picker.maximumSize());
    // Without a close button in the title bar, the form is left by ImgCloseBtn or by a double
    // click on the picture.
    EXPECT_FALSE(picker.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(picker.Image2->geometry(), QRect(8, 35, 400, 400));
    EXPECT_EQ(picker.Button1->geometry(), QRect(332, 6, 41, 24));
    EXPECT_EQ(picker.ImgCloseBtn->geometry(), QRect(381, 6, 26, 24));
    EXPECT_EQ(picker.RGBLabel->text(), "R:255 / G:255 / B:255");
    EXPECT_EQ(picker.Image2->picture().size(), QSize(400, 400));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(picker.OpenDialog2.filter, "jpg|*.jpg|png|*.png|bmp|*.bmp");
}

// The built-in picture is made when the picker first needs it, and looks as it
// always has, on the screen too.
TEST_F(PickerTest, TheBuiltInPictureShowsPixelForPixelWhenFirstShown) {
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    // grab() renders the control as it would appear on the screen. Its result is brought to the
    // format and ratio of the swirl, because images of different formats do not compare as equal.
    QImage shown = picker.Image2->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    shown.setDevicePixelRatio(1.0);
    QImage swirl = artwork::colourSwirl();
    EXPECT_EQ(shown.size(), QSize(400, 400));
    EXPECT_TRUE(shown == swirl) << "the picker shows another picture than the swirl";
    EXPECT_TRUE(picker.Image2->picture() == swirl);
#ifndef _WIN32
    // The swirl's pixels as first drawn here; Windows' maths library may round
    // an angle otherwise.
    QByteArray levels;
    // The channels are written out one by one in a fixed order, so the hash does not depend on the
    // machine's byte order or on padding at the end of a row. 400 x 400 pixels of 4 bytes give
    // 640,000 bytes.
    for (int y = 0; y < swirl.height(); ++y) {
        for (int x = 0; x < swirl.width(); ++x) {
            const QRgb p = swirl.pixel(x, y);
            levels.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
            levels.append(char(qAlpha(p)));
        }
    }
    EXPECT_EQ(QCryptographicHash::hash(levels, QCryptographicHash::Sha256).toHex(),
              "ad186b46c95d9c8a62b74a0b6709419b24e6f40e9a66a34ad690de19b3168528");
#endif
}

TEST_F(PickerTest, ThePointerReadsThePixelItStandsOn) {
    const QImage& swirl = picker.Image2->picture();
    // The fraction is dropped: 10.7 and 20.2 lie on pixel (10, 20), not on the nearer (11, 20).
    picker.Image2MouseMove(10.7, 20.2);
    const QRgb pixel = swirl.pixel(10, 20);
    EXPECT_EQ(picker.RGBLabel->text(), rgbText(pixel));
    EXPECT_EQ(picker.RGBImg->fill(), QColor(pixel).toRgb());
    EXPECT_EQ(PickedRed, qRed(pixel));
    EXPECT_EQ(PickedGreen, qGreen(pixel));
    EXPECT_EQ(PickedBlue, qBlue(pixel));

    // A real pointer move takes the same way.
    picker.show();
    QTest::mouseMove(picker.Image2, QPoint(300, 120));
    EXPECT_EQ(picker.RGBLabel->text(), rgbText(swirl.pixel(300, 120)));
}

TEST_F(PickerTest, PointsOutsideASmallPictureChangeNothing) {
    QImage small = filled(200, 150, qRgb(12, 200, 7));
    picker.Image2->setPicture(small);
    // The last point that still counts: 199.9 and 149.9 lie on pixel (199, 149), the bottom right
    // one of a 200 x 150 picture.
    picker.Image2MouseMove(199.9, 149.9);
    ASSERT_EQ(picker.RGBLabel->text(), "R:12 / G:200 / B:7");
    // The picture gets another colour while the label keeps the old one, so a wrong reading would
    // show up as 1, 2, 3 instead of passing unnoticed.
    picker.Image2->setPicture(filled(200, 150, qRgb(1, 2, 3)));
    // 200 and 150 are the first positions past the right and bottom edges. The negative points lie
    // close to 0 because plain conversion to int would turn -0.5 into 0 and read a real pixel.
    // (399, 399) is inside the 400 x 400 control but outside this picture.
    for (const QPointF at : {QPointF(200, 10), QPointF(10, 150), QPointF(-0.5, 10),
                             QPointF(10, -0.01), QPointF(399, 399)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        picker.Image2MouseMove(at.x(), at.y());
        EXPECT_EQ(picker.RGBLabel->text(), "R:12 / G:200 / B:7");
        EXPECT_EQ(PickedGreen, 200);
    }
}

TEST_F(PickerTest, ALargePictureShowsAndPicksItsTopLeftOnly) {
    QImage large = filled(800, 600, qRgb(0, 0, 0));
    // Marks the last pixel that the 400 x 400 control can show and gives its right neighbour
    // another colour, so scaling the picture or shifting it by one would change the reading.
    large.setPixel(399, 399, qRgb(10, 20, 30));
    large.setPixel(400, 399, qRgb(99, 99, 99));
    picker.Image2->setPicture(large);
    picker.show();
    const QImage shown = picker.Image2->grab().toImage();
    EXPECT_EQ(shown.size(), QSize(400, 400) * shown.devicePixelRatio());
    EXPECT_EQ(shown.pixel(399, 399), qRgb(10, 20, 30));
    picker.Image2MouseMove(399.5, 399.5);
    EXPECT_EQ(picker.RGBLabel->text(), "R:10 / G:20 / B:30");
}

TEST_F(PickerTest, AClickHandsThePickedColourToTheLevels) {
    // White over fields that hold white already: nothing changes.
    picker.Image2Click();
    EXPECT_EQ(w().GridEditMode, "0");

    picker.Image2->setPicture(filled(400, 400, qRgb(0, 128, 255)));
    picker.show();
    // The click takes no position of its own but uses the colour picked last, so the pointer has
    // to be moved there first.
    QTest::mouseMove(picker.Image2, QPoint(5, 5));
    QTest::mouseClick(picker.Image2, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(w().RedLabel->text(), "0");
    EXPECT_EQ(w().GreenLabel->text(), "128");
    EXPECT_EQ(w().BlueLabel->text(), "255");
    EXPECT_EQ(w().PreviewColorRECT->fill(), QColor(0, 128, 255));
    EXPECT_EQ(w().GridEditMode, "1");
    // A single click leaves the picker open for another choice; closing it takes a double click.
    EXPECT_TRUE(picker.isVisible());
}

TEST_F(PickerTest, ADoubleClickAppliesAndCloses) {
    picker.Image2->setPicture(filled(400, 400, qRgb(40, 50, 60)));
    picker.show();
    QTest::mouseMove(picker.Image2, QPoint(17, 23));
    QTest::mouseDClick(picker.Image2, Qt::LeftButton, {}, QPoint(17, 23));
    EXPECT_EQ(w().RedLabel->text(), "40");
    EXPECT_EQ(w().BlueLabel->text(), "60");
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(PickerTest, OpenLoadsAPictureOrReportsAndKeepsTheOldOne) {
    // This copy stays as it is when the control gets another picture, so it can serve as the
    // reference after each failed attempt.
    const QImage before = picker.Image2->picture();
    // The answer must be queued before the click, because the dialog is asked for while the click
    // is being handled.
    prompts.dialogs.push_back(ScriptedPrompts::cancel());
    QTest::mouseClick(picker.Button1, Qt::LeftButton);
    EXPECT_EQ(picker.Image2->picture(), before);

    prompts.dialogs.push_back(ScriptedPrompts::choose(dir.filePath("missing.png")));
    QTest::mouseClick(picker.Button1, Qt::LeftButton);
    EXPECT_EQ(errors.messages, QStringList{"File does not exist."});

    const QString broken = dir.filePath("broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // This file exists but cannot be decoded, so it passes the check that stopped the missing one
    // and fails later. The old picture must survive that as well.
    file.write("this is no picture");
    file.close();
    prompts.dialogs.push_back(ScriptedPrompts::choose(broken));
    QTest::mouseClick(picker.Button1, Qt::LeftButton);
    EXPECT_EQ(errors.messages.size(), 2);
    EXPECT_EQ(picker.Image2->picture(), before);

    const QString good = dir.filePath("good.bmp");
    savePicture(good, filled(30, 20, qRgb(7, 8, 9)), "BMP");
    prompts.dialogs.push_back(ScriptedPrompts::choose(good));
    QTest::mouseClick(picker.Button1, Qt::LeftButton);
    EXPECT_EQ(picker.Image2->picture().size(), QSize(30, 20));
    // Still the two messages from before: a successful load reports nothing.
    EXPECT_EQ(errors.messages.size(), 2);
}

TEST_F(PickerTest, TheDefaultPictureIsReloadedAndABrokenOneReportedOnce) {
    w().DefaultPicturePath = dir.filePath("DefaultImg.jpg");
    // Calling FormActivate() directly makes one call exactly one activation, whatever the window
    // system does with the focus.
    const auto activate = [&] { toolkit::runGuarded([&] { w().FormActivate(); }); };

    activate();  // no such file: nothing happens
    EXPECT_TRUE(errors.messages.isEmpty());
    EXPECT_EQ(picker.Image2->picture().size(), QSize(400, 400));

    savePicture(w().DefaultPicturePath, filled(50, 40, qRgb(1, 2, 3)), "JPG");
    activate();
    // JPEG does not keep colours exactly, so the size of 50 x 40 is used to tell that the file was
    // loaded.
    EXPECT_EQ(picker.Image2->picture().size(), QSize(50, 40));

    picker.Image2->setPicture(filled(10, 10, qRgb(0, 0, 0)));  // as after Open
    activate();
    // The file has not changed since the last activation, yet it must replace the picture set in
    // between: activating brings the default back.
    EXPECT_EQ(picker.Image2->picture().size(), QSize(50, 40));

    QFile file(w().DefaultPicturePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("broken");
    file.close();
    // Three activations with the same broken file give one message. Without a memory of the failed
    // file, the user would get the error again at each return to the window.
    activate();
    activate();
    activate();
    EXPECT_EQ(errors.messages.size(), 1);
    EXPECT_EQ(picker.Image2->picture().size(), QSize(50, 40));

    // A changed file is tried, and reported, again.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The new content is longer than the 6 bytes before, so the file can be told from the one
    // already reported.
    file.write("still broken, but another file");
    file.close();
    activate();
    EXPECT_EQ(errors.messages.size(), 2);
}

// A file replaced by another of the same size and modification time, written
// over in place or renamed over it (as cp -p, rsync -t or an unpacked archive
// leave it), is decoded again: the picker shows, and picks from, the new one.
TEST_F(PickerTest, ADefaultPictureReplacedWithTheSameSizeAndTimeIsShownAnew) {
    w().DefaultPicturePath = dir.filePath("DefaultImg.jpg");
    const auto activate = [&] { toolkit::runGuarded([&] { w().FormActivate(); }); };
    // Encodes in memory, because the lengths of all three pictures must be known before the first
    // one is written.
    const auto jpeg = [](QRgb colour) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(filled(60, 60, colour).save(&buffer, "JPG"));
        return bytes;
    };
    // Padded to one size: a decoder ignores what follows the picture's end.
    QByteArray colours[] = {jpeg(qRgb(255, 0, 0)), jpeg(qRgb(0, 0, 255)), jpeg(qRgb(0, 255, 0))};
    // Takes the longest of the three, and the loop below fills the others up with zero bytes, so
    // the file size cannot give a replacement away.
    qsizetype size = 0;
    for (const QByteArray& bytes : colours) {
        size = std::max(size, bytes.size());
    }
    for (QByteArray& bytes : colours) {
        bytes.append(QByteArray(size - bytes.size(), '\0'));
    }
    // Three days back cannot be mistaken for the time that writing the file would leave by itself.
    const QDateTime kept = QDateTime::currentDateTime().addDays(-3);
    const auto write = [&](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        file.write(bytes);
        // Buffered bytes must reach the file before its time is set, or writing them at close
        // would move the time on again.
        file.flush();
        ASSERT_TRUE(file.setFileTime(kept, QFileDevice::FileModificationTime));
        file.close();
    };
    // Goes through the pointer handler, so it shows what a user would pick and not merely what the
    // picture holds.
    const auto picked = [&] {
        picker.Image2MouseMove(30, 30);
        return picker.RGBLabel->text();
    };

    write(w().DefaultPicturePath, colours[0]);
    activate();
    const QString red = picked();
    // JPEG shifts colours a little, so the channels are tested against wide limits, above 200 or
    // below 50, instead of exact values.
    EXPECT_GT(qRed(picker.Image2->picture().pixel(30, 30)), 200);

    SCOPED_TRACE("written over in place");
    write(w().DefaultPicturePath, colours[1]);
    // Checks the premise: if the file system had not kept the time, the reload would prove nothing
    // about files that look alike.
    ASSERT_EQ(QFileInfo(w().DefaultPicturePath).lastModified(), kept);
    activate();
    EXPECT_GT(qBlue(picker.Image2->picture().pixel(30, 30)), 200);
    EXPECT_LT(qRed(picker.Image2->picture().pixel(30, 30)), 50);
    EXPECT_NE(picked(), red);

    SCOPED_TRACE("renamed over it");
    const QString other = dir.filePath("other.jpg");
    write(other, colours[2]);
    // QFile::rename() does not replace an existing file, so the old one has to be removed first.
    ASSERT_TRUE(QFile::remove(w().DefaultPicturePath));
    ASSERT_TRUE(QFile::rename(other, w().DefaultPicturePath));
    ASSERT_EQ(QFileInfo(w().DefaultPicturePath).size(), size);
    ASSERT_EQ(QFileInfo(w().DefaultPicturePath).lastModified(), kept);
    activate();
    EXPECT_GT(qGreen(picker.Image2->picture().pixel(30, 30)), 200);
    EXPECT_LT(qRed(picker.Image2->picture().pixel(30, 30)), 50);
    EXPECT_TRUE(errors.messages.isEmpty());
}

TEST_F(PickerTest, ThePictureButtonShowsThePickerModally) {
    showWindow();
    bool wasModal = false;
    // The click further down does not return while the modal picker is open, so this check is
    // queued beforehand and runs inside the picker's own event loop. It also has to close the
    // picker, or the test would hang.
    QTimer::singleShot(0, &picker, [&] {
        wasModal = picker.isVisible() && picker.isModal();
        QTest::mouseClick(picker.ImgCloseBtn, Qt::LeftButton);
    });
    QTest::mouseClick(w().Image3, Qt::LeftButton);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(picker.isVisible());
}

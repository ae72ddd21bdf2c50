// Big and hostile inputs: a load that runs out of memory, a cell of millions
// of characters, pictures far larger than the picker shows, the default
// picture kept between activations, a folder in its place, effect names of
// any length or with line breaks, and saving where only the file is writable.

#include <cstdlib>
#include <functional>
#include <string>

#if defined(__unix__)
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QProxyStyle>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>

#include "ImgForm_U.h"
#include "allocation_limit.h"
#include "toolkit/guard.h"
#include "toolkit/text_file.h"
#include "window_fixture.h"

namespace {

// The saving tests write this row out and compare it after a load, so its cells must be ones that
// come through a file unchanged; the last one is empty.
const WindowTest::Row kStep = {"200",    "255",  "SMOOTH", "128", "EDGE", "0",
                               "SMOOTH", "6500", "SMOOTH", "100", ""};

// Records the text of every text item painted on it.
class TextRecordingEngine : public QPaintEngine {
public:
    // Claiming all features keeps QPainter from emulating any itself, so text arrives as text
    // items.
    TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // A painter stays inactive when this returns false, and no text would arrive.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
};

// Has a size but no pixels: a widget rendered onto it runs its usual painting, and only the texts
// are kept, in engine.
class TextRecordingDevice : public QPaintDevice {
public:
    explicit TextRecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const and yet hands out a pointer through which the painter
    // changes the engine.
    mutable TextRecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return m_size.width();
            case PdmHeight:
                return m_size.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            // Qt reads this metric as the ratio multiplied by a fixed scale, so the bare scale
            // stands for a ratio of 1, in step with the case above.
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    QSize m_size;
};

// Colours of the marks that a big test picture carries at its top-left.
const QRgb kCorner = qRgb(200, 100, 50);
const QRgb kMark = qRgb(10, 220, 130);
// Fills everything outside the 400 x 400 corner. A picture shrunk as a whole would show this
// colour at (200, 300), which would stand for (4000, 4500) in the big one, so the tests can tell
// cutting from shrinking.
const QRgb kFarAway = qRgb(20, 40, 60);

// 8000 x 6000 pixels: the top-left 400 x 400 in one colour with a mark over
// pixel (10, 20), in blocks that JPEG keeps nearly exact, the rest another colour.
QImage bigPicture() {
    // At four bytes a pixel this takes 192,000,000 bytes.
    QImage image(8000, 6000, QImage::Format_RGB32);
    image.fill(kFarAway);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 400, 400), QColor(kCorner));
    // Covers x 0 to 31 and y 16 to 31. The edges lie on multiples of 16, so that no JPEG block
    // mixes the two colours.
    painter.fillRect(QRect(0, 16, 32, 16), QColor(kMark));
    return image;
}

::testing::AssertionResult near(QRgb actual, QRgb expected, int tolerance) {
    // The worst of the three channels decides, and alpha is ignored. For example, (205, 98, 50)
    // against (200, 100, 50) differs by 5, 2 and 0, so it passes a tolerance of 6 and fails one of
    // 4.
    const int most = std::max({std::abs(qRed(actual) - qRed(expected)),
                               std::abs(qGreen(actual) - qGreen(expected)),
                               std::abs(qBlue(actual) - qBlue(expected))});
    if (most <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << QColor(actual).name().toStdString() << " is not within " << tolerance << " of "
           << QColor(expected).name().toStdString();
}

}  // namespace

class BigInputsTest : public WindowTest {
protected:
    BigInputsTest() : picker(w(), prompts) { w().setPicker(&picker); }

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        showWindow();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void click(toolkit::Button* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Calls the handler directly instead of waiting for the window system, inside the same guard
    // that a Button puts around its click reaction.
    void activate() {
        toolkit::runGuarded([&] { w().FormActivate(); });
    }

    TImgForm picker;
    QTemporaryDir dir;
};

// ---- Memory ----

TEST_F(BigInputsTest, ALoadThatRunsOutOfMemorySaysSoAndKeepsTheEffect) {
    setRows({kStep, kStep});
    w().NameOfEffectEdit->setText("Kept");
    w().FileNameEdit->setText("kept.brev");
    const QString file = path("blank.brev");
    writeFile(file, QByteArray("\r\n").repeated(300000));

    // The effect shown has unsaved changes: both loads drop them.
    prompts.choices = {toolkit::Answer::No, toolkit::Answer::No};
    prompts.dialogs.push_back(ScriptedPrompts::choose(file));
    {
        // 1,048,576 bytes. The file's own 600,000 bytes fit, but one block for its 300,000 lines
        // passes the limit even at 4 bytes a line (1,200,000). The braces end the limit before the
        // checks and the second load.
        AllocationLimit limit(1 << 20);
        click(w().LoadBtn);
    }
    EXPECT_EQ(errors.messages, QStringList{"Not enough memory to load this file."});
    // A failed load must leave nothing half done: rows, name and file name are as before the
    // click, and LL holds no part of the file.
    EXPECT_EQ(w().StringGrid1->rowCount(), 2);
    EXPECT_EQ(rowCells(1), cellsOf(kStep));
    EXPECT_EQ(w().NameOfEffectEdit->text(), "Kept");
    EXPECT_EQ(w().FileNameEdit->text(), "kept.brev");
    EXPECT_TRUE(w().LL.empty());

    // With the memory back, the same file loads: every line a row.
    prompts.dialogs.push_back(ScriptedPrompts::choose(file));
    click(w().LoadBtn);
    EXPECT_EQ(errors.messages.size(), 1);
    // One row fewer than lines, because the first line of a file is its header. The empty text
    // after the last line break counts as no line, or LL would hold 300,001.
    EXPECT_EQ(w().StringGrid1->rowCount(), 299999);
    EXPECT_EQ(w().LL.size(), 300000u);
    EXPECT_EQ(w().FileNameEdit->text(), QDir::toNativeSeparators(file));
}

// ---- Long cells ----

TEST_F(BigInputsTest, ALongCellIsLaidOutOnlyAsFarAsItsCellShows) {
    toolkit::StepGrid* grid = w().StringGrid1;
    // The test looks at the strings handed to the paint engine rather than at the time taken, so
    // it does not depend on the machine's speed.
    const std::string digits(4000000, '7');
    model::StepList rows(2);
    rows[0].cells[model::ColDuration] = digits;
    rows[1].cells[model::ColDuration] = digits.substr(0, 1000);
    grid->replaceRows(std::move(rows));

    grid->viewport()->repaint();
    const QImage shown = grid->viewport()->grab().toImage();
    TextRecordingDevice device(grid->viewport()->size());
    // The same painting as in the grab above, but this time it leaves the strings that were laid
    // out instead of pixels.
    grid->viewport()->render(&device);

    // Counted because the checks inside the loop would pass unnoticed if no such text were painted
    // at all.
    int durations = 0;
    for (const QString& text : device.engine.texts) {
        if (text.startsWith(QLatin1Char('7'))) {
            ++durations;
            // No more characters than pixels in the cell's width, and an
            // ellipsis at most after them.
            QString digits = text;
            // U+2026 is the single-character ellipsis that marks a shortened text; without it only
            // sevens may remain.
            if (digits.endsWith(QChar(0x2026))) {
                digits.chop(1);
            }
            EXPECT_LE(digits.size(), grid->columnWidth(model::ColDuration) + 2);
            EXPECT_EQ(digits, QString(digits.size(), QLatin1Char('7')));
        }
    }
    // Both cells show the same prefix.
    EXPECT_GE(durations, 1);
    // What the long cell shows is what any long enough text of it shows.
    const QRect longCell = grid->visualRect(grid->model()->index(0, model::ColDuration));
    // visualRect() gives viewport coordinates, which are also those of the grabbed image, so the
    // two cells can be cut straight out of it.
    const QRect shorterCell = grid->visualRect(grid->model()->index(1, model::ColDuration));
    EXPECT_EQ(shown.copy(longCell), shown.copy(shorterCell));
    // The cell keeps its whole text.
    EXPECT_EQ(grid->cell(model::ColDuration, 0).size(), 4000000);
}

// ---- Pictures ----

TEST_F(BigInputsTest, APictureFarLargerThanThePickerShowsItsCornerAndPicksFromIt) {
    const QImage big = bigPicture();
    const struct {
        const char* file;
        const char* format;
        // The largest channel difference allowed: JPEG is lossy, while PNG and BMP give each pixel
        // back exactly.
        int tolerance;
    } cases[] = {{"big.jpg", "JPG", 6}, {"big.png", "PNG", 0}, {"big.bmp", "BMP", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(big.save(path(c.file), c.format));
        // Emptied first, so that a load that does nothing cannot pass with the picture of the case
        // before.
        picker.Image2->setPicture(QImage());
        prompts.dialogs.push_back(ScriptedPrompts::choose(path(c.file)));
        QTest::mouseClick(picker.Button1, Qt::LeftButton);
        EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.value(0).toStdString();

        const QImage& shown = picker.Image2->picture();
        // The picker cuts the picture to its top-left 400 x 400 instead of shrinking it, so a
        // position in the picker is the same position in the file.
        EXPECT_EQ(shown.size(), QSize(400, 400));
        EXPECT_TRUE(near(shown.pixel(200, 300), kCorner, c.tolerance));
        // Zeroed so that the colour picked in the case before cannot satisfy the check below.
        PickedRed = PickedGreen = PickedBlue = 0;
        // The fractional position falls inside the mark whether it is cut or rounded to whole
        // pixels. A pick scaled up to the full picture, by 20 and 15, would land at (214, 303) and
        // give kCorner.
        picker.Image2MouseMove(10.7, 20.2);
        EXPECT_TRUE(near(qRgb(PickedRed, PickedGreen, PickedBlue), kMark, c.tolerance));
    }

    // The same as the default picture, at an activation.
    ASSERT_TRUE(big.save(path("DefaultImg.jpg"), "JPG"));
    w().DefaultPicturePath = path("DefaultImg.jpg");
    picker.Image2->setPicture(QImage());
    activate();
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.value(0).toStdString();
    EXPECT_EQ(picker.Image2->picture().size(), QSize(400, 400));
    picker.Image2MouseMove(10, 20);
    EXPECT_TRUE(near(qRgb(PickedRed, PickedGreen, PickedBlue), kMark, 6));
}

// Uses pictureReads() to tell a decoded picture from a kept one: the count rises when a file is
// read and stands still when an activation shows the picture it already has.
TEST_F(BigInputsTest, AnUnchangedDefaultPictureIsShownWithoutDecodingItAgain) {
    const QString file = path("DefaultImg.jpg");
    w().DefaultPicturePath = file;
    QImage first(50, 40, QImage::Format_RGB32);
    first.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(first.save(file, "JPG"));

    activate();
    EXPECT_EQ(picker.pictureReads(), 1);
    // Held for the comparisons further down; QImage compares by content, so an equal picture
    // passes wherever it came from.
    const QImage shown = picker.Image2->picture();
    EXPECT_EQ(shown.size(), QSize(50, 40));
    activate();
    activate();
    EXPECT_EQ(picker.pictureReads(), 1);
    EXPECT_EQ(picker.Image2->picture(), shown);

    // A picture opened in the picker gives way to the kept one at the next activation.
    QImage other(30, 20, QImage::Format_RGB32);
    other.fill(qRgb(7, 8, 9));
    ASSERT_TRUE(other.save(path("other.png"), "PNG"));
    prompts.dialogs.push_back(ScriptedPrompts::choose(path("other.png")));
    QTest::mouseClick(picker.Button1, Qt::LeftButton);
    EXPECT_EQ(picker.Image2->picture().size(), QSize(30, 20));
    // Opening a picture through the button counts as a read too, so the activation that follows
    // must leave the count at 2.
    EXPECT_EQ(picker.pictureReads(), 2);
    activate();
    EXPECT_EQ(picker.pictureReads(), 2);
    EXPECT_EQ(picker.Image2->picture(), shown);
    EXPECT_EQ(picker.Image2->picture(), picker.readPicture(file));  // as a fresh load shows it

    // A changed file is decoded again.
    QImage changed(60, 30, QImage::Format_RGB32);
    changed.fill(qRgb(250, 0, 0));
    ASSERT_TRUE(changed.save(file, "JPG"));
    QFile touched(file);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // Both saves may fall within one tick of the file system's clock. Moving the time a minute
    // ahead makes the change certain to show; setFileTime() needs the file open, and ReadWrite
    // does not truncate it.
    ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                    QFileDevice::FileModificationTime));
    touched.close();
    // Taken afresh, so that the direct readPicture() call above makes no difference to the check,
    // whether it counts or not.
    const int reads = picker.pictureReads();
    activate();
    EXPECT_EQ(picker.pictureReads(), reads + 1);
    EXPECT_EQ(picker.Image2->picture().size(), QSize(60, 30));
    EXPECT_TRUE(errors.messages.isEmpty());
}

// The path exists but is no file, so the activation must pass it over without a read, a message or
// a change to the picture shown.
TEST_F(BigInputsTest, AFolderNamedLikeTheDefaultPictureIsIgnored) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("DefaultImg.jpg"));
    w().DefaultPicturePath = path("DefaultImg.jpg");
    const QImage before = picker.Image2->picture();
    activate();
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.value(0).toStdString();
    EXPECT_EQ(picker.pictureReads(), 0);
    EXPECT_EQ(picker.Image2->picture(), before);
}

// ---- Effect names ----

TEST_F(BigInputsTest, ANameOfAnyLengthIsSavedAndLoadedWhole) {
    // Longer than the 32767 characters at which a QLineEdit cuts by default, so a field left at
    // that default would fail the first check.
    const QString name(40000, QLatin1Char('N'));
    w().NameOfEffectEdit->setText(name);
    EXPECT_EQ(w().NameOfEffectEdit->text(), name);
    setRows({kStep});
    const QString file = path("long.brev");
    w().SaveToCSVFile(w().StringGrid1, file);
    EXPECT_TRUE(contents(file).startsWith("#0," + name.toLatin1() + ",0,#\r\n"));

    w().NameOfEffectEdit->setText("other");
    // Setting the name to "other" made an unsaved change, so the load asks first; No drops the
    // change.
    prompts.choices.push_back(toolkit::Answer::No);
    prompts.dialogs.push_back(ScriptedPrompts::choose(file));
    click(w().LoadBtn);
    EXPECT_EQ(w().NameOfEffectEdit->text(), name);
}

TEST_F(BigInputsTest, LineBreaksInTheNameBecomeSpacesSoTheHeaderStaysOneLine) {
    QLineEdit* edit = w().NameOfEffectEdit;
    w().NameOfEffectEdit->setText("Sun\nrise\r");
    // Each line break gives one space, including the one at the end, so the text keeps its length.
    // The pasted "\r\n" below therefore becomes two spaces.
    EXPECT_EQ(edit->text(), "Sun rise ");

    QGuiApplication::clipboard()->setText("Sun\r\nrise");
    edit->clear();
    edit->paste();
    EXPECT_EQ(edit->text(), "Sun  rise");

    setRows({kStep});
    const QString file = path("pasted.brev");
    w().SaveToCSVFile(w().StringGrid1, file);
    const QList<QByteArray> lines = contents(file).split('\n');
    // The header and one row. No line break follows the last line, or the split would give a
    // third, empty part; the "\r" stays on the first because the split is at "\n" alone.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "#0,Sun  rise,0,#\r");

    // No answer is queued for this load, as nothing has changed since the save.
    prompts.dialogs.push_back(ScriptedPrompts::choose(file));
    click(w().LoadBtn);
    EXPECT_EQ(edit->text(), "Sunrise");  // the reader keeps letters and digits only
    EXPECT_EQ(w().StringGrid1->rowCount(), 1);
    EXPECT_EQ(rowCells(0), cellsOf(kStep));
    EXPECT_EQ(w().StatusLabel->text(), "Saved");  // no word of an invalid header
}

// Runs the same name through the three ways text gets into the field, since a replacement that
// worked for only one of them would still let a comma into the header.
TEST_F(BigInputsTest, CommasInTheNameBecomeSpacesSoTheHeaderKeepsItsFields) {
    QLineEdit* edit = w().NameOfEffectEdit;
    const struct {
        const char* name;
        std::function<void()> enter;
        const char* shown;
    } cases[] = {
        {"set", [&] { edit->setText("Sun,6,rise"); }, "Sun 6 rise"},
        {"typed",
         [&] {
             edit->clear();
             edit->setFocus();
             // The keys arrive one by one, so each comma is replaced while the name is still
             // growing, and the cursor has to stay at the end for the rest to follow in order.
             QTest::keyClicks(edit, "Sun,6,rise");
         },
         "Sun 6 rise"},
        {"pasted",
         [&] {
             // The commas at both ends show that the field turns them into spaces too and does not
             // trim them.
             QGuiApplication::clipboard()->setText(",Sun,6,rise,");
             edit->clear();
             edit->paste();
         },
         " Sun 6 rise "},
    };
    setRows({kStep});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.enter();
        EXPECT_EQ(edit->text(), c.shown);
        // Gives the header "#2,Sun 6 rise,3,#". With its commas kept, the name would spread over
        // three fields and put 6 where the repeat count 3 belongs.
        w().SlotSpin->setValue(2);
        w().RepeatSpin->setValue(3);
        const QString file = path("commas.brev");
        w().SaveToCSVFile(w().StringGrid1, file);
        EXPECT_TRUE(contents(file).startsWith(QByteArray("#2,") + c.shown + ",3,#\r\n"));

        // Set to other values than the saved ones, so that the 2 and 3 checked below can only come
        // from the file. This is also the unsaved change that the queued No answers.
        w().SlotSpin->setValue(0);
        w().RepeatSpin->setValue(0);
        prompts.choices.push_back(toolkit::Answer::No);
        prompts.dialogs.push_back(ScriptedPrompts::choose(file));
        click(w().LoadBtn);
        EXPECT_EQ(edit->text(), "Sun6rise");  // the reader drops the spaces
        EXPECT_EQ(w().SlotSpin->value(), 2);
        EXPECT_EQ(w().RepeatSpin->value(), 3);
        EXPECT_EQ(rowCells(0), cellsOf(kStep));
    }
}

// ---- Saving ----

#if defined(__unix__)
// Writes the lines into the file as a user who may write the file but not the
// folder: as "nobody" in a child process when the tests run as root, who may
// write anywhere. Gives the child's exit code, 0 for a save, or -1 when it
// could not become that user.
int saveAsAnotherUser(const QString& file, const model::LineList& lines) {
    // An ordinary user is already bound by the folder's permissions, so the save can run in this
    // process.
    if (geteuid() != 0) {
        try {
            toolkit::writeTextLines(file, lines);
            return 0;
        } catch (const model::AppError& e) {
            ADD_FAILURE() << e.what();
            return 1;
        }
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user is changed, the process no longer has the right to
        // change its group. The last test makes sure that root's rights are really gone.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0 || geteuid() == 0) {
            // _exit() ends the child without running the exit handlers and destructors it copied
            // from the test program, which belong to the parent. 100 is the code that the parent
            // turns into -1.
            _exit(100);
        }
        // That user's own state folder, where the old content is kept meanwhile.
        QTemporaryDir state;
        if (!state.isValid()) {
            _exit(3);
        }
        // Changes the environment of the child alone; the tests that run later in the parent do
        // not see it.
        setenv("XDG_STATE_HOME", QFile::encodeName(state.path()).constData(), 1);
        try {
            toolkit::writeTextLines(file, lines);
            _exit(0);
        } catch (...) {
            // Catches everything, because an exception leaving this block would carry the child on
            // into a second copy of the test run.
            _exit(1);
        }
    }
    int status = 0;
    // 2 stands for a child that could not be started or awaited, or that a signal ended; then
    // there is no exit code to read.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return 2;
    }
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

TEST(SaveInPlaceTest, AWritableFileInAFolderThatTakesNoNewFileIsReplaced) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("effect.brev");
    // 38 bytes against the 14 of the new text, so a file written over but not shortened would show
    // the old tail.
    writeFile(file, "old contents, longer than the new ones");
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(chmod(QFile::encodeName(file).constData(), 0666), 0);
    // Others may list and enter the folder but create nothing in it, so a save cannot write a new
    // file there and rename it over the old one.
    ASSERT_EQ(chmod(folder.constData(), 0555), 0);

    const int result = saveAsAnotherUser(file, {"#1,a,1,#", "$,1$"});
    // Restored before any check or skip can leave the test, since the temporary folder could not
    // be emptied and removed without write permission.
    chmod(folder.constData(), 0755);
    if (result == -1) {
        GTEST_SKIP() << "running as root, and no user 'nobody' to save as: a folder's "
                        "permissions do not bind root";
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(contents(file), "#1,a,1,#\r\n$,1$");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"effect.brev"});
}
#else
// Keeps the test's name on other platforms, so that it is reported there as skipped instead of
// being absent.
TEST(SaveInPlaceTest, AWritableFileInAFolderThatTakesNoNewFileIsReplaced) {
    GTEST_SKIP() << "needs POSIX folder permissions and another user to save as";
}
#endif

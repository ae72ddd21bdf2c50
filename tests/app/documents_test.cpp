// The effect as a document: writer and reader on the window, and the
// commands New, Load, Save, Save as and Exit with scripted answers.

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#if defined(__unix__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include "toolkit/file_io.h"
#include "window_fixture.h"

namespace {

// Clicks the window's document buttons with scripted answers and checks the files on disk, the
// fields, the two edit flags and the log. Many tests compose the same two-step effect, Sunrise,
// and compare what is written with the bytes in kSunriseFile. Answers are queued before the click,
// because the dialogs run inside it; prompts.log then tells which questions came and in what
// order, and errors.messages holds the texts of the error box. Failed and cancelled commands are
// checked for what they must leave alone: the old file, the table, the fields and the flags.
const WindowTest::Row kSunriseA = {"200",    "255",  "SMOOTH", "128", "EDGE", "0",
                                   "SMOOTH", "6500", "SMOOTH", "100", ""};
// Has the opposite transition to the first step in each place, so a mix-up of rows or of
// neighbouring transitions shows in the file.
const WindowTest::Row kSunriseB = {"100",  "0",    "EDGE", "64", "SMOOTH", "255",
                                   "EDGE", "2700", "EDGE", "0",  ""};
// The white value is written in hundreds, 6500 as 65, and a line ends with the sum of its numbers:
// 200 + 255 + 128 + 0 + 65 + 100 = 748, and 100 + 0 + 64 + 255 + 27 + 0 = 446. Lines are parted by
// CR LF, and the last one has no line break.
const QByteArray kSunriseFile =
    "#2,Sunrise,3,#\r\n"
    "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$\r\n"
    "$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$";

#if defined(__unix__)
// While alive, no file may grow beyond a few bytes: writes fail as on a full disk.
class FileSizeLimit {
public:
    // Going past the limit raises SIGXFSZ, which would end the test program; with the signal
    // ignored the write returns an error instead. It is therefore ignored before the limit is
    // lowered.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Lowers the soft limit and leaves the hard one, since an ordinary process may raise the
        // soft limit again but not the hard one.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undoes the steps in reverse, so the signal does not get its old handler back while the small
    // limit still holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // The limit belongs to the whole process, so the old one has to be put back for the tests that
    // follow.
    rlimit m_old{};
    void (*m_oldHandler)(int);
};
#endif

}  // namespace

// Gives each test a window and a temporary folder of its own, so a test can claim that nothing at
// all was written by finding the folder empty.
class DocumentsTest : public WindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        showWindow();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Fills the fields and the table as kSunriseFile holds them. The file name decides how Save
    // goes on: the path of an existing file is written at once, while a bare name leads to the
    // dialog.
    void composeSunrise(const QString& fileName) {
        w().SlotSpin->setValue(2);
        w().NameOfEffectEdit->setText("Sunrise");
        w().RepeatSpin->setValue(3);
        w().FileNameEdit->setText(fileName);
        setRows({kSunriseA, kSunriseB});
    }

    // "1" stands for changes not yet saved and "0" for none. Tests set the flags by hand to see
    // whether a command clears them or leaves them.
    void setFlags(const char* grid, const char* file) {
        w().GridEditMode = grid;
        w().FileEditMode = file;
    }

    void expectFlags(const char* grid, const char* file) {
        EXPECT_EQ(w().GridEditMode, grid);
        EXPECT_EQ(w().FileEditMode, file);
    }

    void click(toolkit::Button* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QTemporaryDir dir;
};

TEST_F(DocumentsTest, SaveRefusesAnInvalidNameOrFileName) {
    // Both texts are judged without the blanks around them: "  ab  " is six characters long but
    // counts as two, which is too short, and a name of blanks and a tab counts as empty.
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"", "effect.brev"},
                 {"  \t", "effect.brev"},
                 {"Sun", "ab"},
                 {"Sun", "  ab  "},
                 {"Sun", ""}};
    // A pointer to member picks the button, so Save and Save as go through the same cases.
    for (toolkit::Button* TRGB::*command : {&TRGB::SaveBtn, &TRGB::SaveAsbtn}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (w().*command)->text().toStdString() << " name '"
                                            << c.name << "' file '" << c.file << "'");
            composeSunrise(c.file);
            w().NameOfEffectEdit->setText(c.name);
            setFlags("1", "1");
            prompts.log.clear();
            click(w().*command);
            // The whole log is compared, so this also shows that no save dialog came up before the
            // refusal.
            EXPECT_EQ(prompts.log, QStringList{"message: Invalid Effect Name or File Name"});
            expectFlags("1", "1");
            EXPECT_EQ(w().StatusLabel->text(), "");
        }
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(DocumentsTest, SaveAndSaveAsRefuseAnEmptyTable) {
    for (toolkit::Button* TRGB::*command : {&TRGB::SaveBtn, &TRGB::SaveAsbtn}) {
        // Name and file name are both acceptable here, which leaves the empty table as the one
        // reason to refuse.
        w().NameOfEffectEdit->setText("Sunrise");
        w().FileNameEdit->setText(path("effect.brev"));
        prompts.log.clear();
        click(w().*command);
        EXPECT_EQ(prompts.log, QStringList{"message: No Record to save"});
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(DocumentsTest, SaveOverAnExistingFileWritesTheEffectWithoutAsking) {
    const QString file = path("sunrise.brev");
    // The file has to exist beforehand; without it Save would open the dialog.
    writeFile(file, "old");
    composeSunrise(file);
    setFlags("1", "1");
    click(w().SaveBtn);
    EXPECT_TRUE(prompts.log.isEmpty());
    EXPECT_EQ(contents(file), kSunriseFile);
    EXPECT_EQ(contents(file).size(), 137);
    expectFlags("0", "0");
    EXPECT_EQ(w().StatusLabel->text(), "Saved");
    // The log box shows the saved text as well, with plain line feeds where the file has CR LF.
    EXPECT_EQ(w().TxtMemo->toPlainText(), QString::fromLatin1(kSunriseFile).remove('\r'));
}

TEST_F(DocumentsTest, SaveOfANewFileAsksForTheNameWithTheFieldFilledIn) {
    composeSunrise("sunrise");
    setFlags("1", "0");
    const QString chosen = path("chosen.brev");
    prompts.dialogs.push_back(ScriptedPrompts::choose(chosen));
    click(w().SaveBtn);
    // One entry means the dialog and nothing after it: the chosen file does not exist yet, so
    // there is no question about overwriting.
    EXPECT_EQ(prompts.log, QStringList{"save: sunrise"});
    EXPECT_EQ(contents(chosen), kSunriseFile);
    EXPECT_EQ(w().FileNameEdit->text(), QDir::toNativeSeparators(chosen));
    expectFlags("0", "0");
    // The dialog remembers the path chosen last.
    EXPECT_EQ(w().SaveDialog1.fileName, chosen);
    EXPECT_EQ(w().SaveDialog1.filter, "brev|*.brev");
    EXPECT_EQ(w().SaveDialog1.defaultSuffix, "brev");
}

TEST_F(DocumentsTest, ChoosingAnExistingFileAsksBeforeOverwriting) {
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const QString chosen = path(yes ? "yes.brev" : "no.brev");
        writeFile(chosen, "old");
        composeSunrise("sunrise");
        setFlags("1", "1");
        // The "Yes" pass leaves "Saved" in the label, which would spoil the check for an empty
        // label in the "No" pass.
        w().StatusLabel->clear();
        prompts.log.clear();
        prompts.dialogs.push_back(ScriptedPrompts::choose(chosen));
        prompts.answers.push_back(yes);
        click(w().SaveAsbtn);
        // Entry 0 is the save dialog and entry 1 the question. Should the question be missing,
        // value(1) gives an empty string and the check fails without reading past the end of the
        // list.
        EXPECT_EQ(prompts.log.value(1), "confirm: Information | File already exists. Overwrite. ?");
        EXPECT_EQ(contents(chosen), yes ? kSunriseFile : QByteArray("old"));
        // The chosen path enters the field after a Yes; after a No the field keeps the name that
        // was typed.
        EXPECT_EQ(w().FileNameEdit->text(), yes ? QDir::toNativeSeparators(chosen) : "sunrise");
        expectFlags(yes ? "0" : "1", yes ? "0" : "1");
        EXPECT_EQ(w().StatusLabel->text(), yes ? "Saved" : "");
    }
}

TEST_F(DocumentsTest, CancellingTheSaveDialogChangesNothing) {
    composeSunrise("sunrise");
    setFlags("1", "1");
    // One cancel is queued for each click, as both buttons open the dialog for a bare name.
    prompts.dialogs.push_back(ScriptedPrompts::cancel());
    click(w().SaveBtn);
    prompts.dialogs.push_back(ScriptedPrompts::cancel());
    click(w().SaveAsbtn);
    expectFlags("1", "1");
    EXPECT_EQ(w().FileNameEdit->text(), "sunrise");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A file size limit stands in for a full disk where the system has one.
#if defined(__unix__)
TEST_F(DocumentsTest, AFailedWriteKeepsTheOldFileAndTheFlags) {
    const QString file = path("sunrise.brev");
    writeFile(file, "the effect that was there");
    composeSunrise(file);
    setFlags("1", "1");
    {
        // The effect takes 137 bytes, so writing it fails at 16. The block ends right after the
        // click, so the checks below run under the normal limit.
        FileSizeLimit full(16);
        click(w().SaveBtn);
    }
    ASSERT_EQ(errors.messages.size(), 1);
    // Just the start of the message is compared; what follows it is left open.
    EXPECT_TRUE(errors.messages[0].startsWith("Cannot create file \"" + file + "\". "))
        << errors.messages[0].toStdString();
    EXPECT_EQ(contents(file), "the effect that was there");
    expectFlags("1", "1");
    EXPECT_EQ(w().StatusLabel->text(), "");
    // The failed attempt must not leave a half-written file lying next to the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"sunrise.brev"});
}
#else
TEST_F(DocumentsTest, AFailedWriteKeepsTheOldFileAndTheFlags) {
    GTEST_SKIP() << "fills the disk through a POSIX file-size limit";
}
#endif

TEST_F(DocumentsTest, ExitAsksWithUnsavedChangesWhateverTheNameAndFileName) {
    // name labels the case and name_ is the text typed as effect name; the latter is used in the
    // cases that ask.
    const struct {
        const char* name;
        bool edit;  // a value field edited and not stored
        const char* name_;
        const char* fileName;
        bool asks;
    } cases[] = {
        {"no change", false, "Sunrise", "/tmp/long.brev", false},
        {"no name", true, "  ", "/tmp/long.brev", true},
        {"short file name", true, "Sunrise", " a.brev ", true},
        {"neither", true, "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exit closes the window, so each case starts with a new one that has no changes.
        window = std::make_unique<TRGB>(prompts, clock);
        showWindow();
        if (c.edit) {
            w().RedLabel->setValueText("7");
        }
        // Set in the first case too, where no question is expected: typing a file name alone does
        // not count as a change to the effect.
        w().FileNameEdit->setText(c.fileName);
        prompts.log.clear();
        if (c.asks) {
            w().NameOfEffectEdit->setText(c.name_);
            // Answering No closes the window without saving, so the unusable names in these cases
            // do not get in the way.
            prompts.choices.push_back(toolkit::Answer::No);
        }
        click(w().ExitBtn);
        EXPECT_EQ(prompts.log,
                  c.asks ? QStringList{"ask: Information | Save Changed ?"} : QStringList{});
        EXPECT_FALSE(w().isVisible());
    }
}

TEST_F(DocumentsTest, ExitAnsweredYesUpdatesAndSavesBeforeClosing) {
    const QString file = path("sunrise.brev");
    writeFile(file, "old");
    composeSunrise(file);
    // Selecting the row first brings its values into the fields; the new red value is then an edit
    // of row 1 that is not yet stored in the table.
    w().StringGrid1->selectRow(1);
    w().RedLabel->setValueText("1");
    prompts.choices.push_back(toolkit::Answer::Yes);
    click(w().ExitBtn);
    QByteArray expected = kSunriseFile;
    // Red goes from 0 to 1 in the second step, so its sum goes from 446 to 447. Both changes in
    // the file show that Exit stored the field in the table before it saved.
    expected.replace("$,100,0,EDGE", "$,100,1,EDGE").replace(",27,0,446$", ",27,0,447$");
    EXPECT_EQ(contents(file), expected);
    EXPECT_FALSE(w().isVisible());
}

TEST_F(DocumentsTest, ExitAnsweredYesWithAnEmptyTableStaysOpen) {
    w().NameOfEffectEdit->setText("Sunrise");
    w().FileNameEdit->setText(path("none.brev"));
    w().GridEditMode = "1";
    prompts.choices.push_back(toolkit::Answer::Yes);
    click(w().ExitBtn);
    // The order matters: the question comes first, and the empty table is noticed when the answer
    // leads to saving.
    EXPECT_EQ(prompts.log,
              (QStringList{"ask: Information | Save Changed ?", "message: No Record to save"}));
    EXPECT_EQ(w().StatusLabel->text(), "No record");
    // Nothing was saved, so the program stays.
    EXPECT_TRUE(w().isVisible());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A file size limit stands in for a full disk where the system has one.
#if defined(__unix__)
TEST_F(DocumentsTest, AFailedSaveOnExitKeepsTheWindowOpen) {
    const QString file = path("sunrise.brev");
    writeFile(file, "old");
    composeSunrise(file);
    w().StringGrid1->selectRow(0);
    w().GridEditMode = "1";
    prompts.choices.push_back(toolkit::Answer::Yes);
    {
        // Lets the save fail after the answer Yes; Exit then has to stop, or the unsaved effect
        // would be lost with the window.
        FileSizeLimit full(16);
        click(w().ExitBtn);
    }
    EXPECT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(w().isVisible());
    EXPECT_EQ(contents(file), "old");
}
#else
TEST_F(DocumentsTest, AFailedSaveOnExitKeepsTheWindowOpen) {
    GTEST_SKIP() << "fills the disk through a POSIX file-size limit";
}
#endif

TEST_F(DocumentsTest, LoadReadsTheFileSelectsTheFirstRowAndLogsOnlyThat) {
    const QString file = path("sunrise.brev");
    writeFile(file, kSunriseFile);
    // Load empties the log box before it reads, so this line must be gone from the log compared
    // below.
    w().TxtMemo->appendLine("earlier lines");
    setFlags("1", "1");
    // The flags say that there are unsaved changes, so Load asks first; No drops them and goes on
    // to the dialog.
    prompts.choices.push_back(toolkit::Answer::No);
    prompts.dialogs.push_back(ScriptedPrompts::choose(file));
    click(w().LoadBtn);
    EXPECT_EQ(rowCells(0), WindowTest::cellsOf(kSunriseA));
    EXPECT_EQ(rowCells(1), WindowTest::cellsOf(kSunriseB));
    EXPECT_EQ(w().SlotSpin->value(), 2);
    EXPECT_EQ(w().NameOfEffectEdit->text(), "Sunrise");
    EXPECT_EQ(w().RepeatSpin->value(), 3);
    EXPECT_EQ(w().FileNameEdit->text(), QDir::toNativeSeparators(file));
    EXPECT_EQ(w().StringGrid1->selectedRow(), 0);
    // The value fields are filled from row 0, which shows that selecting the row did its work and
    // not just its highlight.
    EXPECT_EQ(w().DurationEdit->text(), "200");
    EXPECT_EQ(w().GreenLabel->text(), "128");
    EXPECT_EQ(w().FileEditMode, "0");
    EXPECT_EQ(w().GridEditMode, "0");
    // One line for the selection change, one for the explicit run after it.
    EXPECT_EQ(logLines(), (QStringList{"0->0", "0->0"}));
    // LL holds the file line by line: the header and two steps.
    EXPECT_EQ(w().LL.size(), 3u);
}

#if defined(__unix__)
// A save killed just before its rename leaves its new content beside the
// file under a hidden name; Load removes that, and leaves a hidden file that
// a running save still holds and other programs' files alone.
TEST_F(DocumentsTest, LoadRemovesWhatAKilledSaveLeftBesideTheFile) {
    const QString file = path("sunrise.brev");
    writeFile(file, kSunriseFile);
    writeFile(path(".sunrise.brev.k1Ll3d"), "new content of a killed save");
    writeFile(path(".sunrise.brev.run123"), "new content of a running save");
    // Nobody holds a lock on this one either, and still it has to stay: a leftover is known by the
    // form of its name as well as by being unlocked.
    writeFile(path(".sunrise.brev.swp"), "another program's");
    const int running =
        ::open(QFile::encodeName(path(".sunrise.brev.run123")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(running, 0);
    // The lock goes with this opening of the file, not with the process. Load opens the file anew
    // and finds it locked, so the test can play the running save by itself.
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    prompts.dialogs.push_back(ScriptedPrompts::choose(file));
    click(w().LoadBtn);
    ::close(running);
    EXPECT_EQ(errors.messages, QStringList());
    EXPECT_EQ(rowCells(0), WindowTest::cellsOf(kSunriseA));
    // Names that start with a dot are listed only with QDir::Hidden, and sorting by name gives the
    // fixed order that the comparison needs.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{".sunrise.brev.run123", ".sunrise.brev.swp", "sunrise.brev"}));
    EXPECT_EQ(contents(file), kSunriseFile);
}
#endif

TEST_F(DocumentsTest, SaveAsThenLoadGivesBackTheSameBytes) {
    composeSunrise("sunrise");
    const QString first = path("first.brev");
    const QString second = path("second.brev");
    prompts.dialogs.push_back(ScriptedPrompts::choose(first));
    click(w().SaveAsbtn);
    // New empties the window, so what the second save writes can come from the loaded file alone.
    // No answer is queued for it, since the save before it cleared the flags.
    click(w().NewBtn);
    prompts.dialogs.push_back(ScriptedPrompts::choose(first));
    click(w().LoadBtn);
    prompts.dialogs.push_back(ScriptedPrompts::choose(second));
    click(w().SaveAsbtn);
    EXPECT_EQ(contents(second), contents(first));
    EXPECT_EQ(contents(first), kSunriseFile);
}

// Qt's dialogs give paths with forward slashes on every platform; the field
// shows them as the platform writes paths, and saving to what it shows works.
TEST_F(DocumentsTest, TheFileNameFieldShowsAChosenPathAsThePlatformWritesIt) {
    const QString chosen = path("sunset.brev");
    // Makes sure that the path starts out with forward slashes; otherwise the expected text on
    // Windows would prove nothing.
    ASSERT_FALSE(chosen.contains('\\'));
#ifdef Q_OS_WIN
    const QString shown = QString(chosen).replace('/', '\\');
#else
    const QString shown = chosen;
#endif
    composeSunrise("sunset");
    prompts.dialogs.push_back(ScriptedPrompts::choose(chosen));
    click(w().SaveAsbtn);
    EXPECT_EQ(w().FileNameEdit->text(), shown);
    EXPECT_EQ(contents(chosen), kSunriseFile);

    // Clears the field, so that the path seen after Load was put there by Load and is not left
    // over from Save as.
    click(w().NewBtn);
    prompts.dialogs.push_back(ScriptedPrompts::choose(chosen));
    click(w().LoadBtn);
    EXPECT_EQ(w().FileNameEdit->text(), shown);
    EXPECT_EQ(w().StringGrid1->rowCount(), 2);

    // Save writes over the file the field names, without a dialog.
    ASSERT_TRUE(QFile::remove(chosen));
    // Other content under the same name shows that Save really writes, although the effect has not
    // changed since it was loaded.
    writeFile(chosen, "old");
    prompts.log.clear();
    click(w().SaveBtn);
    EXPECT_EQ(prompts.log, QStringList{});
    EXPECT_EQ(contents(chosen), kSunriseFile);
}

TEST_F(DocumentsTest, LoadOfAMissingFileOrACancelChangesNothing) {
    composeSunrise("sunrise");
    w().TxtMemo->appendLine("kept");
    // The composed effect is unsaved; both loads are told to drop it.
    prompts.choices = {toolkit::Answer::No, toolkit::Answer::No};
    prompts.dialogs.push_back(ScriptedPrompts::choose(path("missing.brev")));
    click(w().LoadBtn);
    EXPECT_EQ(errors.messages, QStringList{"File does not exist."});
    prompts.dialogs.push_back(ScriptedPrompts::cancel());
    click(w().LoadBtn);
    EXPECT_EQ(w().StringGrid1->rowCount(), 2);
    EXPECT_EQ(w().FileNameEdit->text(), "sunrise");
    // A missing file is noticed before the log is emptied, unlike one that exists but cannot be
    // opened, as in the next test.
    EXPECT_EQ(w().TxtMemo->toPlainText(), "kept");
}

TEST_F(DocumentsTest, LoadOfAnUnreadableFileEmptiesOnlyTheLog) {
    composeSunrise("sunrise");
    // Both copies of the text, the line list and the log box, get old content so that the test can
    // see them emptied.
    w().LL = {"old line"};
    w().TxtMemo->appendLine("kept");
    setFlags("1", "1");
    prompts.choices.push_back(toolkit::Answer::No);
    prompts.dialogs.push_back(
        ScriptedPrompts::choose(dir.path()));  // a folder exists but is no file
    click(w().LoadBtn);
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages[0].startsWith("Cannot open file \""))
        << errors.messages[0].toStdString();
    EXPECT_EQ(w().TxtMemo->toPlainText(), "");
    EXPECT_TRUE(w().LL.empty());
    EXPECT_EQ(w().StringGrid1->rowCount(), 2);
    EXPECT_EQ(w().NameOfEffectEdit->text(), "Sunrise");
    EXPECT_EQ(w().FileNameEdit->text(), "sunrise");
    // The effect in the window is still the unsaved one, so the flags must go on saying so.
    expectFlags("1", "1");
}

#if defined(__unix__)
// Neither waits for a writer nor reads without end: the box comes at once.
TEST_F(DocumentsTest, LoadOfANamedPipeOrADeviceSaysSoAtOnce) {
    const QString fifo = path("pipe.brev");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString zero = path("zero.brev");
    // The link leads to a device that yields zeros without end, so the kind has to be taken from
    // the target and not from the link.
    ASSERT_EQ(symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const struct {
        QString file;
        const char* kind;
    } cases[] = {{fifo, "a named pipe"}, {zero, "a character device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        composeSunrise("sunrise");
        errors.messages.clear();
        // The composed effect is not saved: its changes are dropped.
        prompts.choices.push_back(toolkit::Answer::No);
        prompts.dialogs.push_back(ScriptedPrompts::choose(c.file));
        // A Load that waits for a writer is let go after a while, to fail
        // here instead of hanging the tests.
        std::mutex mutex;
        std::condition_variable loaded;
        bool done = false;
        bool letGo = false;
        // The click has to stay on the thread that owns the window and may block there, so the
        // time is kept on a second thread.
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!loaded.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
                letGo = true;
                // Opening the writing end releases a reader that waits for one, and closing it at
                // once gives that reader the end of the file. With O_NONBLOCK the open fails when
                // nobody is reading, so the watchdog itself cannot get stuck.
                close(open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
            }
        });
        click(w().LoadBtn);
        {
            // Setting done under the mutex keeps the notice from falling between the watchdog's
            // look at done and its wait.
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        loaded.notify_one();
        // After the join letGo can be read without the lock, and the mutex and the condition
        // variable are no longer in use when they go out of scope.
        watchdog.join();
        EXPECT_FALSE(letGo) << "Load waited for a program to write";
        ASSERT_EQ(errors.messages.size(), 1);
        EXPECT_EQ(errors.messages[0], QStringLiteral("Cannot open file \"%1\". It is %2, not a "
                                                     "file; only files are loaded.")
                                          .arg(c.file, QLatin1String(c.kind)));
        EXPECT_EQ(w().StringGrid1->rowCount(), 2);
        EXPECT_EQ(w().FileNameEdit->text(), "sunrise");
    }
}

// Holding a file takes several times its size: one beyond the bound is
// refused before a byte is read (sparse here, so it takes no disk).
TEST_F(DocumentsTest, LoadOfAFileBeyondTheBoundSaysSo) {
    const QString huge = path("huge.brev");
    QFile file(huge);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Growing the file by resize sets its size without writing content. One byte over the bound is
    // the smallest size that has to be refused.
    ASSERT_TRUE(file.resize(toolkit::kMaxLoadBytes + 1));
    file.close();
    composeSunrise("sunrise");
    prompts.choices.push_back(toolkit::Answer::No);
    prompts.dialogs.push_back(ScriptedPrompts::choose(huge));
    click(w().LoadBtn);
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_EQ(errors.messages[0],
              QStringLiteral("Cannot open file \"%1\". It holds %2 bytes; files of up to 512 MiB "
                             "are loaded.")
                  .arg(huge)
                  .arg(toolkit::kMaxLoadBytes + 1));
    EXPECT_EQ(w().StringGrid1->rowCount(), 2);
}

TEST_F(DocumentsTest, SaveToANamedPipeWritesItOnlyWhileAProgramReads) {
    const QString fifo = path("pipe.brev");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // The pipe exists under this name, so Save goes straight to it without a dialog.
    composeSunrise(fifo);
    setFlags("1", "1");
    click(w().SaveBtn);
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages[0].contains("no program reads from it"))
        << errors.messages[0].toStdString();
    expectFlags("1", "1");

    // A non-blocking open for reading succeeds at once even without a writer. From here on the
    // pipe has a reader, which is what the second Save needs.
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    click(w().SaveBtn);
    EXPECT_EQ(errors.messages.size(), 1);
    expectFlags("0", "0");
    QByteArray got(4096, '\0');
    // The 137 bytes fit into the pipe's buffer, so Save can finish before anything is read, and
    // one read then takes them all.
    got.resize(read(reader, got.data(), got.size()));
    close(reader);
    EXPECT_EQ(got, kSunriseFile);
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    // Save has to write into the pipe; putting a regular file in its place would cut off the
    // program that reads it.
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}
#endif

TEST_F(DocumentsTest, LoadWithoutAHeaderSaysSoAndStillReadsTheSteps) {
    const QString file = path("steps.brev");
    // The first line is taken as the header whatever it holds, so of these two steps the second
    // alone becomes a row. The first has a correct sum, 1 + 2 + 3 + 4 + 30 + 5 = 45, so a wrong
    // sum is not what keeps it out.
    writeFile(file,
              "$,1,2,SMOOTH,3,EDGE,4,SMOOTH,0,EDGE,0,EDGE,30,5,45$\n"
              "$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$\n");
    w().NameOfEffectEdit->setText("Kept");
    prompts.choices.push_back(toolkit::Answer::No);
    prompts.dialogs.push_back(ScriptedPrompts::choose(file));
    click(w().LoadBtn);
    EXPECT_EQ(w().StatusLabel->text(), "Invalid Slot Information or not Brev file");
    EXPECT_EQ(w().StringGrid1->rowCount(), 1);
    EXPECT_EQ(rowCells(0), WindowTest::cellsOf(kSunriseB));
    EXPECT_EQ(w().NameOfEffectEdit->text(), "Kept");
    EXPECT_EQ(w().FileNameEdit->text(), QDir::toNativeSeparators(file));
}

TEST_F(DocumentsTest, HeaderTextsEnterTheSpinBoxesAsTypedNumbers) {
    // The cases share one window and run in order, so a value that is kept comes from the case
    // before. Numbers out of range go to the nearest bound: 9 becomes 6 and 70000 becomes 65000.
    // An empty repeat gives 0, while "rise" keeps the 0 shown before it.
    const struct {
        const char* header;
        int slot;
        int repeat;
    } cases[] = {
        {"#9,A,70000,#", 6, 65000},
        {"#4,A,,#", 4, 0},
        {"#x,A,rise,#", 4, 0},  // no numbers: both keep what they showed
        {"#99999999999,A,5,#", 6, 5},
        {"#$3,A,0,#", 3, 0},  // the scan drops the "$", so "3" is read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // The line goes straight into LL, the list the button reads from, so no file or dialog is
        // needed.
        w().LL = {c.header};
        w().TxtToGridBtn->runClickReaction();
        EXPECT_EQ(w().SlotSpin->value(), c.slot);
        EXPECT_EQ(w().RepeatSpin->value(), c.repeat);
    }
}

TEST_F(DocumentsTest, NewResetsTheEffectButKeepsTheRepeatCount) {
    composeSunrise("sunrise");
    w().StringGrid1->selectRow(1);
    // Moves the choice away from Smooth, so that finding Smooth checked afterwards shows that New
    // reset it.
    QTest::mouseClick(w().EdgeRD, Qt::LeftButton);
    const QStringList log = logLines();
    setFlags("1", "1");
    // A field can have the keyboard focus only in the active window, and the last check asks for
    // that.
    QApplication::setActiveWindow(&w());
    prompts.choices.push_back(toolkit::Answer::No);
    click(w().NewBtn);
    EXPECT_EQ(w().NameOfEffectEdit->text(), "");
    EXPECT_EQ(w().SlotSpin->value(), 0);
    EXPECT_EQ(w().RepeatSpin->value(), 3);
    EXPECT_EQ(w().FileNameEdit->text(), "");
    EXPECT_EQ(w().DurationEdit->text(), "200");
    EXPECT_EQ(w().RedLabel->text(), "255");
    EXPECT_EQ(w().WhiteLabel->text(), "6500");
    EXPECT_EQ(w().WhitePercentLabel->text(), "100");
    EXPECT_EQ(w().RGBPercentLabel->text(), "0");
    EXPECT_TRUE(w().RedRD1->isChecked());
    EXPECT_TRUE(w().WhiteRD1->isChecked());
    EXPECT_TRUE(w().SmoothRD->isChecked());
    EXPECT_EQ(w().StringGrid1->rowCount(), 0);
    // The selection stays at row 1 although the table has no rows left, so a selected row need not
    // be an existing one.
    EXPECT_EQ(w().StringGrid1->selectedRow(), 1);
    // New adds nothing to the log and does not empty it either, so clearing the table does not run
    // the reaction to a selection change.
    EXPECT_EQ(logLines(), log);
    expectFlags("0", "0");
    EXPECT_EQ(w().StatusLabel->text(), "New Record Created");
    EXPECT_EQ(prompts.log, QStringList{"ask: Information | Save Changed ?"});
    // Focus may arrive with later window events, so the check waits for it instead of looking
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w().NameOfEffectEdit->hasFocus(); }));
}

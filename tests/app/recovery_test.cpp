// Nothing is lost, whatever ends the program: a value being typed counts when
// the window is asked to close, playback gives a draft back, the recovery copy
// follows unsaved work and is offered at the next start, and a save in place
// that was cut short is offered back at Load and at start.

#include <csignal>
#include <functional>
#include <initializer_list>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWindow>

#include "recovery.h"
#include "toolkit/file_io.h"
#include "toolkit/state_folder.h"
#include "window_fixture.h"

#ifndef _WIN32
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using toolkit::Answer;

const QByteArray kStepA = "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$";
const QByteArray kStepB = "$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$";
const QByteArray kBaseFile = "#2,Sunrise,3,#\r\n" + kStepA + "\r\n" + kStepB;
const QString kAsked = QStringLiteral("ask: Information | Save Changed ?");

QStringList cellsOfLine(const QByteArray& line) {
    return QString::fromLatin1(line).split(QLatin1Char(','));
}

}  // namespace

class NothingLostTest : public WindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        writeFile(base(), kBaseFile);
        showWindow();
    }

    QString base() const { return dir.filePath(QStringLiteral("base.brev")); }
    void click(toolkit::Button* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Loads as the user does; unsaved work before is dropped.
    void load(const QString& file) {
        if (w().hasUnsavedChanges()) {
            prompts.choices.push_back(Answer::No);
        }
        prompts.dialogs.push_back(ScriptedPrompts::choose(file));
        click(w().LoadBtn);
        ASSERT_TRUE(prompts.dialogs.empty());
        prompts.log.clear();
    }
    void showRow(int row) {
        w().StringGrid1->selectRow(row);
        w().StringGrid1->runSelectionReaction();
    }
    // The line of the saved file that holds row.
    QStringList savedRow(int row) {
        const QList<QByteArray> lines = contents(base()).split('\n');
        return cellsOfLine(lines.value(row + 1).trimmed());
    }

    QTemporaryDir dir;
};

// ---- Drafts ----

// A value typed into a field and neither entered nor left counts as unsaved
// when the window system asks to close the window, as it does when a click
// ends the edit: the question is asked, and Yes stores and saves it.
TEST_F(NothingLostTest, ACloseRequestEndsTheEditOfTheFieldBeingTypedIn) {
    for (const Answer answer : {Answer::Cancel, Answer::Yes}) {
        SCOPED_TRACE(answer == Answer::Yes ? "Yes" : "Cancel");
        writeFile(base(), kBaseFile);
        load(base());
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        w().RedLabel->setFocus();
        w().RedLabel->selectAll();
        QTest::keyClicks(w().RedLabel, "12");
        ASSERT_EQ(w().RedLabel->text(), "12");
        prompts.choices.push_back(answer);
        const bool closed = w().windowHandle()->close();
        EXPECT_EQ(prompts.log, QStringList{kAsked});
        prompts.log.clear();
        if (answer == Answer::Cancel) {
            EXPECT_FALSE(closed);
            EXPECT_TRUE(w().isVisible());
            EXPECT_TRUE(w().hasUnsavedChanges());
            EXPECT_EQ(w().RedLabel->text(), "12");
            EXPECT_EQ(contents(base()), kBaseFile);
            // Back to a saved state for the next round.
            load(base());
            prompts.log.clear();
            showWindow();
        } else {
            EXPECT_TRUE(closed);
            EXPECT_EQ(savedRow(0).value(2), "12");
        }
    }
}

// Play sets a draft aside; Stop and the end of the run show the row and the
// fields as they were before Play, still unsaved. Without a draft playback
// ends as before, on its last row, with nothing unsaved.
TEST_F(NothingLostTest, PlaybackGivesADraftBack) {
    const struct {
        const char* name;
        bool draft;
        bool stop;  // Stop during the run, else its end
    } cases[] = {
        {"draft, the run ends", true, false},
        {"draft, Stop", true, true},
        {"no draft, the run ends", false, false},
        {"no draft, Stop", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(base());
        showRow(1);
        if (c.draft) {
            w().RedLabel->setValueText("77");
            w().WhitePercentLabel->setValueText("40");
            w().EdgeRD->click();
        }
        const recovery::Fields before = w().shownFields();
        const QStringList rowBefore = rowCells(1);
        QTest::mouseClick(w().PlayImg1, Qt::LeftButton);
        ASSERT_TRUE(w().PlayTimer.isEnabled());
        ASSERT_EQ(w().StringGrid1->selectedRow(), 0);
        if (c.stop) {
            clock.advance(50);
            QTest::mouseClick(w().StopImg, Qt::LeftButton);
        } else {
            clock.advance(200 + 100 + 10);
        }
        ASSERT_FALSE(w().PlayTimer.isEnabled());
        EXPECT_EQ(rowCells(1), rowBefore) << "playback stored into a row";
        if (c.draft) {
            const recovery::Fields after = w().shownFields();
            EXPECT_EQ(after.row, 1);
            EXPECT_EQ(after.texts, before.texts);
            EXPECT_EQ(after.effects, before.effects);
            EXPECT_TRUE(w().hasUnsavedChanges());
            EXPECT_EQ(w().RedLabel->text(), "77");
        } else {
            EXPECT_EQ(w().StringGrid1->selectedRow(), c.stop ? 0 : 1);
            EXPECT_FALSE(w().hasUnsavedChanges());
        }
    }
}

// A question asked while playing stops playback first: Yes stores the draft
// into the row it was made on, as without playback.
TEST_F(NothingLostTest, ExitWhilePlayingStoresTheDraftOnYes) {
    load(base());
    showRow(0);
    w().RedLabel->setValueText("77");
    QTest::mouseClick(w().PlayImg1, Qt::LeftButton);
    clock.advance(210);
    ASSERT_EQ(w().StringGrid1->selectedRow(), 1);
    bool playingWhileAsked = true;
    prompts.whileAsked = [&] { playingWhileAsked = w().PlayTimer.isEnabled(); };
    prompts.choices.push_back(Answer::Yes);
    click(w().ExitBtn);
    prompts.whileAsked = nullptr;
    EXPECT_EQ(prompts.log, QStringList{kAsked});
    EXPECT_FALSE(playingWhileAsked);
    EXPECT_EQ(savedRow(0).value(2), "77");
    EXPECT_EQ(savedRow(1), cellsOfLine(kStepB));
    EXPECT_FALSE(w().isVisible());
}

// ---- The recovery copy ----

class RecoveryCopyTest : public NothingLostTest {
protected:
    void SetUp() override {
        NothingLostTest::SetUp();
        ASSERT_TRUE(state.isValid());
        folder = state.path();
        w().keepRecoveryCopies(folder);
    }
    // Every look the timer would take, until the copy is written.
    void settle(TRGB& window) {
        for (int turns = 0; window.recoveryTick() && turns < 100000; ++turns) {
        }
        window.recoveryKeeper()->wait();
    }
    void settle() { settle(w()); }
    QString copyPath() { return w().recoveryKeeper()->copyPath(); }
    // The lock a killed editor leaves beside its copy. On Linux it is a file no
    // process holds; on Windows, a lock file naming the dead editor's process (here
    // a process number Windows never gives: they are multiples of four) and no
    // host, which counts as this one.
    void leaveDeadLock(const QString& name) {
#ifdef Q_OS_WIN
        writeFile(folder + QLatin1Char('/') + name + QStringLiteral(".lock"),
                  "999999\nbrevanto\n\n");
#else
        writeFile(folder + QLatin1Char('/') + name + QStringLiteral(".lock"), "");
#endif
    }
    QStringList copies() const {
        return QDir(folder).entryList({QStringLiteral("*.recovery")}, QDir::Files);
    }
    std::optional<recovery::Snapshot> copy() {
        return recovery::parse(contents(copyPath()), nullptr);
    }
    // A later start of the editor on the same state folder: it answers the
    // questions as given and offers what was left.
    std::unique_ptr<TRGB> startAgain(ScriptedPrompts& prompts,
                                     std::initializer_list<bool> answers = {}) {
        auto next = std::make_unique<TRGB>(prompts, clock);
        next->keepRecoveryCopies(folder);
        prompts.answers.insert(prompts.answers.end(), answers.begin(), answers.end());
        next->offerLeftWork();
        return next;
    }
    // The copy as a dead editor leaves it: no running editor holds it.
    QString leaveAsDead(const QString& name = QStringLiteral("effect-gone")) {
        const QString left = folder + QLatin1Char('/') + name + QStringLiteral(".recovery");
        QFile::remove(left);
        EXPECT_TRUE(QFile::copy(copyPath(), left));
        return left;
    }

    QTemporaryDir state;
    QString folder;
};

// The copy appears once the effect is unsaved, follows each change, and goes
// when the effect is saved, replaced by New or Load, or the window ends.
TEST_F(RecoveryCopyTest, TheCopyFollowsUnsavedWorkAndGoesWhenItIsSettled) {
    load(base());
    settle();
    EXPECT_FALSE(QFile::exists(copyPath()));
    const struct {
        const char* name;
        std::function<void()> settleIt;
    } cases[] = {
        {"Save", [this] { click(w().SaveBtn); }},
        {"New",
         [this] {
             prompts.choices.push_back(Answer::No);
             click(w().NewBtn);
         }},
        {"Load", [this] { load(base()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(base(), kBaseFile);
        load(base());
        w().NameOfEffectEdit->setText("Sunset");
        settle();
        ASSERT_TRUE(QFile::exists(copyPath()))
            << copyPath().toStdString() << " " << w().recoveryKeeper()->lastError().toStdString();
        std::optional<recovery::Snapshot> kept = copy();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->name, "Sunset");
        EXPECT_EQ(kept->rows.size(), 2u);
        EXPECT_EQ(kept->fileName, QDir::toNativeSeparators(base()));
#ifndef _WIN32
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(copyPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
        // A draft in the fields is part of the copy.
        showRow(1);
        w().RedLabel->setValueText("33");
        settle();
        kept = copy();
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->fields.row, 1);
        EXPECT_EQ(kept->fields.texts.value(1), "33");
        EXPECT_TRUE(kept->fields.pending);
        c.settleIt();
        w().recoveryKeeper()->wait();
        EXPECT_FALSE(QFile::exists(copyPath()));
    }
    w().NameOfEffectEdit->setText("Gone");
    settle();
    ASSERT_TRUE(QFile::exists(copyPath()));
    const QString path = copyPath();
    window.reset();
    EXPECT_FALSE(QFile::exists(path)) << "a normal end left its copy";
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
}

// A copy whose editor no longer runs is offered at the next start. Yes shows
// it, unsaved, with its file name, fields and draft; its Save writes the bytes
// the lost editor's Save would have. No deletes it. A running editor's copy
// is not offered.
TEST_F(RecoveryCopyTest, ALeftCopyIsOfferedAndSavesAsTheLostEditorWould) {
    load(base());
    w().NameOfEffectEdit->setText("Sunset");
    w().RepeatSpin->setValue(7);
    click(w().AddBtn);
    showRow(1);
    w().BlueLabel->setValueText("99");
    // Seconds are shown: the copy's time lies within these, to the second.
    const QDateTime changedFrom = QDateTime::currentDateTime().addMSecs(-1000);
    settle();
    const QDateTime keptBy = QDateTime::currentDateTime();
    const QString left = leaveAsDead();
    const QString expected = dir.filePath("expected.brev");
    w().SaveToCSVFile(w().StringGrid1, expected);
    const QRegularExpression question(
        QStringLiteral("^confirm: Information \\| Recover the unsaved effect Sunset from "
                       "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)\\?$"));

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        if (!yes) {
            ASSERT_TRUE(QFile::copy(left, left + ".again"));
        } else {
            QFile::rename(left + ".again", left);
        }
        ScriptedPrompts nextPrompts;
        const std::unique_ptr<TRGB> started = startAgain(nextPrompts, {yes});
        TRGB& next = *started;
        ASSERT_EQ(nextPrompts.log.size(), 1) << nextPrompts.log.join('\n').toStdString();
        // The time is when the copy was taken, in the user's local time.
        const QRegularExpressionMatch asked = question.match(nextPrompts.log[0]);
        ASSERT_TRUE(asked.hasMatch()) << nextPrompts.log[0].toStdString();
        const QDateTime shown =
            QDateTime::fromString(asked.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_GE(shown, changedFrom) << asked.captured(1).toStdString();
        EXPECT_LE(shown, keptBy) << asked.captured(1).toStdString();
        if (!yes) {
            EXPECT_FALSE(QFile::exists(left));
            EXPECT_EQ(next.StringGrid1->rowCount(), 0);
            continue;
        }
        EXPECT_TRUE(next.hasUnsavedChanges());
        EXPECT_EQ(next.NameOfEffectEdit->text(), "Sunset");
        EXPECT_EQ(next.FileNameEdit->text(), QDir::toNativeSeparators(base()));
        EXPECT_EQ(next.shownFields().texts, w().shownFields().texts);
        EXPECT_EQ(next.StringGrid1->selectedRow(), 1);
        EXPECT_EQ(next.BlueLabel->text(), "99");
        // The recovered effect is kept by the new editor, which takes over the copy.
        settle(next);
        EXPECT_FALSE(QFile::exists(left));
        EXPECT_TRUE(QFile::exists(next.recoveryKeeper()->copyPath()));
        QTest::mouseClick(next.SaveBtn, Qt::LeftButton);
        EXPECT_EQ(contents(base()), contents(expected));
        EXPECT_FALSE(next.hasUnsavedChanges());
    }

    // The first editor still runs: its copy is offered to no one.
    w().NameOfEffectEdit->setText("Other");
    settle();
    ASSERT_TRUE(QFile::exists(copyPath()));
    ScriptedPrompts otherPrompts;
    const std::unique_ptr<TRGB> other = startAgain(otherPrompts);
    EXPECT_TRUE(otherPrompts.log.isEmpty()) << otherPrompts.log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(copyPath()));
}

// A copy that cannot be written is said once in the status line and the Logs,
// not at every change; it is said again after a copy was written, should a
// later one fail.
TEST_F(RecoveryCopyTest, ACopyThatCannotBeWrittenIsSaidOnce) {
    load(base());
    settle();
    const QString said = QStringLiteral("The recovery copy cannot be written: ");
    const auto saidCount = [&] { return logLines().filter(said).size(); };
    // A folder where the copy goes: no file is ever renamed or saved over it.
    ASSERT_TRUE(QDir().mkdir(copyPath()));
    for (const char* name : {"Sunset", "Dawn"}) {
        SCOPED_TRACE(name);
        w().NameOfEffectEdit->setText(QString::fromLatin1(name));
        settle();
        w().recoveryTick();
        EXPECT_TRUE(w().StatusLabel->text().startsWith(said))
            << w().StatusLabel->text().toStdString();
        EXPECT_EQ(saidCount(), 1);
    }
    ASSERT_TRUE(QDir().rmdir(copyPath()));
    w().NameOfEffectEdit->setText(QStringLiteral("Noon"));
    settle();
    w().recoveryTick();
    ASSERT_TRUE(QFile::exists(copyPath()));
    EXPECT_EQ(saidCount(), 1);
    ASSERT_TRUE(QFile::remove(copyPath()));
    ASSERT_TRUE(QDir().mkdir(copyPath()));
    w().NameOfEffectEdit->setText(QStringLiteral("Dusk"));
    settle();
    w().recoveryTick();
    EXPECT_EQ(saidCount(), 2);
    ASSERT_TRUE(QDir().rmdir(copyPath()));
}

// An editor killed while it wrote a newer copy leaves that one half made
// beside its last whole copy, and its lock: once the whole copy is settled
// (Yes or No), nothing of the dead editor is left in the state folder.
TEST_F(RecoveryCopyTest, NothingOfAKilledEditorStaysOnceItsCopyIsSettled) {
    load(base());
    w().NameOfEffectEdit->setText("Sunset");
    settle();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        const QString left = leaveAsDead();
        leaveDeadLock(QStringLiteral("effect-gone"));
        writeFile(folder + "/.effect-gone.recovery.part", contents(left).left(40));
        {
            ScriptedPrompts nextPrompts;
            const std::unique_ptr<TRGB> started = startAgain(nextPrompts, {yes});
            TRGB& next = *started;
            ASSERT_EQ(nextPrompts.log.size(), 1) << nextPrompts.log.join('\n').toStdString();
            settle(next);
            const QString own = QFileInfo(next.recoveryKeeper()->copyPath()).completeBaseName();
            QStringList dead = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            dead = dead.filter("effect-gone");
            EXPECT_EQ(dead.join(' ').toStdString(), "") << "beside " << own.toStdString();
        }
    }
}

// A damaged, cut or foreign copy is set aside with a message, never loaded.
TEST_F(RecoveryCopyTest, ADamagedCopyIsSetAsideNeverLoadedHalf) {
    load(base());
    w().NameOfEffectEdit->setText("Sunset");
    settle();
    const QByteArray whole = contents(copyPath());
    QByteArray flipped = whole;
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'x' ? 'y' : 'x';
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", whole.left(whole.size() - 20)},
        {"a byte changed", flipped},
        {"another program's", "#1,Sunset,1,#\r\n" + kStepA},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString left = folder + QStringLiteral("/effect-broken.recovery");
        writeFile(left, c.bytes);
        ScriptedPrompts nextPrompts;
        const std::unique_ptr<TRGB> started = startAgain(nextPrompts);
        TRGB& next = *started;
        ASSERT_EQ(nextPrompts.log.size(), 1) << nextPrompts.log.join('\n').toStdString();
        EXPECT_TRUE(
            nextPrompts.log[0].startsWith("message: A recovery copy of an unsaved effect "
                                          "could not be used"))
            << nextPrompts.log[0].toStdString();
        EXPECT_FALSE(QFile::exists(left));
        EXPECT_EQ(contents(folder + "/effect-broken.recovery.set-aside"), c.bytes);
        EXPECT_EQ(next.StringGrid1->rowCount(), 0);
        EXPECT_FALSE(next.hasUnsavedChanges());
    }
}

// What the copy holds comes back exactly: texts with the copy's own
// separators, line ends and characters beyond ASCII.
TEST(RecoveryFormatTest, EveryTextComesBackExactly) {
    recovery::Snapshot s;
    s.name = QStringLiteral("Sun, rise %41\nnext");
    s.slot = "3";
    s.repeat = "12";
    s.fileName = QStringLiteral("/tmp/ä ö/ef,fect%.brev");
    s.fields = {{"200", "1", "2", "3", "6500", "100", "0"}, "SESES", 4, true};
    s.takenAt = QDateTime::currentDateTime();
    const char* cells[] = {"", ",", "%", "%2C", "\r\n", "ü", "=end", "end=", "a,b,c", "\t"};
    for (const char* cell : cells) {
        model::StepRecord row;
        for (int c = 0; c < model::kStepColumns; ++c) {
            row.cells[c] = c % 2 ? cell : "x";
        }
        s.rows.push_back(row);
    }
    s.rows.emplace_back();
    QString reason;
    const std::optional<recovery::Snapshot> back = recovery::parse(recovery::serialise(s), &reason);
    ASSERT_TRUE(back) << reason.toStdString();
    EXPECT_EQ(back->name, s.name);
    EXPECT_EQ(back->slot, s.slot);
    EXPECT_EQ(back->repeat, s.repeat);
    EXPECT_EQ(back->fileName, s.fileName);
    EXPECT_EQ(back->fields.texts, s.fields.texts);
    EXPECT_EQ(back->fields.effects, s.fields.effects);
    EXPECT_EQ(back->fields.row, s.fields.row);
    EXPECT_EQ(back->fields.pending, s.fields.pending);
    EXPECT_EQ(back->takenAt.toMSecsSinceEpoch(), s.takenAt.toMSecsSinceEpoch());
    EXPECT_EQ(back->rows, s.rows);
}

// Copies asked for faster than they are written: the last one asked for is
// the one kept, whole, and the rows of those it replaced or that were dropped
// are freed apart from the window.
TEST(RecoveryKeeperTest, TheLatestOfQuickCopiesIsKept) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const auto snapshotOf = [](int rows, const char* name) {
        recovery::Snapshot s;
        s.name = QString::fromLatin1(name);
        s.slot = "1";
        s.repeat = "1";
        s.fields = {{"200", "1", "2", "3", "6500", "100", "0"}, "SSSSS", 0, false};
        s.takenAt = QDateTime::currentDateTime();
        s.rows.resize(std::size_t(rows));
        for (std::size_t i = 0; i < s.rows.size(); ++i) {
            s.rows[i].cells[0] = std::to_string(i);
        }
        return s;
    };
    QString copyPath;
    {
        recovery::Keeper keeper(state.path());
        copyPath = keeper.copyPath();
        for (int round = 0; round < 3; ++round) {
            keeper.keep(snapshotOf(30000, "first"));
            keeper.dispose(snapshotOf(30000, "dropped").rows);
            keeper.keep(snapshotOf(30000 + round, "second"));
            keeper.wait();
            const std::optional<recovery::Snapshot> kept =
                recovery::parse(contents(copyPath), nullptr);
            ASSERT_TRUE(kept) << round;
            EXPECT_EQ(kept->name, "second");
            EXPECT_EQ(kept->rows.size(), std::size_t(30000 + round));
            EXPECT_EQ(kept->rows.back().cells[0].str(), std::to_string(30000 + round - 1));
        }
        keeper.dispose(snapshotOf(30000, "at the end").rows);
    }
    EXPECT_FALSE(QFile::exists(copyPath));
}

#ifndef _WIN32

// The state folder is the user's own: made closed to others, and one that
// belongs to someone else or is a link is refused.
TEST(StateFolderTest, IsMadeForTheUserAlone) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray before = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + "/state"));
    QString reason;
    const QString folder = toolkit::privateStateFolder(&reason);
    EXPECT_EQ(folder, home.path() + "/state/brevanto/recovery") << reason.toStdString();
    for (const QString& path : {home.path() + "/state/brevanto", folder}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << path.toStdString();
    }
    // Opened to others since: closed again.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    EXPECT_EQ(toolkit::privateStateFolder(), folder);
    struct stat st;
    ::stat(QFile::encodeName(folder).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A link in its place is not followed.
    QDir(folder).removeRecursively();
    ASSERT_EQ(::symlink("/tmp", QFile::encodeName(folder).constData()), 0);
    EXPECT_TRUE(toolkit::privateStateFolder(&reason).isEmpty());
    EXPECT_TRUE(reason.contains("not a folder")) << reason.toStdString();
    qputenv("XDG_STATE_HOME", before);
}

// ---- A save in place cut short ----

// Leaves file cut by a kill in the middle of its write in place: the writer,
// as another user where the tests run as root, runs past a file size limit
// and is ended by the system's signal for it. The kept copy is then handed to
// the user running the tests, as if that user's own editor had been killed.
// Gives false when it cannot.
bool cutAWriteInPlace(const QString& file, const QByteArray& fresh, const QString& stateHome) {
    const passwd* nobody = ::getpwnam("nobody");
    const bool root = ::geteuid() == 0;
    if (root && !nobody) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (root && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0)) {
            ::_exit(100);
        }
        ::setenv("XDG_STATE_HOME", QFile::encodeName(stateHome).constData(), 1);
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            toolkit::writeFileBytes(file, fresh);
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) {
        return false;
    }
    if (root) {
        for (const QString& path : {stateHome + "/brevanto", stateHome + "/brevanto/recovery"}) {
            ::chown(QFile::encodeName(path).constData(), 0, 0);
        }
        for (const QString& name :
             QDir(stateHome + "/brevanto/recovery").entryList(QDir::Files | QDir::Hidden)) {
            ::chown(QFile::encodeName(stateHome + "/brevanto/recovery/" + name).constData(), 0, 0);
        }
    }
    return true;
}

class InterruptedSaveTest : public NothingLostTest {
protected:
    void SetUp() override {
        NothingLostTest::SetUp();
        ASSERT_TRUE(stateHome.isValid());
        ::chmod(QFile::encodeName(stateHome.path()).constData(), 0777);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        before = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome.path()));
    }
    void TearDown() override {
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        qputenv("XDG_STATE_HOME", before);
    }
    // base.brev cut in its write in place; false where that cannot be made.
    bool cutBase() {
        // The state folder a cut before left is root's once handed over; the
        // writer makes its own.
        QDir(stateHome.path() + "/brevanto").removeRecursively();
        writeFile(base(), kBaseFile);
        ::chmod(QFile::encodeName(base()).constData(), 0666);
        ::chmod(QFile::encodeName(dir.path()).constData(), 0555);
        QByteArray fresh = "#2,Sunrise,3,#";
        for (int i = 0; i < 2000; ++i) {
            fresh += "\r\n" + kStepB;
        }
        const bool cut = cutAWriteInPlace(base(), fresh, stateHome.path());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        return cut && contents(base()) != kBaseFile && contents(base()).size() == 16384;
    }
    QString askedFor() const {
        return QStringLiteral("confirm: Information | The last save of \"%1\" was interrupted")
            .arg(QDir::toNativeSeparators(base()));
    }

    QTemporaryDir stateHome;
    QByteArray before;
};

// Load of a file whose last save was cut short says so and offers the old
// content back: Yes restores it and loads it, No loads the file as it is and
// forgets the copy.
TEST_F(InterruptedSaveTest, LoadOffersTheOldContentBack) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        if (!cutBase()) {
            GTEST_SKIP() << "cannot cut a write in place here (needs a user the folder binds)";
        }
        const QByteArray cut = contents(base());
        ASSERT_TRUE(toolkit::interruptedSaveOf(base()));
        prompts.answers.push_back(yes);
        prompts.choices.push_back(Answer::No);
        prompts.dialogs.push_back(ScriptedPrompts::choose(base()));
        click(w().LoadBtn);
        ASSERT_GE(prompts.log.size(), 2) << prompts.log.join('\n').toStdString();
        EXPECT_TRUE(prompts.log.last().startsWith(askedFor())) << prompts.log.last().toStdString();
        EXPECT_TRUE(prompts.log.last().endsWith("Put the old content back?"));
        prompts.log.clear();
        EXPECT_EQ(contents(base()), yes ? kBaseFile : cut);
        EXPECT_FALSE(toolkit::interruptedSaveOf(base()));
        // As it is: a row for each line after the header, the cut last one among them.
        EXPECT_EQ(w().StringGrid1->rowCount(), yes ? 2 : cut.count('\n'));
    }
}

// A save of the file that ends whole, after one that was cut short, leaves
// nothing to put back: the file is whole and newer than the kept content, and
// a Yes to an offer then would undo that save. A write of another file
// leaves it.
TEST_F(InterruptedSaveTest, AWholeSaveOfTheFileSettlesItsInterruptedSave) {
    const QString other = dir.filePath(QStringLiteral("other.brev"));
    const struct {
        const char* name;
        std::function<void()> save;
    } cases[] = {
        {"the writer", [this] { toolkit::writeFileBytes(base(), kBaseFile); }},
        {"the editor's Save",
         [this, other] {
             load(other);
             w().SaveToCSVFile(w().StringGrid1, base());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!cutBase()) {
            GTEST_SKIP() << "cannot cut a write in place here (needs a user the folder binds)";
        }
        writeFile(other, kBaseFile);
        toolkit::writeFileBytes(other, kBaseFile);
        ASSERT_TRUE(toolkit::interruptedSaveOf(base())) << "a write of another file settled it";
        c.save();
        EXPECT_EQ(contents(base()), kBaseFile);
        EXPECT_FALSE(toolkit::interruptedSaveOf(base()));
        EXPECT_TRUE(toolkit::interruptedSaves().empty());
        // Loaded with nothing offered.
        prompts.log.clear();
        prompts.dialogs.push_back(ScriptedPrompts::choose(base()));
        click(w().LoadBtn);
        EXPECT_EQ(prompts.log.filter("interrupted").join('\n').toStdString(), "");
        EXPECT_EQ(w().StringGrid1->rowCount(), 2);
        EXPECT_FALSE(w().hasUnsavedChanges());
    }
}

// The editor's start offers each save cut short.
TEST_F(InterruptedSaveTest, TheStartOffersTheOldContentBack) {
    if (!cutBase()) {
        GTEST_SKIP() << "cannot cut a write in place here (needs a user the folder binds)";
    }
    prompts.answers.push_back(true);
    w().offerLeftWork();
    ASSERT_EQ(prompts.log.size(), 1);
    EXPECT_TRUE(prompts.log[0].startsWith(askedFor())) << prompts.log[0].toStdString();
    EXPECT_EQ(contents(base()), kBaseFile);
    EXPECT_TRUE(toolkit::interruptedSaves().empty());
}

#endif

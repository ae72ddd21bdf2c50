// Unsaved changes: what makes the effect unsaved, and the one question that
// Exit, closing the window, New and Load put before they end or replace it.

#include <csignal>
#include <functional>
#if defined(__unix__)
#include <sys/resource.h>
#endif

#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWindow>

#include "window_fixture.h"

namespace {

using toolkit::Answer;

const QByteArray kStepA = "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$";
const QByteArray kStepB = "$,100,0,EDGE,64,SMOOTH,255,EDGE,0,EDGE,0,EDGE,27,0,446$";
const QByteArray kHeader = "#2,Sunrise,3,#";
const QByteArray kBaseFile = kHeader + "\r\n" + kStepA + "\r\n" + kStepB;
// Another effect, for Load to replace the one shown.
const QByteArray kOtherFile = "#1,Other,0,#\r\n$,50,1,EDGE,2,EDGE,3,EDGE,0,EDGE,0,EDGE,30,4,60$";

const QString kAsked = QStringLiteral("ask: Information | Save Changed ?");
const QString kRefused = QStringLiteral("message: Invalid Effect Name or File Name");

}  // namespace

class UnsavedChangesTest : public WindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        writeFile(base(), kBaseFile);
        writeFile(other(), kOtherFile);
        showWindow();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString base() const { return path("base.brev"); }
    QString other() const { return path("other.brev"); }

    void click(toolkit::Button* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Loads a file as the user does, with nothing unsaved before.
    void load(const QString& file) {
        prompts.dialogs.push_back(ScriptedPrompts::choose(file));
        click(w().LoadBtn);
        ASSERT_TRUE(prompts.dialogs.empty());
        prompts.log.clear();
    }

    // The log with the paths of the file dialogs left out.
    QStringList promptKinds() const {
        QStringList kinds;
        for (const QString& line : prompts.log) {
            kinds << (line.startsWith("open: ") || line.startsWith("save: ") ? line.left(4) : line);
        }
        return kinds;
    }

    QTemporaryDir dir;
};

// Every change of the rows or of the effect's own header fields, and value
// fields edited but not stored, leave the effect unsaved; New, Load and every
// write leave it saved. The file name field only says where the effect goes.
TEST_F(UnsavedChangesTest, WhatLeavesTheEffectUnsaved) {
    const struct {
        const char* name;
        std::function<void()> act;
        bool unsaved;
    } cases[] = {
        {"loaded", [] {}, false},
        {"ADD", [this] { click(w().AddBtn); }, true},
        {"INSERT", [this] { click(w().InsertBtn); }, true},
        {"DELETE", [this] { click(w().DelBtn); }, true},
        {"UP from the second row",
         [this] {
             w().StringGrid1->selectRow(1);
             click(w().MoveUpBtn);
         },
         true},
        {"DOWN", [this] { click(w().MoveDownBtn); }, true},
        {"a value field edited", [this] { w().GreenLabel->setValueText("1"); }, true},
        {"the edit stored by Update",
         [this] {
             w().GreenLabel->setValueText("1");
             click(w().SvBtn);
         },
         true},
        // Storing what the row holds already changes nothing.
        {"Update without an edit", [this] { click(w().SvBtn); }, false},
        {"another row selected", [this] { w().StringGrid1->selectRow(1); }, false},
        {"the name typed", [this] { w().NameOfEffectEdit->setText("Sunset"); }, true},
        {"the slot changed", [this] { w().SlotSpin->setValue(4); }, true},
        {"the repeat count changed", [this] { w().RepeatSpin->setValue(9); }, true},
        {"the name typed and typed back",
         [this] {
             w().NameOfEffectEdit->setText("Sunset");
             w().NameOfEffectEdit->setText("Sunrise");
         },
         true},
        {"the file name typed", [this] { w().FileNameEdit->setText(path("elsewhere.brev")); },
         false},
        {"played to its end",
         [this] {
             QTest::mouseClick(w().PlayImg1, Qt::LeftButton);
             clock.advance(1000);
         },
         false},
        {"changed, then saved",
         [this] {
             click(w().AddBtn);
             w().NameOfEffectEdit->setText("Sunset");
             click(w().SaveBtn);
         },
         false},
        {"changed, then saved as",
         [this] {
             click(w().DelBtn);
             prompts.dialogs.push_back(ScriptedPrompts::choose(path("as.brev")));
             click(w().SaveAsbtn);
         },
         false},
        {"saved, then changed",
         [this] {
             click(w().SaveBtn);
             click(w().AddBtn);
         },
         true},
        {"changed, then loaded",
         [this] {
             click(w().AddBtn);
             prompts.choices.push_back(Answer::No);
             load(other());
         },
         false},
        {"changed, then New",
         [this] {
             w().RedLabel->setValueText("3");
             prompts.choices.push_back(Answer::No);
             click(w().NewBtn);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = std::make_unique<TRGB>(prompts, clock);
        showWindow();
        EXPECT_FALSE(w().hasUnsavedChanges()) << "at start";
        load(base());
        c.act();
        EXPECT_EQ(w().hasUnsavedChanges(), c.unsaved);
        EXPECT_TRUE(prompts.choices.empty());
        EXPECT_TRUE(prompts.dialogs.empty());
        EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('|').toStdString();
        errors.messages.clear();
    }
    // The flags that INSERT, UP and DOWN read stay as the table commands set
    // them: ADD leaves both "0" although the effect is unsaved.
    window = std::make_unique<TRGB>(prompts, clock);
    click(w().AddBtn);
    EXPECT_EQ(w().GridEditMode, "0");
    EXPECT_EQ(w().FileEditMode, "0");
    EXPECT_TRUE(w().hasUnsavedChanges());
}

// The commands that end or replace the effect, over the states it can be in
// and the answers to "Save Changed ?": what was asked, whether the command went
// on, and what the file on disk holds afterwards.
TEST_F(UnsavedChangesTest, CommandsAskBeforeEndingOrReplacingAnUnsavedEffect) {
    enum class Command { Exit, CloseEvent, New, Load };
    const struct {
        const char* name;
        Command command;
    } commands[] = {
        {"Exit", Command::Exit},
        {"close event", Command::CloseEvent},
        {"New", Command::New},
        {"Load", Command::Load},
    };

    struct State {
        const char* name;
        std::function<void()> build;
        bool unsaved;
        bool named;               // a Yes can save only a named effect
        QByteArray fileAfterYes;  // what base.brev holds after a Yes that saves
    };
    const State states[] = {
        {"saved (just started)", [] {}, false, false, {}},
        {"ADD only, never named", [this] { click(w().AddBtn); }, true, false, {}},
        {"ADD only",
         [this] {
             load(base());
             click(w().AddBtn);
         },
         true, true, kBaseFile + "\r\n" + kStepA},
        {"a field edited",
         [this] {
             load(base());
             w().RedLabel->setValueText("7");
         },
         true, true,
         kHeader + "\r\n$,200,7,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,500$\r\n" +
             kStepB},
        {"rows moved",
         [this] {
             load(base());
             w().StringGrid1->selectRow(1);
             click(w().MoveUpBtn);
         },
         true, true, kHeader + "\r\n" + kStepB + "\r\n" + kStepA},
        {"the name typed",
         [this] {
             load(base());
             w().NameOfEffectEdit->setText("Sunset");
         },
         true, true, "#2,Sunset,3,#\r\n" + kStepA + "\r\n" + kStepB},
        {"after Save",
         [this] {
             load(base());
             click(w().AddBtn);
             click(w().SaveBtn);
         },
         false,
         true,
         {}},
        {"after Load", [this] { load(base()); }, false, true, {}},
    };

    enum class Outcome { Saves, Refused, DialogCancelled, No, Cancel };
    const struct {
        const char* name;
        Outcome outcome;
    } answers[] = {
        {"Yes that saves", Outcome::Saves},
        {"Yes that Save refuses", Outcome::Refused},
        {"Yes whose save dialog is cancelled", Outcome::DialogCancelled},
        {"No", Outcome::No},
        {"Cancel or Escape", Outcome::Cancel},
    };

    for (const auto& command : commands) {
        for (const State& state : states) {
            for (const auto& answer : answers) {
                SCOPED_TRACE(testing::Message()
                             << command.name << ", " << state.name << ", " << answer.name);
                ASSERT_TRUE(QDir(dir.path()).removeRecursively());
                ASSERT_TRUE(QDir().mkpath(dir.path()));
                writeFile(base(), kBaseFile);
                writeFile(other(), kOtherFile);
                window = std::make_unique<TRGB>(prompts, clock);
                showWindow();
                state.build();
                const QByteArray fileBefore = contents(base());
                prompts.log.clear();

                // Where the effect would be saved: the file name field is no
                // part of the effect, so setting it changes nothing unsaved.
                const QString fresh = path("fresh.brev");
                switch (answer.outcome) {
                    case Outcome::Saves:
                        w().FileNameEdit->setText(base());
                        break;
                    case Outcome::Refused:
                        w().FileNameEdit->setText("ab");
                        break;
                    case Outcome::DialogCancelled:
                        w().FileNameEdit->setText(fresh);
                        break;
                    case Outcome::No:
                    case Outcome::Cancel:
                        w().FileNameEdit->setText(base());
                        break;
                }
                const QString fileNameBefore = w().FileNameEdit->text();
                const int rowsBefore = w().StringGrid1->rowCount();
                ASSERT_EQ(w().hasUnsavedChanges(), state.unsaved);

                const bool asked = state.unsaved;
                const bool yes = answer.outcome == Outcome::Saves ||
                                 answer.outcome == Outcome::Refused ||
                                 answer.outcome == Outcome::DialogCancelled;
                const bool refused = yes && (answer.outcome == Outcome::Refused || !state.named);
                const bool saves = asked && answer.outcome == Outcome::Saves && state.named;
                const bool goesOn = !asked || saves || answer.outcome == Outcome::No;
                if (asked) {
                    prompts.choices.push_back(answer.outcome == Outcome::No       ? Answer::No
                                              : answer.outcome == Outcome::Cancel ? Answer::Cancel
                                                                                  : Answer::Yes);
                }
                if (asked && answer.outcome == Outcome::DialogCancelled && !refused) {
                    prompts.dialogs.push_back(ScriptedPrompts::cancel());
                }
                if (goesOn && command.command == Command::Load) {
                    prompts.dialogs.push_back(ScriptedPrompts::choose(other()));
                }

                bool closedByEvent = false;
                switch (command.command) {
                    case Command::Exit:
                        click(w().ExitBtn);
                        break;
                    case Command::CloseEvent:
                        // As the title bar's button and the platform's close
                        // shortcut do it: through the window system.
                        closedByEvent = w().windowHandle()->close();
                        break;
                    case Command::New:
                        click(w().NewBtn);
                        break;
                    case Command::Load:
                        click(w().LoadBtn);
                        break;
                }

                // What was asked, in order.
                QStringList expectedLog;
                if (asked) {
                    expectedLog << kAsked;
                    if (refused) {
                        expectedLog << kRefused;
                    } else if (answer.outcome == Outcome::DialogCancelled) {
                        expectedLog << "save";
                    }
                }
                if (goesOn && command.command == Command::Load) {
                    expectedLog << "open";
                }
                EXPECT_EQ(promptKinds(), expectedLog);
                EXPECT_TRUE(prompts.choices.empty());
                EXPECT_TRUE(prompts.dialogs.empty());
                EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('|').toStdString();
                errors.messages.clear();

                // Whether the command went on.
                switch (command.command) {
                    case Command::Exit:
                    case Command::CloseEvent:
                        EXPECT_EQ(w().isVisible(), !goesOn);
                        if (command.command == Command::CloseEvent) {
                            EXPECT_EQ(closedByEvent, goesOn);
                        }
                        break;
                    case Command::New:
                        EXPECT_EQ(w().StatusLabel->text() == "New Record Created", goesOn);
                        EXPECT_EQ(w().StringGrid1->rowCount(), goesOn ? 0 : rowsBefore);
                        break;
                    case Command::Load:
                        EXPECT_EQ(w().FileNameEdit->text() == QDir::toNativeSeparators(other()),
                                  goesOn);
                        EXPECT_EQ(w().NameOfEffectEdit->text() == "Other", goesOn);
                        break;
                }
                if (goesOn && command.command != Command::Exit &&
                    command.command != Command::CloseEvent) {
                    EXPECT_FALSE(w().hasUnsavedChanges());
                }
                if (!goesOn) {
                    // Nothing was dropped: the effect is still there, unsaved.
                    EXPECT_TRUE(w().hasUnsavedChanges());
                    EXPECT_EQ(w().FileNameEdit->text(), fileNameBefore);
                }

                // The file on disk; nothing else was written.
                EXPECT_EQ(contents(base()), saves ? state.fileAfterYes : fileBefore);
                EXPECT_EQ(contents(other()), kOtherFile);
                EXPECT_FALSE(QFile::exists(fresh));
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                          (QStringList{"base.brev", "other.brev"}));
            }
        }
    }
}

// The question stops playback first (so that Yes stores what the fields held
// before Play); the other timers go on while it is open, so the status line
// clears on time; and a second close request made meanwhile asks nothing more.
TEST_F(UnsavedChangesTest, TheQuestionStopsPlaybackAndTimersRunWhileItIsOpen) {
    load(base());
    w().NameOfEffectEdit->setText("Sunset");
    QTest::mouseClick(w().PlayImg1, Qt::LeftButton);
    ASSERT_EQ(w().StringGrid1->selectedRow(), 0);
    QTest::mouseClick(w().Image1, Qt::LeftButton);  // a status message, cleared 5000 ms later
    QStringList seen;
    QString statusAfterwards = "not run";
    bool secondCloseClosed = true;
    prompts.whileAsked = [&] {
        clock.advance(200);  // step A lasts 200 ms
        seen << QStringLiteral("row %1").arg(w().StringGrid1->selectedRow());
        clock.advance(100);  // step B 100 ms: playback is done
        seen << (w().PlayTimer.isEnabled() ? "playing" : "stopped") << w().StatusLabel->text();
        clock.advance(5000);
        statusAfterwards = w().StatusLabel->text();
        secondCloseClosed = w().windowHandle()->close();
    };
    prompts.choices.push_back(Answer::Cancel);
    click(w().ExitBtn);
    prompts.whileAsked = nullptr;
    // Without a draft, playback ends where it was, as Stop leaves it.
    EXPECT_EQ(seen, (QStringList{"row 0", "stopped", "ver 20190620a"}));
    EXPECT_EQ(statusAfterwards, "");
    EXPECT_FALSE(secondCloseClosed);
    EXPECT_EQ(prompts.log, QStringList{kAsked});
    EXPECT_TRUE(w().isVisible());
    EXPECT_TRUE(w().hasUnsavedChanges());
}

// A Yes whose save fails leaves the window open with the error shown, also
// when the window system asked to close it.
TEST_F(UnsavedChangesTest, ACloseWhoseSaveFailsKeepsTheWindowAndTheEffect) {
#if !defined(__unix__)
    GTEST_SKIP() << "a full disk is stood in for by a file size limit (setrlimit), POSIX only";
#else
    load(base());
    click(w().AddBtn);
    prompts.choices.push_back(Answer::Yes);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool closed = w().windowHandle()->close();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(w().isVisible());
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_TRUE(errors.messages[0].startsWith("Cannot create file"))
        << errors.messages[0].toStdString();
    EXPECT_EQ(contents(base()), kBaseFile);
    EXPECT_EQ(w().StringGrid1->rowCount(), 3);
    EXPECT_TRUE(w().hasUnsavedChanges());
#endif
}

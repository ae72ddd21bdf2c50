// Starting the editor with an effect file to open, as a file manager or the
// shell does, against a Load of the same file in an editor started without one.

#include <sstream>

#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include "editor_start.h"
#include "window_fixture.h"

namespace {

// A header line holding the name Sunset, then two steps, one with SMOOTH and one with EDGE
// throughout. The lines are parted by CR LF and the last one has no line end, so a loader must
// take the final step without one.
const QByteArray kSunsetFile =
    "#3,Sunset,2,#\r\n"
    "$,1200,255,SMOOTH,214,SMOOTH,120,SMOOTH,0,SMOOTH,0,SMOOTH,65,20,748$\r\n"
    "$,300,20,EDGE,5,EDGE,60,EDGE,0,EDGE,0,EDGE,27,100,446$";
// The first line is already a step, so nothing here gives a name. Both steps mix EDGE and SMOOTH,
// unlike those of kSunsetFile.
const QByteArray kNoHeaderFile =
    "$,250,1,EDGE,2,SMOOTH,3,EDGE,0,SMOOTH,0,EDGE,40,60,0$\r\n"
    "$,400,9,SMOOTH,8,EDGE,7,SMOOTH,0,EDGE,0,SMOOTH,30,70,0$";

// Everything a user can see or a later command reads, in one list.
QStringList editorState(TRGB& w) {
    // The entries are gathered in a fixed order and nearly all carry a label, so two windows can
    // be compared with one EXPECT_EQ and a mismatch names the part that differs. A new piece of
    // visible state must be added here, or the tests below won't notice a difference in it.
    QStringList state;
    state << "file: " + w.FileNameEdit->text() << "name: " + w.NameOfEffectEdit->text()
          << "slot: " + QString::number(w.SlotSpin->value())
          << "repeat: " + QString::number(w.RepeatSpin->value())
          << "flags: " + w.GridEditMode + w.FileEditMode
          << "selected: " + QString::number(w.StringGrid1->selectedRow()) + "," +
                 QString::number(w.StringGrid1->selectedColumn()) + " " +
                 QString::number(w.SelectedRN)
          << "status: " + w.StatusLabel->text() << "open dialog: " + w.OpenDialog1.fileName
          << "LL: " + QString::number(w.LL.size());
    // One entry per row, so windows with different row counts give lists of different length and
    // can't compare equal.
    for (int row = 0; row < w.StringGrid1->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < model::kStepColumns; ++c) {
            cells << w.StringGrid1->cell(c, row);
        }
        state << "row: " + cells.join(',');
    }
    for (toolkit::ValueField* field : {w.DurationEdit, w.RedLabel, w.GreenLabel, w.BlueLabel,
                                       w.WhiteLabel, w.RGBPercentLabel, w.WhitePercentLabel}) {
        state << "field: " + field->text();
    }
    for (toolkit::RadioPair* pair : {w.RedPair, w.GreenPair, w.BluePair, w.WhitePair, w.AllPair}) {
        state << QStringLiteral("smooth: %1").arg(pair->isFirstSelected());
    }
    for (const std::string_view line : w.TxtMemo->lines()) {
        // A string_view need not end in a null character, so the length is passed along with the
        // pointer.
        state << "log: " + QString::fromUtf8(line.data(), qsizetype(line.size()));
    }
    state << "swatches: " + w.PreviewColorRECT->fill().name() + " " +
                 w.PreviewWhiteRECT->fill().name();
    return state;
}

}  // namespace

// Sets up windows side by side on the fixture's one set of prompts, clock and error list: one
// started through startWith(), others shown directly as the reference. Because the error list is
// shared, a test that looks at one window's errors has to clear or copy the list between windows.
class EditorStartTest : public WindowTest {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test writes files into a
    // directory that was not created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The window is not shown yet: startEditor() does that for a started one, and a reference
    // window needs its own showCentred().
    std::unique_ptr<TRGB> newWindow() { return std::make_unique<TRGB>(prompts, clock); }

    // The entry as the program runs it, with these arguments after its name.
    void startWith(TRGB& editor, std::vector<QByteArray> arguments) {
#ifdef _WIN32
        // There the file comes from the process's own command line, the test's.
        startEditor(editor, arguments.empty()
                                ? std::nullopt
                                : std::optional<QString>(QFile::decodeName(arguments[0])));
        return;
#endif
        // argv[0] is the program's name. It must go in before the pointers are taken below, since
        // inserting can move the vector's elements.
        arguments.insert(arguments.begin(), QByteArray("brevanto"));
        std::vector<char*> argv;
        // By reference, because argv has to point into the arrays held by the vector, which
        // outlive the call; a copy would be gone after each pass.
        for (QByteArray& argument : arguments) {
            argv.push_back(argument.data());
        }
        // C and C++ promise a null pointer at argv[argc]. It is not counted: one file argument
        // gives a count of 2 and three pointers.
        argv.push_back(nullptr);
        std::ostringstream out;
        std::ostringstream err;
        int status = -1;
        const auto started = editorArguments(int(arguments.size()), argv.data(), out, err, status);
        // A fatal assertion in a helper returns only from the helper, so the calling test goes on
        // with a window that was never started.
        ASSERT_TRUE(started.has_value()) << err.str();
        // Only the file is handed on; the light choice in the same result is not applied to these
        // windows.
        startEditor(editor, started->file);
    }

    QTemporaryDir dir;
};

// Runs each path twice, once as a start argument and once through the Load button, and expects the
// same error messages. For a file that opens, the two windows must also end in the same state.
TEST_F(EditorStartTest, AFileArgumentOpensAsLoadOpensTheChosenFile) {
    writeFile(dir.filePath("sunset.brev"), kSunsetFile);
    writeFile(dir.filePath("plain.brev"), kNoHeaderFile);
    const struct {
        const char* name;
        QString path;
        bool opens;  // otherwise an error leaves the editor as started without a file
    } cases[] = {
        {"an effect", dir.filePath("sunset.brev"), true},
        {"steps without a header", dir.filePath("plain.brev"), true},
        {"a missing file", dir.filePath("missing.brev"), false},
        {"a folder, which cannot be read", dir.path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both windows report into the same list, so it is emptied before each one and the first
        // result kept as a copy.
        errors.messages.clear();
        std::unique_ptr<TRGB> started = newWindow();
        // The path is encoded to the bytes a command line would carry, so decoding it again is
        // part of what is tested.
        startWith(*started, {QFile::encodeName(c.path)});
        const QStringList startErrors = errors.messages;
        EXPECT_EQ(startErrors.size(), c.opens ? 0 : 1) << startErrors.join('\n').toStdString();

        errors.messages.clear();
        std::unique_ptr<TRGB> loaded = newWindow();
        loaded->showCentred();
        // The answer must be queued before the click, because the click runs the Load handler,
        // dialog included, before it returns.
        prompts.dialogs.push_back(ScriptedPrompts::choose(c.path));
        QTest::mouseClick(loaded->LoadBtn, Qt::LeftButton);
        EXPECT_EQ(startErrors, errors.messages);
        if (c.opens) {
            EXPECT_EQ(editorState(*started), editorState(*loaded));
            // The full path, in the platform's own separators.
            EXPECT_EQ(started->FileNameEdit->text(), QDir::toNativeSeparators(c.path));
            // Two windows that both loaded nothing would also compare equal, so at least one row
            // is required.
            EXPECT_GT(started->StringGrid1->rowCount(), 0);
        } else {
            // After a failure the reference is a window that was never given a file: no row, name
            // or status text of the failed attempt may be left in the started one.
            std::unique_ptr<TRGB> plain = newWindow();
            plain->showCentred();
            EXPECT_EQ(editorState(*started), editorState(*plain));
        }
        EXPECT_TRUE(started->isVisible());
    }
}

TEST_F(EditorStartTest, ARelativePathIsOpenedAndShownInFull) {
    writeFile(dir.filePath("sunset.brev"), kSunsetFile);
    // The current directory belongs to the whole process, so it is put back right after the start,
    // before any check, and later tests don't inherit it.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    std::unique_ptr<TRGB> started = newWindow();
    startWith(*started, {"sunset.brev"});
    QDir::setCurrent(before);
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
    EXPECT_EQ(started->FileNameEdit->text(),
              QDir::toNativeSeparators(QFileInfo(dir.filePath("sunset.brev")).absoluteFilePath()));
    EXPECT_EQ(started->NameOfEffectEdit->text(), "Sunset");
}

// With an empty list, argv holds the program's name alone and startEditor() gets no file.
TEST_F(EditorStartTest, WithoutAnArgumentTheEditorStartsEmpty) {
    std::unique_ptr<TRGB> started = newWindow();
    startWith(*started, {});
    std::unique_ptr<TRGB> plain = newWindow();
    plain->showCentred();
    EXPECT_EQ(editorState(*started), editorState(*plain));
    EXPECT_TRUE(errors.messages.isEmpty());
}

// No window is needed: this overload takes the arguments without the program's name, and the
// settings path as a parameter. A light takes four channels from its address, so 510 would reach
// 513, past 512, and lights at 1 and 3 would both use channels 3 and 4.
TEST(EditorArguments, UsageErrorsEndTheProgramWithStatus2AsBrevPlayTellsThem) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;  // on standard error, "" for none
        const char* out;  // on standard output, "" for none
    } cases[] = {
        {{"a.brev", "b.brev"}, 2, "brevanto: takes at most one FILE\nTry 'brevanto --help'.\n", ""},
        {{"--artnet", "1.2.3"}, 2, "\"1.2.3\" is not a dotted quad", ""},
        {{"--universe", "3"}, 2, "needs where to send: --artnet HOST or --sacn [HOST]", ""},
        {{"--artnet", "10.0.0.5", "--address", "510"}, 2, "go past channel 512", ""},
        {{"--artnet", "10.0.0.5", "--address", "1,3"}, 2, "share channels", ""},
        {{"--no-light", "--artnet", "10.0.0.5"}, 2, "exclude each other", ""},
        {{"--fast"}, 2, "brevanto: unknown option '--fast'", ""},
        {{"--artnet"}, 2, "option '--artnet' needs a value", ""},
        {{"--help"}, 0, "", "Usage: brevanto [LIGHT OPTION]... [--no-light] [FILE]"},
    };
    for (const auto& c : cases) {
        // The count tells a bare --artnet from one with a value. front() needs at least one
        // argument, which each case here has.
        SCOPED_TRACE(c.args.front() + " " + std::to_string(c.args.size()));
        std::ostringstream out;
        std::ostringstream err;
        // No case expects -1, so a call that leaves the status unset fails the check.
        int status = -1;
        const auto started = editorArguments(c.args, "/nonexistent/light.conf", out, err, status);
        // Help gives no result either, though its status is 0: an empty result means the program
        // ends, and the status says how.
        EXPECT_FALSE(started.has_value());
        EXPECT_EQ(status, c.status);
        if (*c.err) {
            EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
            EXPECT_NE(err.str().find("Try 'brevanto --help'."), std::string::npos);
        } else {
            EXPECT_EQ(err.str(), "");
        }
        if (*c.out) {
            // Searching backwards from position 0 can match only at the very start, so this means
            // "begins with" and leaves the rest of the help text free to change.
            EXPECT_EQ(out.str().rfind(c.out, 0), 0U) << out.str();
        } else {
            EXPECT_EQ(out.str(), "");
        }
    }
}

// Checks which source wins: options on the command line if they concern the light, otherwise the
// settings file, whose path is then given as the origin. A file name alone doesn't displace the
// settings, and after "--" even a name that begins with dashes is taken as a file.
TEST(EditorArguments, TheFileAndTheLightComeFromTheOptionsOrTheSettingsFile) {
    QTemporaryDir dir;
    const std::string conf = dir.filePath("light.conf").toStdString();
    writeFile(dir.filePath("light.conf"), "[light]\nartnet = 10.0.0.7\naddress = 5\n");
    const struct {
        std::vector<std::string> args;
        std::optional<std::string> host;  // where the light goes, none when off
        std::string origin;
        std::optional<QString> file;
    } cases[] = {
        {{}, "10.0.0.7", conf, std::nullopt},
        {{"f.brev"}, "10.0.0.7", conf, QString("f.brev")},
        {{"--artnet", "10.0.0.9", "f.brev"}, "10.0.0.9", "the command line", QString("f.brev")},
        {{"--no-light", "f.brev"}, std::nullopt, "the command line", QString("f.brev")},
        {{"--", "--odd.brev"}, "10.0.0.7", conf, QString("--odd.brev")},
    };
    for (const auto& c : cases) {
        // The first case has no arguments, and front() on an empty vector is undefined.
        SCOPED_TRACE(c.args.empty() ? std::string("none") : c.args.front());
        std::ostringstream out;
        std::ostringstream err;
        int status = -1;
        const auto started = editorArguments(c.args, conf, out, err, status);
        ASSERT_TRUE(started.has_value()) << err.str();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(err.str() + out.str(), "");
        EXPECT_EQ(started->file, c.file);
        EXPECT_EQ(started->light.origin, c.origin);
        EXPECT_TRUE(started->light.errors.empty());
        // Fatal, because the host is read through the optional just below; a mismatch must stop
        // the test first.
        ASSERT_EQ(started->light.settings.has_value(), c.host.has_value());
        if (c.host) {
            EXPECT_EQ(started->light.settings->host, *c.host);
        }
    }
    // The file's settings replaced whole by the options: its address is not taken.
    std::ostringstream out;
    std::ostringstream err;
    int status = -1;
    const auto started = editorArguments({"--artnet", "10.0.0.9"}, conf, out, err, status);
    ASSERT_TRUE(started.has_value());
    // Without --address the light sits at address 1, not at the 5 written in the file.
    EXPECT_EQ(started->light.settings->addresses, std::vector<int>{1});
}

TEST(EditorArguments, ABadSettingsFileLeavesTheLightOffAndTheEditorStarts) {
    QTemporaryDir dir;
    const QString path = dir.filePath("light.conf");
    writeFile(path, "[light]\nartnet = 10.0.0.7\nadress = 5\n");
    std::ostringstream out;
    std::ostringstream err;
    int status = -1;
    const auto started = editorArguments({"f.brev"}, path.toStdString(), out, err, status);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->file, std::optional<QString>("f.brev"));
    EXPECT_FALSE(started->light.settings.has_value());
    ASSERT_EQ(started->light.errors.size(), 1U);
    // The message must begin with the path and line number, here ":3:", counting the [light] line
    // as 1.
    EXPECT_EQ(started->light.errors[0].rfind(path.toStdString() + ":3: unknown key \"adress\"", 0),
              0U)
        << started->light.errors[0];
    EXPECT_EQ(err.str(), "");  // told in the window, not as a usage error
}

TEST_F(EditorStartTest, TheArgumentIsDecodedAsAFileName) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the file is read from the wide command line, not from argv";
#else
    // The two escapes are one non-ASCII letter in UTF-8, and the name also has a space; the
    // argument must come through as this one name.
    const QString name = QString::fromUtf8("Sonnenaufgang \xc3\xbc.brev");
    // Not const and kept in a variable, since argv needs a writable pointer that stays valid
    // during the call.
    QByteArray bytes = QFile::encodeName(name);
    char program[] = "brevanto";
    char noLight[] = "--no-light";
    char* argv[] = {program, noLight, bytes.data(), nullptr};
    std::ostringstream out;
    std::ostringstream err;
    int status = -1;
    const auto started = editorArguments(3, argv, out, err, status);
    ASSERT_TRUE(started.has_value()) << err.str();
    EXPECT_EQ(started->file, std::optional<QString>(name));
    // An option alone must not be taken for a file. The count is again one less than the number of
    // pointers, leaving out the closing null.
    char* none[] = {program, noLight, nullptr};
    const auto without = editorArguments(2, none, out, err, status);
    ASSERT_TRUE(without.has_value());
    EXPECT_EQ(without->file, std::nullopt);
#endif
}

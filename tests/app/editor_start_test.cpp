// Starting the editor with an effect file to open, as a file manager or the
// shell does, against a Load of the same file in an editor started without one.

#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include "editor_start.h"
#include "window_fixture.h"

namespace {

const QByteArray kSunsetFile =
    "#3,Sunset,2,#\r\n"
    "$,1200,255,SMOOTH,214,SMOOTH,120,SMOOTH,0,SMOOTH,0,SMOOTH,65,20,748$\r\n"
    "$,300,20,EDGE,5,EDGE,60,EDGE,0,EDGE,0,EDGE,27,100,446$";
const QByteArray kNoHeaderFile =
    "$,250,1,EDGE,2,SMOOTH,3,EDGE,0,SMOOTH,0,EDGE,40,60,0$\r\n"
    "$,400,9,SMOOTH,8,EDGE,7,SMOOTH,0,EDGE,0,SMOOTH,30,70,0$";

// Everything a user can see or a later command reads, in one list.
QStringList editorState(TRGB& w) {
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
        state << "log: " + QString::fromUtf8(line.data(), qsizetype(line.size()));
    }
    state << "swatches: " + w.PreviewColorRECT->fill().name() + " " +
                 w.PreviewWhiteRECT->fill().name();
    return state;
}

}  // namespace

class EditorStartTest : public WindowTest {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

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
        arguments.insert(arguments.begin(), QByteArray("brevanto"));
        std::vector<char*> argv;
        for (QByteArray& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        startEditor(editor, effectFileArgument(int(arguments.size()), argv.data()));
    }

    QTemporaryDir dir;
};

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
        errors.messages.clear();
        std::unique_ptr<TRGB> started = newWindow();
        startWith(*started, {QFile::encodeName(c.path)});
        const QStringList startErrors = errors.messages;
        EXPECT_EQ(startErrors.size(), c.opens ? 0 : 1) << startErrors.join('\n').toStdString();

        errors.messages.clear();
        std::unique_ptr<TRGB> loaded = newWindow();
        loaded->showCentred();
        prompts.dialogs.push_back(ScriptedPrompts::choose(c.path));
        QTest::mouseClick(loaded->LoadBtn, Qt::LeftButton);
        EXPECT_EQ(startErrors, errors.messages);
        if (c.opens) {
            EXPECT_EQ(editorState(*started), editorState(*loaded));
            // The full path, in the platform's own separators.
            EXPECT_EQ(started->FileNameEdit->text(), QDir::toNativeSeparators(c.path));
            EXPECT_GT(started->StringGrid1->rowCount(), 0);
        } else {
            std::unique_ptr<TRGB> plain = newWindow();
            plain->showCentred();
            EXPECT_EQ(editorState(*started), editorState(*plain));
        }
        EXPECT_TRUE(started->isVisible());
    }
}

TEST_F(EditorStartTest, ARelativePathIsOpenedAndShownInFull) {
    writeFile(dir.filePath("sunset.brev"), kSunsetFile);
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

TEST_F(EditorStartTest, WithoutAnArgumentTheEditorStartsEmptyAndOnlyTheFirstArgumentCounts) {
    std::unique_ptr<TRGB> started = newWindow();
    startWith(*started, {});
    std::unique_ptr<TRGB> plain = newWindow();
    plain->showCentred();
    EXPECT_EQ(editorState(*started), editorState(*plain));
    EXPECT_TRUE(errors.messages.isEmpty());

#ifdef _WIN32
    GTEST_SKIP() << "on Windows the file is read from the wide command line, not from argv";
#else
    writeFile(dir.filePath("sunset.brev"), kSunsetFile);
    std::unique_ptr<TRGB> two = newWindow();
    startWith(*two, {QFile::encodeName(dir.filePath("sunset.brev")), "--help", "missing.brev"});
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join('\n').toStdString();
    EXPECT_EQ(two->NameOfEffectEdit->text(), "Sunset");
#endif
}

TEST_F(EditorStartTest, TheArgumentIsDecodedAsAFileName) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the file is read from the wide command line, not from argv";
#else
    const QString name = QString::fromUtf8("Sonnenaufgang \xc3\xbc.brev");
    QByteArray bytes = QFile::encodeName(name);
    char program[] = "brevanto";
    char* argv[] = {program, bytes.data(), nullptr};
    EXPECT_EQ(effectFileArgument(2, argv), std::optional<QString>(name));
    char* none[] = {program, nullptr};
    EXPECT_EQ(effectFileArgument(1, none), std::nullopt);
#endif
}

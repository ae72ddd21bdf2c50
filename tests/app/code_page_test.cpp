// Effect names with letters beyond ASCII, saved and loaded by the window: in
// UTF-8 on Linux, in the ANSI code page on Windows, as Windows programs write text.

#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include "window_fixture.h"

namespace {

struct CodePageCase {
    unsigned codePage;
    const char* name;       // UTF-8
    QByteArray ansiHeader;  // the header line in that code page
    const char* loaded;     // the name as the reader keeps it
};

const std::vector<CodePageCase> kCases = {
    {1252, "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65", "#1,Cr\xE8me br\xFBl\xE9\x65,2,#", "Crmebrle"},
    {1251, "Svet \xD0\xA1\xD0\xB2\xD0\xB5\xD1\x82 \xD1\x91\xD0\xBB\xD0\xBA\xD0\xB8",
     "#1,Svet \xD1\xE2\xE5\xF2 \xB8\xEB\xEA\xE8,2,#", "Svet"},
};

const WindowTest::Row kStep = {"200",    "255",  "SMOOTH", "128", "EDGE", "0",
                               "SMOOTH", "6500", "SMOOTH", "100", ""};
const QByteArray kStepLine = "$,200,255,SMOOTH,128,EDGE,0,SMOOTH,0,SMOOTH,0,SMOOTH,65,100,748$";

class CodePageTest : public WindowTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        showWindow();
    }

    void click(toolkit::Button* button) { QTest::mouseClick(button, Qt::LeftButton); }

    QTemporaryDir dir;
};

TEST_F(CodePageTest, NamesAreSavedAndLoadedInTheSystemsCodePage) {
    int checked = 0;
    for (const CodePageCase& c : kCases) {
        SCOPED_TRACE(c.codePage);
#ifdef _WIN32
        // Windows writes text in its ANSI code page, which holds the letters
        // of this name only when it is this case's.
        if (GetACP() != c.codePage) {
            continue;
        }
        const QByteArray header = c.ansiHeader;
#else
        const QByteArray header = QByteArray("#1,") + c.name + ",2,#";
#endif
        ++checked;
        const QString name = QString::fromUtf8(c.name);
        const QString file = dir.filePath(QStringLiteral("cp%1.brev").arg(c.codePage));

        click(w().NewBtn);
        w().SlotSpin->setValue(1);
        w().NameOfEffectEdit->setText(name);
        w().RepeatSpin->setValue(2);
        w().FileNameEdit->setText(QStringLiteral("effect"));
        setRows({kStep});
        prompts.dialogs.push_back(ScriptedPrompts::choose(file));
        click(w().SaveAsbtn);
        EXPECT_EQ(contents(file), header + "\r\n" + kStepLine);

        click(w().NewBtn);
        ASSERT_TRUE(w().NameOfEffectEdit->text().isEmpty());
        prompts.dialogs.push_back(ScriptedPrompts::choose(file));
        click(w().LoadBtn);
        // The reader keeps only the name's ASCII letters and digits, whatever
        // the code page.
        EXPECT_EQ(w().NameOfEffectEdit->text(), c.loaded);
    }
    if (checked == 0) {
        GTEST_SKIP() << "the ANSI code page is none of the cases'";
    }
}

}  // namespace

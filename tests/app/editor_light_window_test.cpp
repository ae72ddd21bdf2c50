// The window and its light: the Logs line that says where the light goes, settings
// errors and faults in the status line and the Logs, and the value fields, Play and
// Stop on a UDP socket of the test's own on 127.0.0.1.

#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include "light/light_settings.h"
#include "window_fixture.h"

namespace {

class LightWindowTest : public WindowTest {
protected:
    // The fixture's four channels from address 10 in the next datagram that satisfies
    // pred, waiting at most 10 s with the event loop running.
    template <typename Pred>
    bool waitForFrame(QUdpSocket& socket, Pred pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents();
            while (socket.hasPendingDatagrams()) {
                const QByteArray data = socket.receiveDatagram().data();
                if (data.size() < 18 + 13) {
                    continue;
                }
                last = {static_cast<unsigned char>(data[18 + 9]),
                        static_cast<unsigned char>(data[18 + 10]),
                        static_cast<unsigned char>(data[18 + 11]),
                        static_cast<unsigned char>(data[18 + 12])};
                ++frames;
                if (pred(last)) {
                    return true;
                }
            }
            socket.waitForReadyRead(20);
        }
        return false;
    }

    light::EditorLightChoice lightTo(quint16 port, const std::string& host = "127.0.0.1") {
        light::EditorLightChoice choice;
        light::LightSettings settings;
        settings.host = host;
        settings.port = port;
        settings.addresses = {10};
        settings.fps = 40;
        choice.settings = settings;
        choice.origin = "the command line";
        return choice;
    }

    std::array<int, 4> last{};
    int frames = 0;
};

}  // namespace

TEST_F(LightWindowTest, TheLogsFirstLineSaysWhereTheLightGoesAndSettingsErrorsAreShown) {
    light::EditorLightChoice off;
    off.errors = {"/home/u/.config/brevanto/light.conf:3: unknown key 'colour'"};
    w().setLightChoice(off);
    EXPECT_EQ(w().TxtMemo->heading().toStdString(), light::describeLight(off));
    EXPECT_EQ(logLines(), QStringList{QString::fromStdString(off.errors[0])});
    EXPECT_EQ(w().StatusLabel->text().toStdString(), off.errors[0]);
    EXPECT_TRUE(errors.messages.empty());
}

// A Save shows the file's lines in the Logs, and a Load the file's: the line
// about the light stays above them, and never goes into the file.
TEST_F(LightWindowTest, TheLineAboutTheLightStaysThroughSaveAndLoadAndIsNotSaved) {
    light::EditorLightChoice off;
    off.origin = "the command line";
    w().setLightChoice(off);
    const std::string heading = light::describeLight(off);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("lit.brev"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    w().NameOfEffectEdit->setText(QStringLiteral("Lit"));
    w().FileNameEdit->setText(file);
    setRows({{"100", "200", "EDGE", "0", "EDGE", "0", "EDGE", "6500", "EDGE", "0", ""}});
    w().GridEditMode = QStringLiteral("1");
    w().FileEditMode = QStringLiteral("1");
    QTest::mouseClick(w().SaveBtn, Qt::LeftButton);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray text = saved.readAll();
    ASSERT_NE(text, "old");
    EXPECT_FALSE(text.contains("Light:")) << text.toStdString();
    EXPECT_EQ(w().TxtMemo->heading().toStdString(), heading);
    EXPECT_EQ(w().TxtMemo->toPlainText(), QString::fromUtf8(text).remove(QLatin1Char('\r')));
    w().loadEffectFile(file);
    EXPECT_EQ(w().TxtMemo->heading().toStdString(), heading);
    EXPECT_FALSE(w().TxtMemo->toPlainText().contains(QStringLiteral("Light:")));
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(LightWindowTest, TheFieldsPlayAndStopReachTheLight) {
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress::LocalHost, 0));
    setRows({{"100", "200", "EDGE", "0", "EDGE", "0", "EDGE", "6500", "EDGE", "0", ""},
             {"0", "0", "EDGE", "0", "EDGE", "90", "EDGE", "6500", "EDGE", "0", ""}});
    const auto choice = lightTo(socket.localPort());
    w().setLightChoice(choice);
    EXPECT_EQ(w().TxtMemo->heading().toStdString(), light::describeLight(choice));
    // A fresh editor's fields: all white.
    ASSERT_TRUE(waitForFrame(socket,
                             [](auto v) {
                                 return v == std::array<int, 4>{0, 0, 0, 255};
                             }))
        << last[0] << "," << last[1] << "," << last[2] << "," << last[3];
    // A selected row, then a stepper: each on the wire.
    w().StringGrid1->selectRow(0);
    ASSERT_TRUE(waitForFrame(socket, [](auto v) { return v == std::array<int, 4>{200, 0, 0, 0}; }));
    w().U2Click();
    ASSERT_TRUE(waitForFrame(socket, [](auto v) { return v == std::array<int, 4>{201, 0, 0, 0}; }));
    // Play runs the rows from the dark; its second row holds. Stop gives back the fields.
    w().PlayImg1Click();
    ASSERT_TRUE(waitForFrame(socket, [](auto v) { return v == std::array<int, 4>{200, 0, 0, 0}; }));
    ASSERT_TRUE(waitForFrame(socket, [](auto v) { return v == std::array<int, 4>{0, 0, 90, 0}; }));
    // (The window's timer here runs on the test's clock, which stands still: its fields
    // still show the stepped row.)
    w().StopImgClick();
    w().BlueLabel->setValueText(QStringLiteral("30"));
    ASSERT_TRUE(waitForFrame(socket, [](auto v) {
        return v == std::array<int, 4>{201, 0, 30, 0};
    }));
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(LightWindowTest, AHostNotFoundIsALineInTheStatusAndTheLogsNeverABox) {
    w().setLightChoice(lightTo(6454, "lamp.invalid"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const QString expected = QStringLiteral("lamp.invalid");
    while (std::chrono::steady_clock::now() < end &&
           !logLines().join("\n").contains("address of")) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(expected)) << lines[0].toStdString();
    EXPECT_TRUE(w().StatusLabel->text().contains(expected))
        << w().StatusLabel->text().toStdString();
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_TRUE(prompts.log.empty());
}

// Where the light goes: host texts and their lookup, the light options shared by brev
// play and the editor, the settings file, and the line that tells it.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "../brev/brev_test_support.h"
#include "light/light_settings.h"
#include "light/network_target.h"

namespace {

using light::LightSettings;

TEST(HostText, DottedQuadsNamesAndIpv6AreTakenShortNumericFormsRefused) {
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {"10.0.0.5", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"localhost", true},
        {"my-light.local", true},
        {"light.example.com.", true},
        {"fixture_1", true},
        {"::1", true},
        {"fe80::1", true},
        {"2001:db8::7", true},
        {"1.2.3.x", true},
        {"1.2.3", false},
        {"127.1", false},
        {"0x7f.0.0.1", false},
        {"0x7f000001", false},
        {"2130706433", false},
        {"010.0.0.1", false},
        {"1.2.3.4.5", false},
        {"256.1.1.1", false},
        {"1..2.3", false},
        {"1.2.3.4.", false},
        {"a b", false},
        {"-light", false},
        {"10.0.0.5:6454", false},
        {"", false},
        {"light..local", false},
        {"l\xC3\xBCght", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto problem = light::hostTextProblem(c.text);
        EXPECT_EQ(!problem.has_value(), c.taken) << problem.value_or("");
        // Refused texts share one explanation, so the wording is checked once per refused row and
        // not stored in the table.
        if (problem) {
            EXPECT_NE(problem->find("is not a dotted quad (four numbers from 0 to 255)"),
                      std::string::npos);
        }
    }
}

// Texts with a colon are taken when Qt's address type reads them as IPv6, which the
// settings are checked against without loading Qt Network.
TEST(HostText, Ipv6TextsAreTakenExactlyWhereTheAddressTypeReadsThem) {
    // The rows carry no expected result, because Qt's own answer is the expectation. A new edge
    // case needs just its text here: zone suffixes, embedded dotted quads, surrounding spaces and
    // wrong group counts are covered this way.
    const char* texts[] = {
        "::",
        "::1",
        "fe80::1%eth0",
        "fe80::1%",
        "2001:db8::7",
        "1:2:3:4:5:6:7:8",
        "1:2:3:4:5:6:7:8:9",
        "1:2:3:4:5:6:7::",
        "::ffff:1.2.3.4",
        "::ffff:1.2.3",
        "::ffff:256.1.1.1",
        "::ffff:01.2.3.4",
        "0001:0002::",
        "00001::",
        "1::2::3",
        ":1",
        "1:",
        "::g",
        " ::1 ",
        "::1 %lo",
        ":: 1",
        "[::1]",
        "::1]",
        "v1.x:y",
        "V7::1",
        "%::1",
        "::1%a%b",
        "1.2.3.4%a:b",
        "fe80::1%25eth0",
        "2001:DB8::A",
        "::1.2.3.4",
        "1::1.2.3.4",
        "1:2:3:4:5:6:1.2.3.4",
        "1:2:3:4:5:6:7:1.2.3.4",
        "12345::",
        ":::",
        "1:::2",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        QHostAddress address;
        // setAddress also reads dotted quads, so success alone would not prove IPv6; the protocol
        // has to be checked as well.
        const bool readAsIpv6 = address.setAddress(QString::fromUtf8(text)) &&
                                address.protocol() == QAbstractSocket::IPv6Protocol;
        // Comparing the two booleans demands agreement in both directions: a text Qt refuses must
        // have a problem, and a text Qt reads must have none.
        EXPECT_EQ(!light::hostTextProblem(text).has_value(), readAsIpv6);
    }
}

TEST(LookUpHost, GivesTheAddressOrWhyNot) {
    std::string error;
    EXPECT_EQ(light::lookUpHost("127.0.0.1", true, &error), QHostAddress("127.0.0.1"));
    EXPECT_EQ(light::lookUpHost("localhost", true, &error), QHostAddress("127.0.0.1"));
    EXPECT_EQ(light::lookUpHost("::1", false, &error), QHostAddress("::1"));

    // The name under .invalid is reserved and has no address, so it fails at the lookup and not at
    // the text check that stops "1.2.3". Its expected message ends at the colon, because the
    // reason after it can differ between systems.
    const struct {
        const char* text;
        bool ipv4Only;
        const char* error;
    } refused[] = {
        {"::1", true, "cannot find the IPv4 address of \"::1\""},
        {"1.2.3", true, "\"1.2.3\" is not a dotted quad"},
        {"nosuch.invalid", true, "cannot find the IPv4 address of \"nosuch.invalid\": "},
        {"nosuch.invalid", false, "cannot find the address of \"nosuch.invalid\": "},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        // The string is shared by all rows and the calls above. Clearing it keeps an earlier
        // message from passing for this row's.
        error.clear();
        EXPECT_FALSE(light::lookUpHost(c.text, c.ipv4Only, &error).has_value());
        // rfind with position 0 can match only at the start of the string, so this is a prefix
        // test. The same idiom is used in the later tests where just the beginning of a message is
        // fixed.
        EXPECT_EQ(error.rfind(c.error, 0), 0U) << error;
    }
}

TEST(SendFailureKind, AFullBufferPassesNoRouteAndNoPermissionLast) {
#ifdef _WIN32
    GTEST_SKIP() << "Winsock's numbers differ";
#else
    // The split is between errors that may be gone at the next frame, such as a full buffer or an
    // interrupted call, and errors that would meet the next packet too, such as a missing route or
    // an oversized message. EAGAIN and EWOULDBLOCK are the same number on many systems, which does
    // no harm in a table.
    const struct {
        int error;
        light::SendFailure kind;
    } cases[] = {
        {0, light::SendFailure::None},
        {EAGAIN, light::SendFailure::Passing},
        {EWOULDBLOCK, light::SendFailure::Passing},
        {ENOBUFS, light::SendFailure::Passing},
        {EINTR, light::SendFailure::Passing},
        {ENETUNREACH, light::SendFailure::Lasting},
        {EHOSTUNREACH, light::SendFailure::Lasting},
        {EACCES, light::SendFailure::Lasting},
        {EPERM, light::SendFailure::Lasting},
        {EADDRNOTAVAIL, light::SendFailure::Lasting},
        {EMSGSIZE, light::SendFailure::Lasting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(light::sendFailureKind(c.error), c.kind);
    }
#endif
}

// Plays the part of a command that has options of its own beside the light ones: --loops with a
// value and --watch without. fileRequired tells the parser whether the command needs a file
// operand, which decides how the word after a bare --sacn is read.
light::ParsedCommandLine parse(const std::vector<std::string>& args, bool fileRequired = true) {
    light::CommandLineShape shape;
    shape.valueOptions = {"--loops"};
    shape.flags = {"--watch"};
    shape.fileRequired = fileRequired;
    return light::parseCommandLine(args, shape);
}

TEST(LightOptions, AreReadInEitherFormAndCheckedAsAWhole) {
    // Options with "=" and with a separate value are mixed on purpose, and the command's own
    // options stand after the light ones, so that one call covers both forms and the sorting of
    // options by owner.
    const auto parsed = parse({"f.brev", "--sacn=10.0.0.9", "--universe", "7", "--address=17,21,25",
                               "--layout", "rgbw", "--fps", "29.97", "--port", "5569", "--blackout",
                               "--loops", "3", "--watch"});
    ASSERT_EQ(parsed.error, "");
    ASSERT_TRUE(parsed.light.has_value());
    const LightSettings& s = *parsed.light;
    EXPECT_EQ(s.protocol, light::Protocol::Sacn);
    EXPECT_EQ(s.host, "10.0.0.9");
    EXPECT_EQ(s.universe, 7);
    // Addresses are first channels. With the four channels of rgbw these fixtures take 17 to 20,
    // 21 to 24 and 25 to 28, so they touch without sharing a channel.
    EXPECT_EQ(s.addresses, (std::vector<int>{17, 21, 25}));
    EXPECT_DOUBLE_EQ(s.fps, 29.97);
    EXPECT_EQ(s.port, 5569);
    EXPECT_TRUE(s.blackout);
    EXPECT_EQ(parsed.operands, std::vector<std::string>{"f.brev"});
    EXPECT_EQ(parsed.value("--loops"), std::optional<std::string>("3"));
    EXPECT_TRUE(parsed.has("--watch"));
    // The light options that were given are listed by name without dashes. The operand, --loops
    // and --watch do not appear, as they belong to the command.
    EXPECT_EQ(parsed.lightGiven, (std::vector<std::string>{"sacn", "universe", "address", "layout",
                                                           "fps", "port", "blackout"}));
}

TEST(LightOptions, ProblemsAreTheUsageErrorsOfBrevPlay) {
    // A fixture at address A with N channels ends at A + N - 1. Address 510 with rgbw ends at 513
    // and is refused, as is 509 with the five channels of rgbww. For "8,5" the fixtures take 8 to
    // 11 and 5 to 8, so they share channel 8, and the message names the lower address first
    // whatever the order given.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--artnet", "1.2.3"},
         "--artnet: \"1.2.3\" is not a dotted quad (four numbers from 0 to 255), an IPv6 address "
         "or a host name"},
        {{"--sacn=1.2.3"}, "--sacn: \"1.2.3\" is not a dotted quad"},
        {{"--sacn="}, "needs a HOST after --sacn="},
        {{"--artnet", ""}, "needs a HOST after --artnet"},
        {{"--artnet", "::1"}, "--artnet needs an IPv4 address, not \"::1\""},
        {{"--artnet", "h", "--sacn"}, "--artnet and --sacn exclude each other"},
        {{"--blackout"}, "needs where to send: --artnet HOST or --sacn [HOST]"},
        {{"--artnet", "h", "--address", "0"}, "--address takes a channel from 1 to 512"},
        {{"--artnet", "h", "--address", "1,,5"}, "--address takes a channel from 1 to 512"},
        {{"--artnet", "h", "--address", "1,"}, "--address takes a channel from 1 to 512"},
        {{"--artnet", "h", "--address", "1,600"}, "--address takes a channel from 1 to 512"},
        {{"--artnet", "h", "--address", "1,510"},
         "the fixture's 4 channels from --address 510 go past channel 512"},
        {{"--artnet", "h", "--address", "500,509", "--layout", "rgbww"},
         "the fixture's 5 channels from --address 509 go past channel 512"},
        {{"--artnet", "h", "--address", "8,5"},
         "the fixtures at --address 5 and 8 share channels (each takes 4)"},
        {{"--artnet", "h", "--address", "5,5"}, "the fixtures at --address 5 and 5 share channels"},
        {{"--artnet", "h", "--universe", "32768"}, "0 to 32767"},
        {{"--sacn", "--universe", "0"}, "1 to 63999"},
        {{"--artnet", "h", "--fps", "0.5"}, "--fps takes a number from 1 to 1000"},
        {{"--artnet", "h", "--port", "0"}, "--port takes a UDP port from 1 to 65535"},
        {{"--artnet", "h", "--layout", "rgba"}, "rgbw, rgbww, rgb or rgbw-cct"},
        {{"--artnet"}, "option '--artnet' needs a value"},
        {{"--artnet", "h", "--blackout=yes"}, "unknown option '--blackout=yes'"},
        {{"--artnet", "h", "--no-light"}, "unknown option '--no-light'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const auto parsed = parse(c.args);
        // The expected text may stand anywhere in the message, so a row can quote just the part
        // that matters to it.
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        // An error leaves no light settings at all, not even the options that were read correctly.
        EXPECT_FALSE(parsed.light.has_value());
    }
    // Rows of fixtures that just fit.
    for (const std::vector<std::string>& fits :
         {std::vector<std::string>{"--artnet", "h", "--address", "509"},
          std::vector<std::string>{"--artnet", "h", "--address", "1,5,9,505,509"},
          std::vector<std::string>{"--artnet", "h", "--address", "1,4", "--layout", "rgb"}}) {
        // The bounds seen from the other side: 509 + 4 - 1 is exactly 512, 505 to 508 lies
        // directly before 509 to 512, and rgb at 1 takes 1 to 3, which leaves 4 free. fits[3] is
        // the address list, so a row added here needs at least four words.
        EXPECT_EQ(parse(fits).error, "") << fits[3];
    }
}

TEST(LightOptions, SacnTakesTheFileAfterItOnlyWhereAFileIsWanted) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("f.brev").toStdString();
    // Creates an empty file. Its existence is what matters, since the parser tells a file from a
    // host by looking for it.
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);

    // brev play: the one operand is the file, and the packets go to the group.
    auto parsed = parse({"--sacn", "some.host"}, true);
    // With a file required, the word after a bare --sacn goes to the operand even though it looks
    // like a host and no such file exists. A host for this kind of command has to be joined on, as
    // in --sacn=10.0.0.9.
    EXPECT_EQ(parsed.operands, std::vector<std::string>{"some.host"});
    EXPECT_EQ(parsed.light->host, "");
    // The editor: a host stays a host, an existing file is the file.
    parsed = parse({"--sacn", "some.host"}, false);
    // With the file optional, the same words give the opposite result, because "some.host" is not
    // an existing file.
    EXPECT_TRUE(parsed.operands.empty());
    EXPECT_EQ(parsed.light->host, "some.host");
    parsed = parse({"--sacn", file}, false);
    EXPECT_EQ(parsed.operands, std::vector<std::string>{file});
    EXPECT_EQ(parsed.light->host, "");
    parsed = parse({"--sacn", "10.0.0.9", file}, false);
    // Once --sacn has taken a host, the next word is an ordinary operand.
    EXPECT_EQ(parsed.operands, std::vector<std::string>{file});
    EXPECT_EQ(parsed.light->host, "10.0.0.9");
}

// ---- The settings file -----------------------------------------------------------------

TEST(SettingsFile, AGoodFileGivesItsSettingsAndTheirLines) {
    // The text packs in what editors may leave behind: a byte order mark, CRLF line ends, spaces
    // around keys and values, and comments starting with either "#" or ";". None of these may end
    // up in a value or hide the first line.
    const auto file = light::parseSettingsText(
        "\xEF\xBB\xBF# my light\r\n[light]\r\n  artnet = 10.0.0.5 \r\n; a "
        "comment\r\naddress=17, 22\r\n"
        "layout = rgbww\r\nfps = 30\r\nport = 6455\r\nuniverse = 3\r\nblackout = true\r\n",
        "light.conf");
    ASSERT_TRUE(file.errors.empty()) << file.errors.front();
    ASSERT_TRUE(file.settings.has_value());
    EXPECT_EQ(file.settings->host, "10.0.0.5");
    EXPECT_EQ(file.settings->addresses, (std::vector<int>{17, 22}));
    EXPECT_EQ(file.settings->layout, light::Layout::Rgbww);
    EXPECT_EQ(file.settings->universe, 3);
    EXPECT_EQ(file.settings->port, 6455);
    EXPECT_TRUE(file.settings->blackout);
    // Lines count from 1, and comment and group lines count too: the first comment is 1, [light]
    // is 2, artnet is 3, the second comment is 4 and address is 5. A CRLF pair ends one line, not
    // two.
    EXPECT_EQ(file.lines.protocol, 3);
    EXPECT_EQ(file.lines.address, 5);
    EXPECT_EQ(file.lines.blackout, 10);

    // An empty value is meaningful for sacn, where it selects the multicast group. The same empty
    // value is an error for artnet, as the next test shows.
    const auto group = light::parseSettingsText("[light]\nsacn =\nuniverse = 9\n", "light.conf");
    ASSERT_TRUE(group.settings.has_value());
    EXPECT_EQ(group.settings->protocol, light::Protocol::Sacn);
    EXPECT_EQ(group.settings->host, "");  // the universe's multicast group

    for (const char* nothing : {"", "\n\n", "# only a comment\n", "[light]\n"}) {
        // A file that sets nothing is neither an error nor a light, so a caller has to look at
        // both errors and settings. This differs from a file with some keys but no artnet or sacn,
        // which is refused.
        const auto empty = light::parseSettingsText(nothing, "light.conf");
        EXPECT_TRUE(empty.errors.empty());
        EXPECT_FALSE(empty.settings.has_value());
    }
}

TEST(SettingsFile, EachProblemNamesTheFileAndTheLine) {
    // Messages carry the line of the key at fault, and for a repeated or conflicting key that is
    // the later one. The last row has no line number, because a light that is not named has no
    // line to point to.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"[light]\nartnet = 10.0.0.5\nadress = 17\n",
         "light.conf:3: unknown key \"adress\" (known: artnet, sacn, universe, address, layout, "
         "fps, port, blackout)"},
        {"[light]\nartnet = 10.0.0.5\naddress = 513\n",
         "light.conf:3: address takes a channel from 1 to 512"},
        {"[light]\nartnet = 10.0.0.5\naddress = 510\n",
         "light.conf:3: the fixture's 4 channels from address 510 go past channel 512"},
        {"[light]\nartnet = 10.0.0.5\n\nuniverse = 40000\n",
         "light.conf:4: universe takes an Art-Net Port-Address from 0 to 32767"},
        {"[light]\nsacn = 10.0.0.5\nuniverse = 0\n",
         "light.conf:3: universe takes an sACN universe from 1 to 63999"},
        {"[light]\nartnet = 1.2.3\n", "light.conf:2: artnet: \"1.2.3\" is not a dotted quad"},
        {"[light]\nartnet =\n", "light.conf:2: artnet needs a HOST"},
        {"[light]\nartnet = 10.0.0.5\nfps = 2000\n",
         "light.conf:3: fps takes a number from 1 to 1000"},
        {"[light]\nartnet = 10.0.0.5\nport = 70000\n",
         "light.conf:3: port takes a UDP port from 1 to 65535"},
        {"[light]\nartnet = 10.0.0.5\nlayout = rgba\n",
         "light.conf:3: layout takes rgbw, rgbww, rgb or rgbw-cct"},
        {"[light]\nartnet = 10.0.0.5\nblackout = maybe\n",
         "light.conf:3: blackout takes true or false"},
        {"[light]\nartnet = 10.0.0.5\nsacn = 10.0.0.6\n",
         "light.conf:3: artnet and sacn exclude each other"},
        {"[light]\nartnet = 10.0.0.5\nartnet = 10.0.0.6\n",
         "light.conf:3: artnet is given twice (also on line 2)"},
        {"artnet = 10.0.0.5\n", "light.conf:1: artnet stands before the [light] group"},
        {"[lights]\nartnet = 10.0.0.5\n",
         "light.conf:1: unknown group [lights]: the settings are in [light]"},
        {"[light]\nartnet 10.0.0.5\n", "light.conf:2: is not a group ([light]) or KEY = VALUE"},
        {"[light]\naddress = 17\n", "light.conf: names no light: artnet = HOST or sacn = [HOST]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto file = light::parseSettingsText(c.text, "light.conf");
        EXPECT_FALSE(file.settings.has_value());
        ASSERT_FALSE(file.errors.empty());
        EXPECT_EQ(file.errors.front().rfind(c.error, 0), 0U) << file.errors.front();
    }
    // Every problem, in the order of the lines.
    const auto many = light::parseSettingsText(
        "[light]\nartnet = 1.2.3\nadress = 4\nuniverse = 99999\n", "light.conf");
    // One bad line does not stop the reading. The universe is still checked although the host two
    // lines earlier was refused, so a user sees the three mistakes in one go.
    ASSERT_EQ(many.errors.size(), 3U);
    EXPECT_EQ(many.errors[0].rfind("light.conf:2:", 0), 0U);
    EXPECT_EQ(many.errors[1].rfind("light.conf:3:", 0), 0U);
    EXPECT_EQ(many.errors[2].rfind("light.conf:4:", 0), 0U);
}

TEST(SettingsFile, WhatIsNotASmallRegularFileIsRefusedWithoutReadingIt) {
    QTemporaryDir dir;
    const auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
    // Missing: no light, no error.
    const auto missing = light::readSettingsFile(path("none.conf"));
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.errors.empty());
    EXPECT_FALSE(missing.settings.has_value());

    // A folder exists but is not a regular file, so it has to give an error and not the silent
    // result of a missing file.
    QDir(dir.path()).mkdir("folder.conf");
    QFile big(dir.filePath("big.conf"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("[light]\nartnet = 10.0.0.5\n");
    // The file is 26 bytes over the limit: the two lines before this write plus a full limit's
    // worth of "#". The filler reads as a comment, so the content would be valid and only the size
    // can cause the refusal.
    big.write(QByteArray(light::kMaxSettingsFileBytes, '#'));
    big.close();
    QFile fits(dir.filePath("fits.conf"));
    ASSERT_TRUE(fits.open(QIODevice::WriteOnly));
    const QByteArray head("[light]\nartnet = 10.0.0.5\n");
    fits.write(head);
    // The filler leaves room for the head and the final newline, which makes the file exactly as
    // large as the limit. It must still be accepted, so the limit itself is allowed.
    fits.write(QByteArray(light::kMaxSettingsFileBytes - head.size() - 1, '#'));
    fits.write("\n");
    // QFile buffers its writes. Closing flushes them, and without that the size on disk could be
    // too small when the file is read below.
    fits.close();

    // The strings are owned here, unlike in the tables of the other tests, because the paths are
    // built at run time and a const char* into such a temporary would dangle.
    struct Case {
        std::string path;
        std::string error;
    };
    std::vector<Case> cases = {
        {path("folder.conf"), path("folder.conf") + ": is not a regular file"},
        {path("big.conf"), path("big.conf") + ": is larger than 64 KiB"},
    };
#ifndef _WIN32
    // A named pipe with no writer: refused at once, never waited for.
    ASSERT_EQ(::mkfifo(path("fifo.conf").c_str(), 0600), 0);
    cases.push_back({path("fifo.conf"), path("fifo.conf") + ": is not a regular file"});
    // This device delivers bytes without end, so reading it until the end would not return. Like
    // the pipe, it must be refused by its type.
    cases.push_back({"/dev/zero", "/dev/zero: is not a regular file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto file = light::readSettingsFile(c.path);
        // exists stays true for a refused path, which keeps "there but unusable" apart from "not
        // there".
        EXPECT_TRUE(file.exists);
        ASSERT_EQ(file.errors.size(), 1U);
        EXPECT_EQ(file.errors[0], c.error);
        EXPECT_FALSE(file.settings.has_value());
    }
    const auto exactly = light::readSettingsFile(path("fits.conf"));
    EXPECT_TRUE(exactly.errors.empty());
    EXPECT_TRUE(exactly.settings.has_value());
}

TEST(SettingsFile, WhatIsSavedReadsBackAsTheSameSettings) {
    // The two samples use values at the edges: the highest universe of each protocol, a last rgbw
    // fixture ending on channel 512, an empty sACN host and a frame rate with decimals. Fields not
    // set here keep their defaults, and these have to survive the round trip too.
    LightSettings artnet;
    artnet.host = "light.local";
    artnet.universe = 32767;
    artnet.addresses = {1, 5, 509};
    artnet.fps = 29.97;
    artnet.port = 6455;
    artnet.blackout = true;
    LightSettings sacn;
    sacn.protocol = light::Protocol::Sacn;
    sacn.host = "";
    sacn.universe = 63999;
    sacn.layout = light::Layout::RgbwCct;
    sacn.addresses = {508};
    for (const LightSettings& s : {artnet, sacn}) {
        const std::string text = light::settingsFileText(s);
        SCOPED_TRACE(text);
        const auto file = light::parseSettingsText(text, "light.conf");
        ASSERT_TRUE(file.errors.empty()) << file.errors.front();
        ASSERT_TRUE(file.settings.has_value());
        EXPECT_EQ(file.settings->protocol, s.protocol);
        EXPECT_EQ(file.settings->host, s.host);
        EXPECT_EQ(file.settings->universe, s.universe);
        EXPECT_EQ(file.settings->addresses, s.addresses);
        EXPECT_EQ(file.settings->layout, s.layout);
        // Compared as doubles within rounding, so the text has to keep enough digits for 29.97 to
        // come back as the same number.
        EXPECT_DOUBLE_EQ(file.settings->fps, s.fps);
        EXPECT_EQ(file.settings->port, s.port);
        EXPECT_EQ(file.settings->blackout, s.blackout);
    }
}

TEST(SettingsFile, LiesInTheUsersConfigurationFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "under %APPDATA% there";
#else
    // The environment belongs to the whole process, so both variables are kept and put back at the
    // end. The checks in between are EXPECT and not ASSERT, because a failed ASSERT would return
    // before the restoring.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(light::settingsFilePath(), "/tmp/cfg/brevanto/light.conf");
    qputenv("XDG_CONFIG_HOME", "relative/cfg");  // ignored, as the XDG folders ask
    qputenv("HOME", "/home/someone");
    EXPECT_EQ(light::settingsFilePath(), "/home/someone/.config/brevanto/light.conf");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(light::settingsFilePath(), "/home/someone/.config/brevanto/light.conf");
    qputenv("HOME", home);
    // A null array means the variable had not been set. It is then removed again and not left
    // behind as an empty value.
    if (config.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME", config);
    }
#endif
}

// ---- The line for people -----------------------------------------------------------------

TEST(DescribeLight, SaysWhereTheLightGoesOrWhyItIsOff) {
    // The choices differ in which fields are filled. Without settings and errors, an empty origin
    // means nothing was configured, while an origin of "the command line" can only come from
    // --no-light. Errors turn the light off and come first in the line, with the others merely
    // counted: two errors give "(and 1 more)".
    light::EditorLightChoice off;
    light::EditorLightChoice noLight;
    noLight.origin = "the command line";
    light::EditorLightChoice refused;
    refused.origin = "/c/light.conf";
    refused.errors = {"/c/light.conf:3: unknown key \"adress\"", "/c/light.conf:4: x"};
    light::EditorLightChoice artnet;
    artnet.settings = LightSettings{};
    artnet.settings->host = "10.0.0.5";
    artnet.settings->addresses = {17};
    artnet.settings->blackout = true;
    artnet.origin = "the command line";
    light::EditorLightChoice sacn;
    sacn.settings = LightSettings{};
    sacn.settings->protocol = light::Protocol::Sacn;
    sacn.settings->universe = 3;
    sacn.settings->addresses = {1, 5};
    sacn.settings->layout = light::Layout::Rgbww;
    sacn.settings->fps = 30;
    sacn.origin = "/c/light.conf";
    const struct {
        const light::EditorLightChoice* choice;
        const char* line;
    } cases[] = {
        {&off, "Light: off (no light options and no settings file)"},
        {&noLight, "Light: off (--no-light)"},
        {&refused,
         "Light: off, the settings are refused: /c/light.conf:3: unknown key \"adress\" (and 1 "
         "more)"},
        {&artnet,
         "Light: Art-Net to 10.0.0.5 port 6454, universe 0, fixture (rgbw) at channel 17, 44 "
         "frames a second, zeros at exit (from the command line)"},
        {&sacn,
         "Light: sACN to the multicast group 239.255.0.3 port 5568, universe 3, fixtures (rgbww) "
         "at channels 1,5, 30 frames a second (from /c/light.conf)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(light::describeLight(*c.choice), c.line);
    }
}

// ---- brev light ---------------------------------------------------------------------------

// XDG_CONFIG_HOME in a folder of the test's own for as long as it lives.
class ConfigFolder {
public:
    // The old state is taken in the initializer list, before the body overwrites the variable.
    // m_dir is declared first and is therefore ready when its path is used here.
    ConfigFolder()
        : m_old(qgetenv("XDG_CONFIG_HOME")), m_had(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    }
    // Runs also when a failed ASSERT leaves the test early. The variable is restored before the
    // members are destroyed, so it does not point to a folder that is already gone.
    ~ConfigFolder() {
        if (m_had) {
            qputenv("XDG_CONFIG_HOME", m_old);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    // Gives the path where the settings are expected. The folder starts empty, so neither the file
    // nor its brevanto folder exists until something saves there.
    std::string file() const { return m_dir.filePath("brevanto/light.conf").toStdString(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
    // Keeps "not set" apart from "set but empty", which the saved bytes alone do not make plain.
    bool m_had;
};

TEST(BrevLight, ShowsTheSettingsAndWhereEachComesFrom) {
#ifdef _WIN32
    GTEST_SKIP() << "the settings file lies under %APPDATA% there";
#else
    // The runs below build on each other through this one folder: no file yet, then a saved one,
    // then options over it, then the file ignored, and at last a broken file. Changing their order
    // changes the expected output.
    ConfigFolder config;
    BrevResult result = runBrev({"light"});
    EXPECT_EQ(result.status, brev::kOk);
    EXPECT_EQ(result.out, "Settings file: " + config.file() +
                              " (none)\nLight: off (no light options and no settings file)\n");

    result =
        runBrev({"light", "--artnet", "10.0.0.5", "--address", "17,21", "--blackout", "--save"});
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    EXPECT_EQ(result.out.rfind("Saved to " + config.file() + "\n", 0), 0U) << result.out;
    // The file must match, byte for byte, what settingsFileText writes for the same settings. The
    // lambda sets just the fields given as options, so the rest has to come from the defaults.
    EXPECT_EQ(FileFolder::read(config.file()), light::settingsFileText([] {
                  LightSettings s;
                  s.host = "10.0.0.5";
                  s.addresses = {17, 21};
                  s.blackout = true;
                  return s;
              }()));

    result = runBrev({"light"});
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    // The numbers after the path are lines of the file saved above, so a change to the order or
    // number of lines in settingsFileText has to be followed here. The port was not given, so it
    // is credited to the protocol and not to the file.
    for (const std::string& line : std::vector<std::string>{
             "Light: Art-Net to 10.0.0.5 port 6454, universe 0, fixtures (rgbw) at channels 17,21",
             "  artnet    10.0.0.5                " + config.file() + ":3\n",
             "  address   17,21                   " + config.file() + ":5\n",
             "  port      6454                    Art-Net's own\n",
             "  blackout  true                    " + config.file() + ":8\n"}) {
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
    }
    // Options replace the file for the run; --no-light ignores it.
    result = runBrev({"light", "--sacn", "--universe", "2"});
    EXPECT_NE(result.out.find("  sacn      239.255.0.2 (group)     the command line\n"),
              std::string::npos)
        << result.out;
    // The saved file has 17,21, but the address is back at its default. Options replace the file
    // as a whole and are not merged with it key by key.
    EXPECT_NE(result.out.find("  address   1                       default\n"), std::string::npos);
    result = runBrev({"light", "--no-light"});
    EXPECT_EQ(result.out,
              "Settings file: " + config.file() + " (ignored)\nLight: off (--no-light)\n");

    // A refused file: its problems on standard error, the light off, status 1.
    FileFolder::read(config.file());
    QFile bad(QString::fromStdString(config.file()));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("[light]\nartnet = 10.0.0.5\nadress = 17\n");
    bad.close();
    result = runBrev({"light"});
    EXPECT_EQ(result.status, brev::kProblems);
    EXPECT_EQ(result.err, "brev light: " + config.file() +
                              ":3: unknown key \"adress\" (known: artnet, sacn, universe, address, "
                              "layout, fps, port, blackout)\n");
    // The summary still goes to standard output when the problems go to standard error, so a
    // reader of either stream learns that the light is off.
    EXPECT_NE(result.out.find("Light: off, the settings are refused: "), std::string::npos);
#endif
}

TEST(BrevLight, UsageErrors) {
    // Two of the rows ask for --save together with a light option or --no-light. Should one of
    // them get through, it would write into this temporary folder and not into the configuration
    // of whoever runs the tests.
    ConfigFolder config;
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"light", "--save"}, "brev light: --save needs the light options to save\n"},
        {{"light", "--no-light", "--save"},
         "brev light: --save and --no-light exclude each other\n"},
        {{"light", "--no-light", "--artnet", "h"},
         "brev light: --no-light and the light options exclude each other\n"},
        {{"light", "f.brev"}, "brev light: takes no FILE, only light options\n"},
        {{"light", "--artnet", "1.2.3", "--save"}, "brev light: --artnet: \"1.2.3\" is not"},
        {{"light", "--loops", "2"}, "brev light: unknown option '--loops'\n"},
    };
    // The --loops row uses an option that the parse helper above declares for itself. Here it is
    // unknown, since a command accepts just the light options and those it names.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const BrevResult result = runBrev(c.args);
        EXPECT_EQ(result.status, brev::kUsage);
        EXPECT_EQ(result.err.rfind(c.error, 0), 0U) << result.err;
        EXPECT_NE(result.err.find("Try 'brev light --help'."), std::string::npos);
        // A usage error must be found before anything is written. The folder is shared by the
        // rows, so a file left by one row would make the later rows fail as well.
        EXPECT_FALSE(FileFolder::exists(config.file()));
    }
    const BrevResult help = runBrev({"light", "--help"});
    EXPECT_EQ(help.status, brev::kOk);
    EXPECT_NE(help.out.find("--save"), std::string::npos);
    EXPECT_NE(help.out.find("light.conf"), std::string::npos);
}

}  // namespace

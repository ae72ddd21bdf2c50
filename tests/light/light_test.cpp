// DMX over the network: the ArtDmx and E1.31 byte layouts, what a fixture's channels
// show for a step, the frames of a show on a clock moved by hand, and brev play's
// options and packets on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <set>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSaveFile>
#include <QThread>
#include <QUdpSocket>

#include "../brev/brev_test_support.h"
#include "brev/play.h"
#include "light/dmx_packets.h"
#include "light/dmx_sender.h"
#include "light/fixture.h"
#include "light/precise_clock.h"
#include "light/show_player.h"

namespace {

using light::ChannelValues;
using light::DmxData;

// The cast goes through unsigned char because QByteArray holds plain char, which is signed on
// common platforms: the byte 0xA0 would otherwise come back as -96 and never equal an expected
// 160. The offset must lie inside the packet, so the tests check a packet's size before they read
// its fields.
int byteAt(const QByteArray& packet, int offset) {
    return static_cast<unsigned char>(packet.at(offset));
}

// The high byte stands first, so the bytes 0x02 0x00 give 2 << 8 | 0 = 512. The shift binds
// tighter than the |, which is why no brackets are needed.
int bigEndian16(const QByteArray& packet, int offset) {
    return byteAt(packet, offset) << 8 | byteAt(packet, offset + 1);
}

// Slot values climb by 7 from 3 and wrap at 256: 3, 10, 17 and so on. As 7 is odd, 256
// neighbouring slots all differ, so a packet whose data is shifted by a slot or two cannot pass
// the comparison. Index 256 is back at 3.
DmxData rampData() {
    DmxData data{};
    for (int i = 0; i < light::kDmxSlots; ++i) {
        data[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return data;
}

// One step line of an effect file: duration, then each colour with its kind, the white
// kind, the white in hundreds of kelvin and the white share.
std::string stepLine(const std::string& duration, const std::string& red, const char* redKind,
                     const std::string& green, const char* greenKind, const std::string& blue,
                     const char* blueKind, const char* whiteKind, const std::string& hundreds,
                     const std::string& share) {
    return "$," + duration + "," + red + "," + redKind + "," + green + "," + greenKind + "," +
           blue + "," + blueKind + ",0," + whiteKind + ",0,EDGE," + hundreds + "," + share +
           ",0$\r\n";
}

}  // namespace

// ---- ArtDmx ----------------------------------------------------------------------------

struct ArtDmxCase {
    // Also becomes the last part of the test's name, so it may hold only characters that
    // GoogleTest accepts there: no spaces or dashes.
    const char* name;
    std::uint8_t sequence;
    std::uint16_t portAddress;
    // The count asked for, which may be odd or past 512; `length` is what the packet must then
    // carry.
    int slotCount;
    // The low byte of the port address; `net` is the part above it. 0x123 splits into 0x23 and
    // 0x01.
    int subUni;
    int net;
    int length;
};

// GoogleTest finds this by the type's namespace, so it must stand beside the struct. Without it a
// failing case would be printed as raw bytes.
void PrintTo(const ArtDmxCase& c, std::ostream* out) {
    *out << c.name;
}

class ArtDmxLayout : public ::testing::TestWithParam<ArtDmxCase> {};

TEST_P(ArtDmxLayout, FieldsStandWhereArtNetPutsThem) {
    const ArtDmxCase& c = GetParam();
    const DmxData data = rampData();
    const QByteArray packet =
        light::artnet::dmxPacket(c.sequence, 0, c.portAddress, data, c.slotCount);
    // 18 bytes of header stand before the slots. This is an ASSERT because the reads below go up
    // to offset 18 + length - 1 and must not run past a packet that came out short.
    ASSERT_EQ(packet.size(), 18 + c.length);
    // The length is given because the eighth byte is a NUL that belongs to the identifier; built
    // from the bare literal, the array would stop after seven bytes.
    EXPECT_EQ(packet.left(8), QByteArray("Art-Net\0", 8));
    EXPECT_EQ(byteAt(packet, 8), 0x00);  // OpDmx 0x5000, low byte first
    EXPECT_EQ(byteAt(packet, 9), 0x50);
    EXPECT_EQ(byteAt(packet, 10), 0);   // ProtVerHi
    EXPECT_EQ(byteAt(packet, 11), 14);  // ProtVerLo
    EXPECT_EQ(byteAt(packet, 12), c.sequence);
    EXPECT_EQ(byteAt(packet, 13), 0);  // Physical
    EXPECT_EQ(byteAt(packet, 14), c.subUni);
    EXPECT_EQ(byteAt(packet, 15), c.net);
    EXPECT_EQ(bigEndian16(packet, 16), c.length);
    // The loop runs to the rounded length, not to the count asked for. With 13 slots the packet
    // carries 14, and the last must be the data's own slot 14, (13 * 7 + 3) = 94, not a zero put
    // in to fill up.
    for (int i = 0; i < c.length; ++i) {
        ASSERT_EQ(byteAt(packet, 18 + i), data[static_cast<size_t>(i)]) << "slot " << i + 1;
    }
}

// The counts cover the three rules for the length: 13 goes up to the even 14, 1 goes up to 2, and
// 600 is held at 512. The highest port address has 15 bits, so 0x7FFF gives 0xFF and 0x7F.
INSTANTIATE_TEST_SUITE_P(
    Packets, ArtDmxLayout,
    ::testing::Values(ArtDmxCase{"FullUniverse", 1, 0, 512, 0, 0, 512},
                      ArtDmxCase{"OddCountRoundsUpToEven", 7, 1, 13, 1, 0, 14},
                      ArtDmxCase{"OneSlotGivesTheLeastLength", 255, 0x123, 1, 0x23, 0x01, 2},
                      ArtDmxCase{"HighestPortAddress", 9, 0x7FFF, 600, 0xFF, 0x7F, 512}),
    [](const auto& info) { return std::string(info.param.name); });

// In Art-Net a sequence of 0 tells the receiver that the packets are not numbered, so the count
// has to step from 255 to 1 and leave 0 out.
TEST(ArtDmxSequence, RunsFromOneTo255AndRoundAgainWithoutZero) {
    EXPECT_EQ(light::artnet::nextSequence(1), 2);
    EXPECT_EQ(light::artnet::nextSequence(254), 255);
    EXPECT_EQ(light::artnet::nextSequence(255), 1);
}

// ---- E1.31 -----------------------------------------------------------------------------

struct E131Case {
    const char* name;
    int slotCount;
    // The framing layer's option bits; 0x40 marks the stream as terminated.
    std::uint8_t options;
    std::uint16_t universe;
};

void PrintTo(const E131Case& c, std::ostream* out) {
    *out << c.name;
}

class E131Layout : public ::testing::TestWithParam<E131Case> {};

TEST_P(E131Layout, FieldsStandWhereTheThreeLayersPutThem) {
    const E131Case& c = GetParam();
    light::e131::DataHeader header;
    // Sixteen different bytes, 0xA0 to 0xAF, so that a CID copied in the wrong order or from the
    // wrong place shows. All lie above 0x7F, which also tries the unsigned reading in byteAt.
    for (int i = 0; i < 16; ++i) {
        header.cid[static_cast<size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
    }
    header.sourceName = QStringLiteral("Bench");
    header.sequence = 201;
    header.options = c.options;
    header.universe = c.universe;
    const DmxData data = rampData();
    const QByteArray p = light::e131::dataPacket(header, data, c.slotCount);
    // 126 bytes stand before the first slot, START code included. A full universe makes 638 bytes.
    // Unlike ArtDmx, an E1.31 packet is not rounded up or padded: four slots give 130.
    const int size = 126 + c.slotCount;
    ASSERT_EQ(p.size(), size);
    // Root layer
    EXPECT_EQ(bigEndian16(p, 0), 0x0010);
    EXPECT_EQ(bigEndian16(p, 2), 0x0000);
    EXPECT_EQ(p.mid(4, 12), QByteArray("ASC-E1.17\0\0\0", 12));
    // The top four bits are the flags 0x7 and the low twelve the length, counted from this field
    // to the packet's end. For 638 bytes that is 622 = 0x26E, so the field reads 0x726E.
    EXPECT_EQ(bigEndian16(p, 16), 0x7000 | (size - 16));
    EXPECT_EQ(p.mid(18, 4), QByteArray("\0\0\0\x04", 4));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(byteAt(p, 22 + i), 0xA0 + i);
    }
    // Framing layer
    EXPECT_EQ(bigEndian16(p, 38), 0x7000 | (size - 38));
    EXPECT_EQ(p.mid(40, 4), QByteArray("\0\0\0\x02", 4));
    // Compared with its NUL, so a name that runs on past its fifth letter fails here.
    EXPECT_EQ(p.mid(44, 6), QByteArray("Bench\0", 6));
    // The name field is 64 bytes wide, and what the five letters leave must be NUL: 59 of them. A
    // stray byte left in the field would lower the count.
    EXPECT_EQ(p.mid(44, 64).count('\0'), 64 - 5);
    EXPECT_EQ(byteAt(p, 108), 100);     // priority
    EXPECT_EQ(bigEndian16(p, 109), 0);  // no synchronisation
    EXPECT_EQ(byteAt(p, 111), 201);
    EXPECT_EQ(byteAt(p, 112), c.options);
    EXPECT_EQ(bigEndian16(p, 113), c.universe);
    // DMP layer
    EXPECT_EQ(bigEndian16(p, 115), 0x7000 | (size - 115));
    EXPECT_EQ(byteAt(p, 117), 0x02);
    EXPECT_EQ(byteAt(p, 118), 0xA1);
    EXPECT_EQ(bigEndian16(p, 119), 0);
    EXPECT_EQ(bigEndian16(p, 121), 1);
    // The property count includes the START code in front of the slots, so a full universe gives
    // 513 and four slots give 5.
    EXPECT_EQ(bigEndian16(p, 123), 1 + c.slotCount);
    EXPECT_EQ(byteAt(p, 125), 0);  // START code
    for (int i = 0; i < c.slotCount; ++i) {
        ASSERT_EQ(byteAt(p, 126 + i), data[static_cast<size_t>(i)]) << "slot " << i + 1;
    }
}

// 63999 is the highest universe and is 0xF9FF, so both of its bytes are in use; 256 is 0x0100 and
// would read as 1 if the bytes were swapped.
INSTANTIATE_TEST_SUITE_P(Packets, E131Layout,
                         ::testing::Values(E131Case{"FullUniverse", 512, 0, 1},
                                           E131Case{"FourSlots", 4, 0, 63999},
                                           E131Case{"StreamTerminated", 512, 0x40, 256}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(E131SourceName, IsCutToLeaveItsNulAndNeverInsideACharacter) {
    light::e131::DataHeader header;
    // 62 ASCII letters and a two-byte character: the character would end at byte 64.
    header.sourceName = QString(62, QLatin1Char('a')) + QChar(0x00E9);
    const QByteArray p = light::e131::dataPacket(header, DmxData{}, 512);
    const QByteArray name = p.mid(44, 64);
    EXPECT_EQ(name.left(62), QByteArray(62, 'a'));
    // Both bytes must be NUL: a name cut at 63 bytes regardless of characters would leave the
    // first half of the last one here.
    EXPECT_EQ(name.mid(62), QByteArray(2, '\0'));
}

// The universe's high byte becomes the third number and its low byte the fourth: 256 is 1 and 0,
// and 63999 = 249 * 256 + 255 gives 249.255.
TEST(E131Multicast, GroupCarriesTheUniverseInItsLastTwoBytes) {
    EXPECT_EQ(light::e131::multicastGroup(1), QStringLiteral("239.255.0.1"));
    EXPECT_EQ(light::e131::multicastGroup(256), QStringLiteral("239.255.1.0"));
    EXPECT_EQ(light::e131::multicastGroup(63999), QStringLiteral("239.255.249.255"));
}

TEST(E131Cid, IsAVersion4UuidAndNewEachTime) {
    std::set<light::e131::Cid> seen;
    for (int i = 0; i < 20; ++i) {
        const light::e131::Cid cid = light::e131::randomCid();
        // A version 4 UUID keeps its version in the high half of byte 6, and its variant, binary
        // 10, in the top two bits of byte 8. The other bits are free to be random, so these two
        // checks are all that can be fixed in advance.
        EXPECT_EQ(cid[6] >> 4, 4);
        EXPECT_EQ(cid[8] >> 6, 2);
        seen.insert(cid);
    }
    // A set drops duplicates, so a CID that came twice would leave fewer than 20.
    EXPECT_EQ(seen.size(), 20U);
}

// ---- Sending on 127.0.0.1 --------------------------------------------------------------

namespace {

class Listener {
public:
    // Port 0 lets the system pick a free port, so tests that run side by side do not meet on one.
    // The port is known from here on, and datagrams sent before anyone reads are kept by the
    // socket: a test may let a whole run finish first and collect its packets afterwards.
    Listener() { m_socket.bind(QHostAddress::LocalHost, 0); }
    std::uint16_t port() const { return m_socket.localPort(); }
    // The datagrams that have come in so far, waiting a moment for the last.
    std::vector<QByteArray> take(size_t atLeast) {
        std::vector<QByteArray> got;
        // Gives up after 200 waits of 20 ms, about four seconds, and then returns fewer than
        // asked; hence the size checks in the callers. No event loop runs here, so the socket has
        // to be waited on by hand.
        for (int tries = 0; tries < 200 && got.size() < atLeast; ++tries) {
            if (!m_socket.hasPendingDatagrams()) {
                m_socket.waitForReadyRead(20);
            }
            // Empties the socket rather than stopping at `atLeast`, so the result may hold more
            // than was asked for. A caller that compares the exact size therefore also notices
            // surplus packets that were already there.
            while (m_socket.hasPendingDatagrams()) {
                got.push_back(m_socket.receiveDatagram().data());
            }
        }
        return got;
    }

    // What came in, after a moment for anything still on its way.
    std::vector<QByteArray> takeNow() {
        // Returns as soon as something arrives and waits 100 ms at the longest, which is the price
        // of a test that expects silence.
        m_socket.waitForReadyRead(100);
        std::vector<QByteArray> got;
        while (m_socket.hasPendingDatagrams()) {
            got.push_back(m_socket.receiveDatagram().data());
        }
        return got;
    }

private:
    QUdpSocket m_socket;
};

}  // namespace

TEST(DmxSender, ArtNetNumbersItsPacketsFromOne) {
    Listener listener;
    // The target is the protocol, the host, the universe and the port, in that order; the 3 comes
    // back below as the low byte of the port address.
    light::DmxSender sender({light::Protocol::ArtNet, QHostAddress::LocalHost, 3, listener.port()});
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sender.send(rampData(), 512)) << sender.errorString().toStdString();
    }
    EXPECT_TRUE(sender.finish());  // nothing more for Art-Net
    const auto got = listener.take(3);
    ASSERT_EQ(got.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        // Numbering starts at 1 for a new sender, so the three packets carry 1, 2 and 3.
        EXPECT_EQ(byteAt(got[i], 12), i + 1);
        EXPECT_EQ(byteAt(got[i], 14), 3);
    }
}

TEST(DmxSender, SacnCountsOnFromItsStartAndEndsWithThreeTerminatedPackets) {
    Listener listener;
    light::DmxSender sender({light::Protocol::Sacn, QHostAddress::LocalHost, 7, listener.port()});
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(sender.send(rampData(), 512));
    }
    ASSERT_TRUE(sender.finish());
    const auto got = listener.take(5);
    ASSERT_EQ(got.size(), 5U);
    // The start number is not fixed, so the test takes it from the first packet and checks only
    // that the rest count on from it.
    const int first = byteAt(got[0], 111);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // The mask follows the count through its wrap: from 254 the five packets carry 254, 255,
        // 0, 1, 2. Here 0 is an ordinary number, unlike in ArtDmx.
        EXPECT_EQ(byteAt(got[i], 111), (first + i) & 0xFF);
        // Packets 0 and 1 come from send, 2 to 4 from finish. The closing three go on with the
        // same count, since a receiver may drop a packet whose number does not move on.
        EXPECT_EQ(byteAt(got[i], 112), i < 2 ? 0 : 0x40);
        EXPECT_EQ(bigEndian16(got[i], 113), 7);
        EXPECT_EQ(got[i].mid(22, 16), got[0].mid(22, 16));  // one CID for the stream
    }
}

// A receiver that comes up after the sender (a node switched on late): the frames
// sent to no one are not refusals, and from its start it gets every frame.
TEST(DmxSender, FramesToNoOneAreNoFaultAndALateReceiverGetsEveryFrameAfter) {
    std::uint16_t port = 0;
    {
        // Borrows a port only to learn a free number. The listener is closed at the end of this
        // block, so at first nothing listens where the sender aims.
        const Listener probe;
        port = probe.port();
    }
    light::DmxSender sender({light::Protocol::ArtNet, QHostAddress::LocalHost, 0, port});
    // Four sends and not one, because word that the port is closed comes back after a datagram has
    // left: it is the sends after the first that can run into it.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(sender.send(rampData(), 512)) << sender.errorString().toStdString();
        EXPECT_EQ(sender.failure(), light::SendFailure::None);
        QThread::msleep(5);  // for the system's word that no one listened
    }
    // A plain socket and not a Listener, as it has to take the very port the sender already aims
    // at, while a Listener picks its own.
    QUdpSocket late;
    ASSERT_TRUE(late.bind(QHostAddress::LocalHost, port));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sender.send(rampData(), 512)) << sender.errorString().toStdString();
    }
    std::vector<QByteArray> got;
    for (int tries = 0; tries < 100 && got.size() < 3; ++tries) {
        if (!late.hasPendingDatagrams()) {
            late.waitForReadyRead(20);
        }
        while (late.hasPendingDatagrams()) {
            got.push_back(late.receiveDatagram().data());
        }
    }
    ASSERT_EQ(got.size(), 3U);
    for (int i = 0; i < 3; ++i) {
        // The four frames nobody received used up the numbers 1 to 4, so the first to arrive is 5:
        // a send counts whether or not it is heard.
        EXPECT_EQ(byteAt(got[i], 12), 5 + i);  // numbered on from the frames before
    }
}

// Each frame's datagram is the packet made afresh for its data, number and length, in
// both protocols: nothing of an earlier frame stays in it, whatever the lengths.
TEST(DmxSender, EveryDatagramIsTheFreshPacketOfItsFrame) {
    // The order matters: the same length twice, a shorter one, an odd one that ArtDmx pads (101
    // goes out as 102), the same again, a very short one, then full length twice. Bytes left over
    // from a longer frame, or length fields not renewed, would show at one of these changes.
    const int lengths[] = {512, 512, 100, 101, 101, 7, 512, 512};
    for (const light::Protocol protocol : {light::Protocol::ArtNet, light::Protocol::Sacn}) {
        SCOPED_TRACE(protocol == light::Protocol::ArtNet ? "Art-Net" : "sACN");
        Listener listener;
        light::DmxSender sender({protocol, QHostAddress::LocalHost, 5, listener.port()});
        std::vector<DmxData> sent;
        for (std::size_t i = 0; i < std::size(lengths); ++i) {
            DmxData data{};
            for (int c = 0; c < light::kDmxSlots; ++c) {
                // Frames differ in slope and in start: frame 0 runs 0, 3, 6, frame 1 runs 1, 5, 9,
                // frame 2 runs 2, 7, 12. The first slot equals the frame's index, so data kept
                // from the frame before is seen at once.
                data[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c * (i + 3) + i);
            }
            sent.push_back(data);
            ASSERT_TRUE(sender.send(data, lengths[i])) << sender.errorString().toStdString();
        }
        const auto got = listener.take(std::size(lengths));
        ASSERT_EQ(got.size(), std::size(lengths));
        // Needed for sACN, whose start number is not known beforehand. It is read for Art-Net too,
        // where it goes unused; the first frame is a full one, so the offset lies inside either
        // packet.
        const int firstSacn = byteAt(got[0], light::e131::kSequenceNumber);
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            QByteArray fresh;
            if (protocol == light::Protocol::ArtNet) {
                fresh = light::artnet::dmxPacket(static_cast<std::uint8_t>(i + 1), 0, 5, sent[i],
                                                 lengths[i]);
            } else {
                light::e131::DataHeader header;
                // The sender's own CID has to go into the comparison packet, since it is made at
                // random and could not be guessed here.
                header.cid = sender.cid();
                header.sourceName = QStringLiteral("brev");
                header.universe = 5;
                // The cast wraps the number at 256, as the sender's count does.
                header.sequence = static_cast<std::uint8_t>(firstSacn + int(i));
                fresh = light::e131::dataPacket(header, sent[i], lengths[i]);
            }
            // Compared as hex text, so that a mismatch prints readable bytes.
            EXPECT_EQ(got[i].toHex().toStdString(), fresh.toHex().toStdString());
        }
    }
}

TEST(DmxSender, EachSacnStreamHasItsOwnCid) {
    // Nothing is sent, so the port does not matter: the CID already belongs to the sender once it
    // is built.
    const light::DmxSender a({light::Protocol::Sacn, QHostAddress::LocalHost, 1, 9});
    const light::DmxSender b({light::Protocol::Sacn, QHostAddress::LocalHost, 1, 9});
    EXPECT_NE(a.cid(), b.cid());
}

// ---- Fixture channels ------------------------------------------------------------------

struct MappingCase {
    const char* name;
    light::Layout layout;
    // Red, green, blue, the white's temperature in kelvin and the white share in percent.
    light::Look look;
    // Five values whatever the layout; the channels a layout lacks stay 0, as the fourth and fifth
    // do for Rgb.
    ChannelValues expected;
};

void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.name;
}

class FixtureMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(FixtureMapping, ChannelsFollowTheSharesAndTheTemperature) {
    EXPECT_EQ(light::channelValues(GetParam().layout, GetParam().look), GetParam().expected);
}

// The colours are scaled by what the white share leaves: at 20 % white, red 200 becomes 160. At 50
// %, 255 gives 127.5 and so 128, and 1 gives 0.5 and so 1. For two whites, 4000 K is 250 mireds,
// 44.4 % of the way from 153.8 (6500 K) to 370.4 (2700 K); of the 127.5 for half white that is
// 56.6 warm and 70.9 cold, so 57 and 71. The CCT channel runs in kelvin instead: 4600 K lies
// halfway, so 128.
INSTANTIATE_TEST_SUITE_P(
    Looks, FixtureMapping,
    ::testing::Values(
        MappingCase{"NoWhite", light::Layout::Rgbw, {255, 128, 7, 6500, 0}, {255, 128, 7, 0, 0}},
        MappingCase{"HalfWhiteHalvesTheColourRoundingHalvesUp",
                    light::Layout::Rgbw,
                    {255, 128, 1, 6500, 50},
                    {128, 64, 1, 128, 0}},
        MappingCase{"AllWhite", light::Layout::Rgbw, {255, 255, 255, 2700, 100}, {0, 0, 0, 255, 0}},
        MappingCase{
            "RgbDropsTheWhite", light::Layout::Rgb, {200, 100, 50, 2700, 20}, {160, 80, 40, 0, 0}},
        MappingCase{"WarmEnd", light::Layout::Rgbww, {0, 0, 0, 2700, 100}, {0, 0, 0, 255, 0}},
        MappingCase{"ColdEnd", light::Layout::Rgbww, {0, 0, 0, 6500, 100}, {0, 0, 0, 0, 255}},
        // 1e6/4600 lies 29.3 % of the way from the cold end's mireds to the warm end's.
        MappingCase{
            "SplitInMireds", light::Layout::Rgbww, {0, 0, 0, 4600, 100}, {0, 0, 0, 75, 180}},
        MappingCase{
            "SplitOfHalfWhite", light::Layout::Rgbww, {100, 0, 0, 4000, 50}, {50, 0, 0, 57, 71}},
        MappingCase{"CctWarm", light::Layout::RgbwCct, {0, 0, 0, 2700, 40}, {0, 0, 0, 102, 0}},
        MappingCase{"CctHalfwayInKelvin",
                    light::Layout::RgbwCct,
                    {0, 0, 0, 4600, 100},
                    {0, 0, 0, 255, 128}},
        MappingCase{"CctCold", light::Layout::RgbwCct, {0, 0, 0, 6500, 100}, {0, 0, 0, 255, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FixtureLayout, NamesAndFootprints) {
    EXPECT_EQ(light::layoutByName("rgbw"), light::Layout::Rgbw);
    EXPECT_EQ(light::layoutByName("rgbw-cct"), light::Layout::RgbwCct);
    // Names are matched with their case, and an unknown one gives no layout rather than a default.
    EXPECT_EQ(light::layoutByName("RGBW"), std::nullopt);
    EXPECT_EQ(light::footprint(light::Layout::Rgb), 3);
    EXPECT_EQ(light::footprint(light::Layout::Rgbw), 4);
    EXPECT_EQ(light::footprint(light::Layout::Rgbww), 5);
    EXPECT_EQ(light::footprint(light::Layout::RgbwCct), 5);
}

// The arguments are from, to, elapsed and total. Halves go up in value and not away from the
// start, so a rise and a fall between the same ends meet at 128 in the middle.
TEST(FadeValue, RunsLinearlyAndRoundsHalvesUpEitherWay) {
    EXPECT_EQ(light::fadeValue(0, 255, 0, 1000), 0);
    EXPECT_EQ(light::fadeValue(0, 255, 500, 1000), 128);  // 127.5
    EXPECT_EQ(light::fadeValue(255, 0, 500, 1000), 128);  // 127.5 from above
    EXPECT_EQ(light::fadeValue(10, 20, 250, 1000), 13);   // 12.5
    EXPECT_EQ(light::fadeValue(20, 10, 250, 1000), 18);   // 17.5
    EXPECT_EQ(light::fadeValue(0, 255, 1000, 1000), 255);
    // Nanosecond-sized times: 255 * 10^12 does not fit into 32 bits, so the sum must be done in
    // 64. The exact result lies just below 255 and rounds to it.
    EXPECT_EQ(light::fadeValue(0, 255, 999'999'999'999, 1'000'000'000'000), 255);
}

// ---- How early the clock's sleeps end ----------------------------------------------------

// Wakes as late as the system makes them: the lead settles where few come before their
// time, whatever it started from, and a wake held up once moves it by a step, not by
// the whole delay.
TEST(WakeLead, SettlesBelowNearlyAllTheWakeUpDelays) {
    // Times here are in nanoseconds, so this is one microsecond.
    constexpr std::int64_t kUs = 1'000;
    struct Case {
        const char* name;
        std::int64_t first;
        std::vector<std::int64_t> delays;  // repeated in turn
        // The lead is how much before the due time a sleep is asked to end. With wakes 30 us late,
        // a lead of 31 us would wake 1 us too early, so the lead must settle at about the delay or
        // a little under it; with mixed delays, near the shortest.
        std::int64_t low, high;            // where the lead ends
    };
    const Case cases[] = {
        {"always 30 us, from below", 20 * kUs, {30 * kUs}, 26 * kUs, 31 * kUs},
        {"always 30 us, from above", 100 * kUs, {30 * kUs}, 26 * kUs, 31 * kUs},
        {"5 to 20 us", 50 * kUs, {5 * kUs, 20 * kUs, 10 * kUs, 15 * kUs}, 1 * kUs, 6 * kUs},
        {"never late", 20 * kUs, {0}, 0, 0},
        {"later than the most", 20 * kUs, {400 * kUs}, 150 * kUs, 150 * kUs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the most the lead may reach. The case with 400 us delays must
        // therefore stop at 150 us.
        light::WakeLead lead(c.first, 150 * kUs);
        std::int64_t asked = 1'000'000'000;
        for (int i = 0; i < 400; ++i) {
            // Takes the time the sleep was to end and the time it did. The delays are used in
            // turn, so the list may have any length but 0.
            lead.learn(asked, asked + c.delays[std::size_t(i) % c.delays.size()]);
            asked += 22 * 1'000'000;
        }
        EXPECT_GE(lead.ns(), c.low);
        EXPECT_LE(lead.ns(), c.high);
        const std::int64_t settled = lead.ns();
        lead.learn(asked, asked + 5 * 1'000'000);  // one wake held up by a busy moment
        // The wake came 5 ms late, yet the lead may grow by 1 us at most, and not past its limit.
        // A lead that took over the whole delay would make the sleeps that follow end far too
        // early.
        EXPECT_LE(lead.ns(), std::min(settled + kUs, std::int64_t{150 * kUs}));
    }
    // A first lead past the most starts at the most.
    EXPECT_EQ(light::WakeLead(1'000 * kUs, 150 * kUs).ns(), 150 * kUs);
}

// ---- Frames of a show ------------------------------------------------------------------

namespace {

// The show's times are in nanoseconds; this is one millisecond.
constexpr std::int64_t kMs = 1'000'000;

// Time moved by hand: each wait lands on its due time, or `late` after it; waits
// beyond `end` are cut short, as Ctrl+C would.
class HandClock : public light::ShowClock {
public:
    explicit HandClock(std::int64_t end) : m_end(end) {}
    std::int64_t now() override { return m_now; }
    bool waitUntil(std::int64_t dueNs) override {
        // A wait that is cut short leaves the time and any pending lateness as they were. The
        // false is what tells the player to stop.
        if (dueNs > m_end) {
            return false;
        }
        // The max keeps time from running backwards when the due time is already past: at 35 ms, a
        // wait for 10 ms ends at 35 and not at 10.
        m_now = std::max(m_now, dueNs) + m_late;
        if (m_lateOnce) {
            m_late = 0;
            m_lateOnce = false;
        }
        return true;
    }
    // Holds for the next wait that is carried out; after that waits are punctual again. Called
    // from a step's start, it makes the first wait inside that step late.
    void lateOnNextWait(std::int64_t late) {
        m_late = late;
        m_lateOnce = true;
    }

private:
    std::int64_t m_now = 0;
    std::int64_t m_end;
    std::int64_t m_late = 0;
    bool m_lateOnce = false;
};

// Gives all five channels the same kind, Edge or Smooth. Steps with mixed kinds come from the
// effect files further down.
light::ShowStep step(std::int32_t ms, ChannelValues values, bool smooth) {
    light::ShowStep s;
    s.intervalMs = ms;
    s.values = values;
    s.smooth.fill(smooth);
    return s;
}

struct Recorded {
    std::vector<light::Frame> frames;
    // The sink keeps a pointer to this object, so a Recorded must outlive the player and stay
    // where it is. The tests declare it before the player for that reason.
    light::ShowPlayer::FrameSink sink() {
        return [this](const light::Frame& f) { frames.push_back(f); };
    }
};

}  // namespace

TEST(ShowPlayer, EdgeJumpsAtTheStepStartAndSmoothFadesEveryFrame) {
    HandClock clock(10'000 * kMs);
    Recorded rec;
    light::ShowPlayer player(clock, rec.sink());
    light::ShowOptions options;
    options.fps = 10;
    // Turns off the resending of unchanged values, so the list below holds the step starts, the
    // fade frames and the end, and nothing else.
    options.repeats = 0;
    const bool ended = player.play(
        {step(250, {200, 0, 0, 0, 0}, false), step(400, {0, 100, 0, 40, 0}, true)}, options);
    EXPECT_TRUE(ended);
    const std::vector<std::pair<std::int64_t, ChannelValues>> expected = {
        {0, {200, 0, 0, 0, 0}},            // Edge: the new values at once
        {250 * kMs, {200, 0, 0, 0, 0}},    // Smooth: from what the fixture shows
        {350 * kMs, {150, 25, 0, 10, 0}},  // every 1/fps from the step's start
        {450 * kMs, {100, 50, 0, 20, 0}},  // the midpoint
        {550 * kMs, {50, 75, 0, 30, 0}},
        {650 * kMs, {0, 100, 0, 40, 0}},  // the run's end: the last step's values
    };
    ASSERT_EQ(rec.frames.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rec.frames[i].dueNs, expected[i].first);
        EXPECT_EQ(rec.frames[i].values, expected[i].second);
    }
}

TEST(ShowPlayer, ALoopFadesOnFromTheEndOfTheOneBeforeAndBlackoutEndsIt) {
    HandClock clock(10'000 * kMs);
    Recorded rec;
    light::ShowPlayer player(clock, rec.sink());
    light::ShowOptions options;
    options.fps = 5;  // a frame every 200 ms: none inside these steps but the first
    options.repeats = 0;
    options.loops = 2;
    options.blackout = true;
    player.play({step(100, {50, 50, 50, 50, 0}, true), step(100, {10, 0, 0, 0, 0}, false)},
                options);
    std::vector<ChannelValues> values;
    for (const auto& f : rec.frames) {
        values.push_back(f.values);
    }
    const std::vector<ChannelValues> expected = {
        {0, 0, 0, 0, 0},                     // from dark
        {10, 0, 0, 0, 0}, {10, 0, 0, 0, 0},  // the second loop starts where the first ended
        {10, 0, 0, 0, 0}, {0, 0, 0, 0, 0},   // blackout
    };
    // Five frames, at 0, 100, 200, 300 and 400 ms. The fade towards 50 shows just its first value,
    // as the next frame would be due after the step is over; the dark frame takes the place of the
    // end frame.
    EXPECT_EQ(values, expected);
    EXPECT_EQ(rec.frames.back().dueNs, 400 * kMs);
}

TEST(ShowPlayer, NewValuesAreSentThriceThenKeptAliveAndAHoldLastsUntilTheShowEnds) {
    HandClock clock(3'500 * kMs);
    Recorded rec;
    light::ShowPlayer player(clock, rec.sink());
    light::ShowOptions options;
    options.fps = 50;
    // Step 2 has an interval of 0, which holds it for good, so the step behind it is never
    // reached. The false comes from the clock, which refuses the first wait past 3500 ms.
    EXPECT_FALSE(player.play({step(2'500, {1, 2, 3, 4, 0}, false), step(0, {9, 9, 9, 9, 0}, false),
                              step(100, {7, 7, 7, 7, 0}, false)},
                             options));
    std::vector<std::int64_t> times;
    for (const auto& f : rec.frames) {
        times.push_back(f.dueNs / kMs);
        EXPECT_NE(f.values[0], 7) << "played past the hold";
    }
    // Twice more a frame apart, then every 900 ms; the hold likewise until the end.
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 20, 40, 940, 1840, 2500, 2520, 2540, 3440}));
}

TEST(ShowPlayer, AStepStartedAWholeStepLateGetsItsFullLength) {
    HandClock clock(10'000 * kMs);
    Recorded rec;
    light::ShowPlayer player(clock, rec.sink());
    light::ShowOptions options;
    options.repeats = 0;
    std::vector<light::ShowStep> steps = {step(10, {1, 0, 0, 0, 0}, false),
                                          step(20, {2, 0, 0, 0, 0}, false),
                                          step(30, {3, 0, 0, 0, 0}, false)};
    // The callback runs when a step starts, before the player waits for the next one, so the
    // lateness set for step 0 falls on the wait for step 1.
    player.setStepStarted([&](size_t i) {
        if (i == 0) {
            clock.lateOnNextWait(25 * kMs);  // the wait for step 1 comes 25 ms late
        }
    });
    player.play(steps, options);
    std::vector<std::int64_t> times;
    for (const auto& f : rec.frames) {
        times.push_back(f.dueNs / kMs);
    }
    // Step 1 was due at 10, came at 35: late by more than its 20 ms, so it starts afresh.
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 35, 55, 85}));
}

TEST(ShowPlayer, AKeepAliveAfterAStallIsOneFrameNotEveryOneMissed) {
    HandClock clock(10'000 * kMs);
    Recorded rec;
    light::ShowPlayer player(clock, rec.sink());
    light::ShowOptions options;
    options.repeats = 0;
    // The first wait is for the keep-alive at 900 ms and ends at 3900. Those due at 1800, 2700 and
    // 3600 are dropped; the next counts from the frame really sent, at 4800, and the show's end
    // closes the list at 5000.
    player.setStepStarted([&](size_t) { clock.lateOnNextWait(3'000 * kMs); });
    player.play({step(5'000, {1, 0, 0, 0, 0}, false)}, options);
    std::vector<std::int64_t> times;
    for (const auto& f : rec.frames) {
        times.push_back(f.dueNs / kMs);
    }
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 3'900, 4'800, 5'000}));
}

TEST(ShowPlayer, KeepingAShowThatShowedNothingSendsNothing) {
    HandClock clock(5'000 * kMs);
    Recorded rec;
    light::ShowPlayer player(clock, rec.sink());
    // An empty show counts as played to its end. No values were shown, so the two calls after it
    // have nothing to repeat; they must not send a dark frame in its stead.
    EXPECT_TRUE(player.play({}, light::ShowOptions{}));
    player.keepShowing(light::ShowOptions{});
    player.finishRepeats(light::ShowOptions{});
    EXPECT_TRUE(rec.frames.empty());
}

TEST(ShowPlayer, LateFadeFramesAreSkippedNotSentInABurst) {
    HandClock clock(10'000 * kMs);
    Recorded rec;
    light::ShowPlayer player(clock, rec.sink());
    light::ShowOptions options;
    options.fps = 100;
    player.setStepStarted([&](size_t) { clock.lateOnNextWait(35 * kMs); });
    player.play({step(100, {100, 0, 0, 0, 0}, true)}, options);
    std::vector<std::int64_t> times;
    for (const auto& f : rec.frames) {
        times.push_back(f.dueNs / kMs);
    }
    // Checked first because the lines below read the second and third frame.
    ASSERT_GE(times.size(), 3U);
    EXPECT_EQ(times[0], 0);
    EXPECT_EQ(times[1], 40);  // frame 1 (10 ms) came at 45: frames 1 to 3 are past, 4 is due
    // The value belongs to the time the frame was due, 40 of 100 ms, and not to the moment it
    // came. So the fade stays on its line however late a frame is.
    EXPECT_EQ(rec.frames[1].values[0], 40);
    EXPECT_EQ(times[2], 50);
}

// ---- The effect's steps as the fixture shows them ---------------------------------------

namespace {

brev::Show showOf(const std::string& bytes, light::Layout layout = light::Layout::Rgbw) {
    FileFolder folder;
    std::ostringstream err;
    std::istringstream in;
    std::ostringstream out;
    const auto file =
        brev::readEffectFile(folder.write("f.brev", bytes), brev::Streams{in, out, err}, "play");
    // An EXPECT, since an ASSERT cannot leave a function that returns a value. An unreadable file
    // therefore gives an empty Show, and the caller's check of the step count ends the test.
    EXPECT_TRUE(file) << err.str();
    return file ? brev::buildShow(*file, layout) : brev::Show{};
}

}  // namespace

TEST(PlayShow, StepsAreThoseOfTheEditorsPlayback) {
    const brev::Show show =
        showOf("#0,Test,0,#\r\n" +
               stepLine("100", "255", "EDGE", "0", "SMOOTH", "0", "EDGE", "EDGE", "65", "0") +
               // Neither kind: the channel keeps its kind from the row before.
               stepLine("abc", "0", "", "255", "x", "0", "SMOOTH", "SMOOTH", "27", "100") +
               // No duration: not copied, the previous step shows for 1000 ms.
               "$,,1,EDGE,1,EDGE,1,EDGE,0,EDGE,0,EDGE,30,50,0$\r\n" +
               stepLine("0", "10", "EDGE", "20", "EDGE", "30", "EDGE", "EDGE", "46", "50") +
               stepLine("100", "99", "EDGE", "99", "EDGE", "99", "EDGE", "EDGE", "65", "0"));
    // Five rows give four steps: the row with duration 0 holds for good, so the one behind it is
    // left out. The row without a duration still counts as a step.
    ASSERT_EQ(show.steps.size(), 4U);  // up to the hold
    EXPECT_EQ(show.heldAt, 3U);
    EXPECT_TRUE(show.failures.empty());
    EXPECT_EQ(show.steps[0].intervalMs, 100);
    EXPECT_EQ(show.steps[0].values, (ChannelValues{255, 0, 0, 0, 0}));
    // The fifth entry belongs to a channel that this layout does not have and stays false.
    EXPECT_EQ(show.steps[0].smooth, (std::array<bool, 5>{false, true, false, false, false}));
    // "abc" is no number, so the step gets 1000 ms and not the 100 of the row before.
    EXPECT_EQ(show.steps[1].intervalMs, 1000);
    EXPECT_EQ(show.steps[1].values, (ChannelValues{0, 0, 0, 255, 0}));
    // Red and green keep Edge and Smooth from the first row, because "" and "x" name no kind; blue
    // and white take the Smooth of their own row.
    EXPECT_EQ(show.steps[1].smooth, (std::array<bool, 5>{false, true, true, true, false}));
    EXPECT_EQ(show.steps[2].intervalMs, 1000);
    EXPECT_EQ(show.steps[2].values, show.steps[1].values);
    EXPECT_EQ(show.steps[3].intervalMs, 0);
    // Half white: 10, 20 and 30 are halved to 5, 10 and 15, and the white is 127.5, rounded up to
    // 128.
    EXPECT_EQ(show.steps[3].values, (ChannelValues{5, 10, 15, 128, 0}));
}

TEST(PlayShow, AStepWhoseShowingFailsKeepsWhatTheSwatchesShow) {
    const brev::Show show =
        showOf("#0,Test,0,#\r\n" +
               stepLine("100", "200", "EDGE", "100", "EDGE", "50", "EDGE", "EDGE", "65", "0") +
               // The green cell has no digits: red is shown with the old green and blue, and
               // the timer keeps the previous row's interval.
               stepLine("300", "20", "SMOOTH", "", "SMOOTH", "5", "SMOOTH", "SMOOTH", "27", "100") +
               stepLine("50", "1", "EDGE", "2", "EDGE", "3", "EDGE", "EDGE", "65", "0"));
    ASSERT_EQ(show.steps.size(), 3U);
    // The next row fails too: its red repaints while the green field is still empty.
    ASSERT_EQ(show.failures.size(), 2U);
    // Failures are kept by the step's index. Step 0 was shown without one, so the two stand under
    // 1 and 2.
    EXPECT_EQ(show.failures.at(1), "'' is not a valid integer value");
    EXPECT_EQ(show.failures.at(2), "'' is not a valid integer value");
    EXPECT_EQ(show.steps[1].intervalMs, 100);
    // The new red 20 meets the old green 100 and blue 50, and the white share is still the 0 of
    // the first row: the row's 27 and 100 were not reached.
    EXPECT_EQ(show.steps[1].values, (ChannelValues{20, 100, 50, 0, 0}));
    // Only the red kind was reached before the copy stopped.
    EXPECT_EQ(show.steps[1].smooth, (std::array<bool, 5>{true, false, false, false, false}));
    // Still the first row's interval: neither the 300 nor the 50 took effect, as both rows stopped
    // before theirs was set. The red of 1 does not show either.
    EXPECT_EQ(show.steps[2].intervalMs, 100);
    EXPECT_EQ(show.steps[2].values, show.steps[1].values);
}

TEST(PlayShow, LayoutsShareTheLookAndTheWhiteKind) {
    const std::string file = "#0,T,0,#\r\n" + stepLine("100", "100", "EDGE", "0", "EDGE", "0",
                                                       "EDGE", "SMOOTH", "40", "50");
    const brev::Show ww = showOf(file, light::Layout::Rgbww);
    ASSERT_EQ(ww.steps.size(), 1U);
    // The same numbers as the SplitOfHalfWhite case above: 4000 K at 50 % white, with red 100
    // halved to 50.
    EXPECT_EQ(ww.steps[0].values, (ChannelValues{50, 0, 0, 57, 71}));
    // An effect row has one kind for the white, and a layout with two white channels applies it to
    // both.
    EXPECT_EQ(ww.steps[0].smooth, (std::array<bool, 5>{false, false, false, true, true}));
}

// ---- brev play -------------------------------------------------------------------------

struct PlayUsageCase {
    const char* name;
    std::vector<std::string> args;  // FILE stands for a readable effect
    // A part of the text expected on the error stream; the rest of the message may change freely.
    const char* message;
};

void PrintTo(const PlayUsageCase& c, std::ostream* out) {
    *out << c.name;
}

class PlayUsage : public ::testing::TestWithParam<PlayUsageCase> {};

TEST_P(PlayUsage, RefusedWithStatus2AndSaysWhy) {
    FileFolder folder;
    const std::string path = folder.write(
        "f.brev",
        "#0,T,0,#\r\n" + stepLine("10", "1", "EDGE", "2", "EDGE", "3", "EDGE", "EDGE", "65", "0"));
    std::vector<std::string> args = {"play"};
    for (const std::string& a : GetParam().args) {
        // The path exists only once the folder is made, so the cases write FILE and it is put in
        // here. "-" and the path that does not exist pass through unchanged.
        args.push_back(a == "FILE" ? path : a);
    }
    const BrevResult result = runBrev(args);
    EXPECT_EQ(result.status, brev::kUsage);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    // Standard output must stay empty when a call is refused, so that the reason is found on the
    // error stream alone.
    EXPECT_EQ(result.out, "");
}

// The limits follow from the channels a fixture takes: five from 509 end at 513, four from 510 end
// at 513 too, and four from 1 reach into the fixture at 3. "1e3" is refused although it would mean
// 1000, and short addresses such as 127.1 are refused rather than filled up. The .invalid ending
// is reserved, so that name cannot be found on any network.
INSTANTIATE_TEST_SUITE_P(
    Options, PlayUsage,
    ::testing::Values(
        PlayUsageCase{"NoTarget", {"FILE"}, "--artnet HOST or --sacn"},
        PlayUsageCase{"BothTargets",
                      {"FILE", "--artnet", "127.0.0.1", "--sacn", "127.0.0.1"},
                      "exclude each other"},
        PlayUsageCase{"NoFile", {"--artnet", "127.0.0.1"}, "exactly one FILE"},
        PlayUsageCase{"ArtNetUniverseAbove15Bits",
                      {"FILE", "--artnet", "127.0.0.1", "--universe", "32768"},
                      "0 to 32767"},
        PlayUsageCase{
            "SacnUniverse0", {"FILE", "--sacn", "127.0.0.1", "--universe", "0"}, "1 to 63999"},
        PlayUsageCase{
            "AddressPast512", {"FILE", "--artnet", "127.0.0.1", "--address", "513"}, "1 to 512"},
        PlayUsageCase{"FixturePast512",
                      {"FILE", "--artnet", "127.0.0.1", "--address", "509", "--layout", "rgbww"},
                      "go past channel 512"},
        PlayUsageCase{"UnknownLayout",
                      {"FILE", "--artnet", "127.0.0.1", "--layout", "rgba"},
                      "rgbw, rgbww, rgb or rgbw-cct"},
        PlayUsageCase{
            "FpsAbove1000", {"FILE", "--artnet", "127.0.0.1", "--fps", "1001"}, "1 to 1000"},
        PlayUsageCase{
            "FpsNoNumber", {"FILE", "--artnet", "127.0.0.1", "--fps", "1e3"}, "1 to 1000"},
        PlayUsageCase{
            "Loops0", {"FILE", "--artnet", "127.0.0.1", "--loops", "0"}, "whole number from 1"},
        PlayUsageCase{"LoopsAndForever",
                      {"FILE", "--artnet", "127.0.0.1", "--loops", "2", "--forever"},
                      "exclude each other"},
        PlayUsageCase{"WatchStandardInput",
                      {"-", "--artnet", "127.0.0.1", "--watch"},
                      "--watch needs a FILE"},
        PlayUsageCase{"ArtNetOverIpv6", {"FILE", "--artnet", "::1"}, "IPv4 address"},
        PlayUsageCase{"ThreePartHost",
                      {"FILE", "--artnet", "1.2.3"},
                      "--artnet: \"1.2.3\" is not a dotted quad (four numbers from 0 to 255)"},
        PlayUsageCase{"ShortSacnHost", {"FILE", "--sacn", "127.1"}, "is not a dotted quad"},
        PlayUsageCase{"UnknownHost",
                      {"FILE", "--artnet", "nosuch.invalid"},
                      "cannot find the IPv4 address of \"nosuch.invalid\""},
        PlayUsageCase{"OverlappingFixtures",
                      {"FILE", "--artnet", "127.0.0.1", "--address", "1,3"},
                      "the fixtures at --address 1 and 3 share channels"},
        PlayUsageCase{"ListPast512",
                      {"FILE", "--artnet", "127.0.0.1", "--address", "1,510"},
                      "the fixture's 4 channels from --address 510 go past channel 512"},
        PlayUsageCase{"UnknownOption",
                      {"FILE", "--artnet", "127.0.0.1", "--fast"},
                      "unknown option '--fast'"},
        PlayUsageCase{
            "UnreadableFile", {"/nonexistent/x.brev", "--artnet", "127.0.0.1"}, "x.brev"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Play, HelpTellsTheOptionsAndTheMapping) {
    const BrevResult result = runBrev({"play", "--help"});
    EXPECT_EQ(result.status, brev::kOk);
    // Only key words are looked for, so the help may be reworded as long as each option, the
    // mapping and the exit status stay in it.
    for (const char* text : {"--artnet HOST", "--sacn [HOST]", "--universe N", "--address A",
                             "--layout L", "--loops N", "--forever", "--fps F", "--blackout",
                             "--watch", "linearly in mireds", "Exit status"}) {
        EXPECT_NE(result.out.find(text), std::string::npos) << text;
    }
}

namespace {

// The fixture's four channels from address A of each ArtDmx packet.
std::vector<ChannelValues> fixtureFrames(const std::vector<QByteArray>& packets, int address) {
    std::vector<ChannelValues> frames;
    for (const QByteArray& p : packets) {
        EXPECT_EQ(p.left(8), QByteArray("Art-Net\0", 8));
        // Starts at zero, so the fifth value, which a four-channel fixture does not send, compares
        // equal to the 0 in the expected lists.
        ChannelValues v{};
        for (int c = 0; c < 4; ++c) {
            // Addresses count from 1 and the slots start at byte 18, so address 100 begins at byte
            // 117.
            v[static_cast<size_t>(c)] = static_cast<std::uint8_t>(byteAt(p, 18 + address - 1 + c));
        }
        frames.push_back(v);
    }
    return frames;
}

}  // namespace

TEST(Play, SendsTheStepsToTheFixturesChannelsAndEndsWithStatus0) {
    Listener listener;
    FileFolder folder;
    const std::string path = folder.write(
        "f.brev", "#0,T,0,#\r\n" +
                      stepLine("20", "255", "EDGE", "0", "EDGE", "0", "EDGE", "EDGE", "65", "0") +
                      stepLine("20", "0", "EDGE", "0", "EDGE", "200", "EDGE", "EDGE", "65", "50"));
    // The run is over when this returns. Its packets wait in the listener's socket, which had to
    // be bound before the run so that none was lost.
    const BrevResult result =
        runBrev({"play", path, "--artnet", "127.0.0.1", "--port", std::to_string(listener.port()),
                 "--universe", "5", "--address", "100", "--blackout"});
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    const auto packets = listener.take(5);
    ASSERT_EQ(packets.size(), 5U);
    for (const QByteArray& p : packets) {
        EXPECT_EQ(byteAt(p, 14), 5);
        // The packet carries the whole universe even though the fixture uses four channels of it.
        EXPECT_EQ(bigEndian16(p, 16), 512);
    }
    // The steps are shorter than a frame: each once; the blackout three times.
    EXPECT_EQ(fixtureFrames(packets, 100), (std::vector<ChannelValues>{{255, 0, 0, 0, 0},
                                                                       {0, 0, 100, 128, 0},
                                                                       {0, 0, 0, 0, 0},
                                                                       {0, 0, 0, 0, 0},
                                                                       {0, 0, 0, 0, 0}}));
    // Byte 116 is channel 99; a fixture placed one channel too low would light it. In the second
    // step above, blue 200 at half white gives 100, and the white gives 128.
    EXPECT_EQ(byteAt(packets[0], 18 + 98), 0);  // the channel before the fixture
}

TEST(Play, EveryFixtureOfAnAddressListShowsTheSameValues) {
    Listener listener;
    FileFolder folder;
    const std::string path =
        folder.write("f.brev", "#0,T,0,#\r\n" + stepLine("20", "255", "EDGE", "10", "EDGE", "20",
                                                         "EDGE", "EDGE", "65", "0"));
    // The list is out of order on purpose, and the fixture at 509 takes 509 to 512, the last place
    // where four channels fit.
    const BrevResult result = runBrev({"play", path, "--artnet", "127.0.0.1", "--port",
                                       std::to_string(listener.port()), "--address", "509,1,200"});
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    const auto packets = listener.take(3);
    ASSERT_EQ(packets.size(), 3U);
    for (const QByteArray& p : packets) {
        std::vector<int> lit;
        for (int slot = 0; slot < 512; ++slot) {
            if (byteAt(p, 18 + slot) != 0) {
                lit.push_back(slot + 1);
            }
        }
        // Red, green and blue of each fixture; their white is 0.
        EXPECT_EQ(lit, (std::vector<int>{1, 2, 3, 200, 201, 202, 509, 510, 511}));
        for (const int address : {1, 200, 509}) {
            EXPECT_EQ(byteAt(p, 18 + address - 1), 255);
            EXPECT_EQ(byteAt(p, 18 + address), 10);
            EXPECT_EQ(byteAt(p, 18 + address + 1), 20);
        }
    }
}

TEST(Play, AStepThatCannotBeShownGivesStatus1AndItsLine) {
    Listener listener;
    FileFolder folder;
    const std::string path = folder.write(
        "f.brev", "#0,T,0,#\r\n" +
                      stepLine("10", "255", "EDGE", "0", "EDGE", "0", "EDGE", "EDGE", "65", "0") +
                      stepLine("10", "", "EDGE", "0", "EDGE", "0", "EDGE", "EDGE", "65", "0"));
    const BrevResult result =
        runBrev({"play", path, "--artnet", "127.0.0.1", "--port", std::to_string(listener.port())});
    EXPECT_EQ(result.status, brev::kProblems);
    EXPECT_NE(result.err.find(path + ":3: showing this step stops with the error"),
              std::string::npos)
        << result.err;
    // The bad step changes the status but does not stop the show: packets are still sent.
    EXPECT_EQ(listener.take(3).size(), 3U);
}

TEST(Play, AnEffectWithoutStepsPlaysNothing) {
    Listener listener;
    FileFolder folder;
    // The status is the one for problems and not for wrong usage, since the options are in order
    // and it is the file that has nothing to play.
    const BrevResult result = runBrev({"play", folder.write("f.brev", "#0,T,0,#"), "--sacn",
                                       "127.0.0.1", "--port", std::to_string(listener.port())});
    EXPECT_EQ(result.status, brev::kProblems);
    EXPECT_NE(result.err.find("no steps"), std::string::npos);
    EXPECT_TRUE(listener.takeNow().empty());  // not even the end of a stream never begun
}

TEST(Play, SacnTakesTheFileAfterItAsTheFileWhenNothingElseIs) {
    Listener listener;
    FileFolder folder;
    const std::string path = folder.write(
        "f.brev",
        "#0,T,0,#\r\n" + stepLine("10", "9", "EDGE", "0", "EDGE", "0", "EDGE", "EDGE", "65", "0"));
    // With a host: the host, then the file.
    const BrevResult result = runBrev({"play", "--sacn", "127.0.0.1", path, "--port",
                                       std::to_string(listener.port()), "--universe", "9"});
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    const auto packets = listener.take(6);
    // The step, the end (the same values, thrice in all) and the three that end the stream.
    ASSERT_EQ(packets.size(), 6U);
    for (size_t i = 0; i < packets.size(); ++i) {
        // 0 on the three packets with the step's values and 0x40 on the three that close the
        // stream.
        EXPECT_EQ(byteAt(packets[i], 112), i < 3 ? 0 : 0x40) << i;
    }
    EXPECT_EQ(bigEndian16(packets[0], 113), 9);
    // Byte 126 is the first slot, so without --address the fixture starts at channel 1.
    EXPECT_EQ(byteAt(packets[0], 126), 9);
}

namespace {

// Runs brev play on its own thread, as a user's shell would, until it returns.
class PlayInBackground {
public:
    // The arguments are moved into the thread's own function, so nothing of the caller's is used
    // after this returns. The function keeps `this`, so the object has to stay where it was built.
    explicit PlayInBackground(std::vector<std::string> args)
        : m_thread([this, args = std::move(args)] { m_result = runBrev(args); }) {}
    // Joins a run that was not interrupted, as when a test leaves early: destroying a std::thread
    // that is still joinable ends the whole process.
    ~PlayInBackground() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    // Ctrl+C, delivered on the thread that plays.
    BrevResult interrupt() {
        // Left to its default, SIGINT ends the process. The tests therefore wait for a packet
        // before they call this, so that the run is already under way.
        std::raise(SIGINT);
        // The result may be read only after the join, which is what orders the thread's write
        // before the read; there is no lock. It also leaves the destructor nothing to join.
        m_thread.join();
        return m_result;
    }

private:
    // Must stay declared before the thread: members are built in this order, and the thread may
    // write the result as soon as it starts.
    BrevResult m_result;
    std::thread m_thread;
};

// Waits for a packet whose red channel (the fixture at channel 1) is `red`, and
// gives the packets up to it.
std::vector<QByteArray> untilRed(Listener& listener, int red) {
    std::vector<QByteArray> seen;
    QElapsedTimer waited;
    waited.start();
    // A limit of ten seconds, checked between takes. One take can wait about four seconds itself,
    // so a failing call may last somewhat longer.
    while (waited.elapsed() < 10'000) {
        for (const QByteArray& p : listener.take(1)) {
            seen.push_back(p);
            if (byteAt(p, 18) == red) {
                // Packets of the same take that stand behind the match are dropped; what arrives
                // later stays for the listener's next reader.
                return seen;
            }
        }
    }
    // Marks the test as failed but lets it go on, so the caller still reaches its interrupt and
    // the run in the background is ended.
    ADD_FAILURE() << "no packet with red " << red;
    return seen;
}

// Duration 0 makes the single step a hold, so the run lasts until it is interrupted and no end
// frame gets in the way.
std::string heldEffect(const std::string& red) {
    return "#0,T,0,#\r\n" + stepLine("0", red, "EDGE", "0", "EDGE", "0", "EDGE", "EDGE", "65", "0");
}

}  // namespace

TEST(Play, CtrlCEndsAHeldRunWithStatus0AndBlackout) {
    Listener listener;
    FileFolder folder;
    const std::string path = folder.write("f.brev", heldEffect("77"));
    PlayInBackground play({"play", path, "--artnet", "127.0.0.1", "--port",
                           std::to_string(listener.port()), "--blackout"});
    // Waiting for 77 proves that the hold is being shown before the signal is raised.
    untilRed(listener, 77);
    const BrevResult result = play.interrupt();
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    const auto after = listener.take(1);
    ASSERT_FALSE(after.empty());
    // The last packet is looked at, because repeats of the held 77 may still stand before the
    // blackout in the socket.
    EXPECT_EQ(byteAt(after.back(), 18), 0);
}

TEST(Play, WatchPlaysTheFileAgainWhenASaveReplacesIt) {
    Listener listener;
    FileFolder folder;
    const std::string path = folder.write("f.brev", heldEffect("11"));
    PlayInBackground play({"play", path, "--artnet", "127.0.0.1", "--port",
                           std::to_string(listener.port()), "--watch"});
    untilRed(listener, 11);
    // As the editor saves: a new file written beside, then put in the old one's place.
    QSaveFile save(QString::fromStdString(path));
    // QSaveFile writes to a temporary file, and the old one stays in place until commit renames
    // the new one over it. The watch must thus cope with a path that suddenly names another file.
    ASSERT_TRUE(save.open(QIODevice::WriteOnly));
    save.write(QByteArray::fromStdString(heldEffect("22")));
    ASSERT_TRUE(save.commit());
    const auto seen = untilRed(listener, 22);
    const BrevResult result = play.interrupt();
    EXPECT_EQ(result.status, brev::kOk) << result.err;
    // Between the two versions no packet may show anything else: no dark frame while the file is
    // read again, and no value from a file only half there.
    for (const QByteArray& p : seen) {
        EXPECT_TRUE(byteAt(p, 18) == 11 || byteAt(p, 18) == 22);
    }
}

int main(int argc, char** argv) {
    // Must exist before the first Qt socket is used and live until the tests are done, so it is a
    // local of main and is built first.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

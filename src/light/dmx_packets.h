#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

// The two ways DMX-512 reaches a lighting network: ArtDmx packets of Art-Net 4 and
// data packets of ANSI E1.31 (sACN). Pure byte layouts; light/dmx_sender.h sends them.
namespace light {

constexpr int kDmxSlots = 512;
using DmxData = std::array<std::uint8_t, kDmxSlots>;

// ---- Art-Net 4: ArtDmx --------------------------------------------------------------

namespace artnet {

constexpr std::uint16_t kPort = 6454;
constexpr std::uint16_t kOpDmx = 0x5000;  // sent little-endian
constexpr std::uint8_t kProtVer = 14;
constexpr std::uint16_t kMaxPortAddress = 0x7FFF;  // 15 bits: Net, Sub-Net, Universe

// Byte offsets of the ArtDmx fields.
enum Offset : int {
    kId = 0,        // "Art-Net" and a NUL, 8 bytes
    kOpCodeLo = 8,  // OpCode, low byte first
    kOpCodeHi = 9,
    kProtVerHi = 10,
    kProtVerLo = 11,
    kSequence = 12,  // 1 to 255, wrapping to 1; 0 would turn reordering off
    kPhysical = 13,  // the input port the data came from: informative only
    kSubUni = 14,    // low byte of the Port-Address
    kNet = 15,       // its high 7 bits
    kLengthHi = 16,  // number of slots, even, 2 to 512
    kLengthLo = 17,
    kData = 18,
};

// The length field for a frame of `slotCount` slots: even, 2 to 512.
int dmxLength(int slotCount);

// The ArtDmx packet carrying the first dmxLength(slotCount) slots of data.
QByteArray dmxPacket(std::uint8_t sequence, std::uint8_t physical, std::uint16_t portAddress,
                     const DmxData& data, int slotCount);

// The sequence number after `sequence`: 1 to 255 and round again.
constexpr std::uint8_t nextSequence(std::uint8_t sequence) {
    return sequence >= 255 ? 1 : static_cast<std::uint8_t>(sequence + 1);
}

}  // namespace artnet

// ---- ANSI E1.31: data packet ----------------------------------------------------------

namespace e131 {

constexpr std::uint16_t kPort = 5568;
constexpr std::uint16_t kMinUniverse = 1;
constexpr std::uint16_t kMaxUniverse = 63999;
constexpr std::uint8_t kDefaultPriority = 100;
constexpr std::uint32_t kVectorRootData = 0x00000004;
constexpr std::uint32_t kVectorFramingData = 0x00000002;
constexpr std::uint8_t kVectorDmpSetProperty = 0x02;
constexpr std::uint8_t kAddressDataType = 0xA1;
constexpr std::uint8_t kOptionPreview = 0x80;
constexpr std::uint8_t kOptionStreamTerminated = 0x40;
constexpr std::uint8_t kOptionForceSync = 0x20;
constexpr int kSourceNameBytes = 64;
// A source ends its stream with this many packets marked as terminated.
constexpr int kTerminatedPackets = 3;

using Cid = std::array<std::uint8_t, 16>;

// Byte offsets of the fields of the three layers.
enum Offset : int {
    // Root layer
    kPreambleSize = 0,      // 0x0010
    kPostambleSize = 2,     // 0x0000
    kPacketIdentifier = 4,  // "ASC-E1.17" and three NULs, 12 bytes
    kRootFlagsLength = 16,  // 0x7 in the high nibble, the length from here on
    kRootVector = 18,       // 4 bytes
    kCid = 22,              // 16 bytes
    // Framing layer
    kFramingFlagsLength = 38,
    kFramingVector = 40,  // 4 bytes
    kSourceName = 44,     // 64 bytes, UTF-8, NUL-terminated
    kPriority = 108,
    kSyncAddress = 109,  // 2 bytes, 0: no synchronisation
    kSequenceNumber = 111,
    kOptions = 112,
    kUniverse = 113,  // 2 bytes
    // DMP layer
    kDmpFlagsLength = 115,
    kDmpVector = 117,
    kAddressTypeDataType = 118,
    kFirstPropertyAddress = 119,  // 2 bytes, 0
    kAddressIncrement = 121,      // 2 bytes, 1
    kPropertyValueCount = 123,    // 2 bytes: the START code and the slots
    kStartCode = 125,
    kData = 126,
};

constexpr std::uint8_t kPacketIdentifierBytes[12] = {0x41, 0x53, 0x43, 0x2D, 0x45, 0x31,
                                                     0x2E, 0x31, 0x37, 0x00, 0x00, 0x00};

struct DataHeader {
    Cid cid{};
    QString sourceName;
    std::uint8_t priority = kDefaultPriority;
    std::uint16_t syncAddress = 0;
    std::uint8_t sequence = 0;
    std::uint8_t options = 0;
    std::uint16_t universe = kMinUniverse;
};

// The data packet carrying START code 0 and the first `slotCount` slots (1 to 512).
QByteArray dataPacket(const DataHeader& header, const DmxData& data, int slotCount);

// The multicast group of a universe: 239.255.hi.lo.
QString multicastGroup(std::uint16_t universe);

// A random CID, a version 4 UUID.
Cid randomCid();

}  // namespace e131

}  // namespace light

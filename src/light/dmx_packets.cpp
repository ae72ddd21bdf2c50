/*
 * Builds the bytes of Art-Net and E1.31 (sACN) packets that carry DMX slots; sending them and
 * counting sequence numbers is left to the caller. Each builder fixes the packet's size first,
 * zero-filled, then writes fields at named offsets, so a field it skips stays 0. The size has to
 * be final before the E1.31 length fields are written, as they are worked out from it.
 */
#include "light/dmx_packets.h"

#include <algorithm>
#include <cstring>

#include <QRandomGenerator>

namespace light {

namespace {

// High byte first: 0x1234 is stored as 0x12, 0x34. The packet must already reach past offset + 1.
void putBigEndian16(QByteArray& packet, int offset, std::uint16_t value) {
    packet[offset] = static_cast<char>(value >> 8);
    packet[offset + 1] = static_cast<char>(value & 0xFF);
}

void putBigEndian32(QByteArray& packet, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        packet[offset + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
    }
}

// An ACN PDU's flags and length: 0x7 in the high nibble, then the length in 12 bits.
void putFlagsLength(QByteArray& packet, int offset) {
    // Counts from the field itself to the packet's end, which fits all three nested PDUs because
    // each runs to the end. With 622 bytes left the field becomes 0x726E.
    const int length = static_cast<int>(packet.size()) - offset;
    putBigEndian16(packet, offset, static_cast<std::uint16_t>(0x7000 | (length & 0x0FFF)));
}

}  // namespace

namespace artnet {

// Art-Net wants an even length of at least 2: 0 gives 2, 7 gives 8 and 512 stays 512.
int dmxLength(int slotCount) {
    const int clamped = std::clamp(slotCount, 2, kDmxSlots);
    return clamped + (clamped & 1);
}

QByteArray dmxPacket(std::uint8_t sequence, std::uint8_t physical, std::uint16_t portAddress,
                     const DmxData& data, int slotCount) {
    const int length = dmxLength(slotCount);
    QByteArray packet(kData + length, '\0');
    std::memcpy(packet.data() + kId, "Art-Net", 8);  // the NUL included
    // The opcode goes low byte first, unlike the length further down, which is big-endian.
    packet[kOpCodeLo] = static_cast<char>(kOpDmx & 0xFF);
    packet[kOpCodeHi] = static_cast<char>(kOpDmx >> 8);
    packet[kProtVerHi] = 0;
    packet[kProtVerLo] = static_cast<char>(kProtVer);
    packet[kSequence] = static_cast<char>(sequence);
    packet[kPhysical] = static_cast<char>(physical);
    // Keeps the address within its 15 bits, then splits it: 0x0123 gives SubUni 0x23 and Net 0x01.
    portAddress &= kMaxPortAddress;
    packet[kSubUni] = static_cast<char>(portAddress & 0xFF);
    packet[kNet] = static_cast<char>(portAddress >> 8);
    putBigEndian16(packet, kLengthHi, static_cast<std::uint16_t>(length));
    // Copies the rounded length, so an odd slotCount also sends the slot after the last one asked
    // for.
    std::memcpy(packet.data() + kData, data.data(), static_cast<std::size_t>(length));
    return packet;
}

}  // namespace artnet

namespace e131 {

QByteArray dataPacket(const DataHeader& header, const DmxData& data, int slotCount) {
    slotCount = std::clamp(slotCount, 1, kDmxSlots);
    QByteArray packet(kData + slotCount, '\0');
    putBigEndian16(packet, kPreambleSize, 0x0010);
    putBigEndian16(packet, kPostambleSize, 0x0000);
    std::memcpy(packet.data() + kPacketIdentifier, kPacketIdentifierBytes,
                sizeof kPacketIdentifierBytes);
    putFlagsLength(packet, kRootFlagsLength);
    putBigEndian32(packet, kRootVector, kVectorRootData);
    std::memcpy(packet.data() + kCid, header.cid.data(), header.cid.size());

    putFlagsLength(packet, kFramingFlagsLength);
    putBigEndian32(packet, kFramingVector, kVectorFramingData);
    // At most 63 bytes of the name, cut at a whole UTF-8 character, so that a NUL ends it.
    QByteArray name = header.sourceName.toUtf8();
    int cut = std::min<int>(static_cast<int>(name.size()), kSourceNameBytes - 1);
    // A byte of the form 10xxxxxx at the cut means a character began before it. If a two-byte
    // character starts at byte 62, the cut moves from 63 to 62 and drops it whole. A name that
    // fits is not shortened.
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    std::memcpy(packet.data() + kSourceName, name.constData(), static_cast<std::size_t>(cut));
    packet[kPriority] = static_cast<char>(header.priority);
    putBigEndian16(packet, kSyncAddress, header.syncAddress);
    packet[kSequenceNumber] = static_cast<char>(header.sequence);
    packet[kOptions] = static_cast<char>(header.options);
    putBigEndian16(packet, kUniverse, header.universe);

    putFlagsLength(packet, kDmpFlagsLength);
    packet[kDmpVector] = static_cast<char>(kVectorDmpSetProperty);
    packet[kAddressTypeDataType] = static_cast<char>(kAddressDataType);
    putBigEndian16(packet, kFirstPropertyAddress, 0x0000);
    putBigEndian16(packet, kAddressIncrement, 0x0001);
    // The start code counts as a property value too, so 512 slots give 513.
    putBigEndian16(packet, kPropertyValueCount, static_cast<std::uint16_t>(1 + slotCount));
    packet[kStartCode] = 0;
    std::memcpy(packet.data() + kData, data.data(), static_cast<std::size_t>(slotCount));
    return packet;
}

// The universe's two bytes become the last two parts of the address: 300 is 0x012C and gives
// 239.255.1.44.
QString multicastGroup(std::uint16_t universe) {
    return QStringLiteral("239.255.%1.%2").arg(universe >> 8).arg(universe & 0xFF);
}

// Each call draws a new identifier from the system's random source, so a sender that is to stay
// one source must keep its own.
Cid randomCid() {
    Cid cid{};
    QRandomGenerator* random = QRandomGenerator::system();
    for (auto& byte : cid) {
        byte = static_cast<std::uint8_t>(random->bounded(256));
    }
    cid[6] = static_cast<std::uint8_t>((cid[6] & 0x0F) | 0x40);  // version 4
    cid[8] = static_cast<std::uint8_t>((cid[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return cid;
}

}  // namespace e131

}  // namespace light

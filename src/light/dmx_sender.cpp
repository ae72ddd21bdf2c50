#include "light/dmx_sender.h"

#include <QRandomGenerator>
#include <QVariant>

namespace light {

QHostAddress sacnMulticastAddress(std::uint16_t universe) {
    return QHostAddress(e131::multicastGroup(universe));
}

DmxSender::DmxSender(const Target& target, const QString& sourceName) : m_target(target) {
    if (m_target.port == 0) {
        m_target.port = target.protocol == Protocol::ArtNet ? artnet::kPort : e131::kPort;
    }
    m_header.cid = e131::randomCid();
    m_header.sourceName = sourceName;
    m_header.universe = target.universe;
    // Receivers keep the last sequence number per source: a run must not start
    // where an earlier one left off.
    m_header.sequence = static_cast<std::uint8_t>(QRandomGenerator::system()->bounded(256));
    // Bound now, so that the first frame does not wait for the socket to be made.
    m_socket.bind(target.address.protocol() == QAbstractSocket::IPv6Protocol
                      ? QHostAddress(QHostAddress::AnyIPv6)
                      : QHostAddress(QHostAddress::AnyIPv4),
                  0);
    if (target.address.isMulticast()) {
        m_socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    }
}

bool DmxSender::write(const QByteArray& packet) {
    const qint64 written = m_socket.writeDatagram(packet, m_target.address, m_target.port);
    if (written != packet.size()) {
        m_error = m_socket.errorString();
        return false;
    }
    return true;
}

bool DmxSender::send(const DmxData& data, int slotCount) {
    m_started = true;
    m_last = data;
    m_lastSlots = slotCount;
    if (m_target.protocol == Protocol::ArtNet) {
        const QByteArray packet =
            artnet::dmxPacket(m_artSequence, 0, m_target.universe, data, slotCount);
        m_artSequence = artnet::nextSequence(m_artSequence);
        return write(packet);
    }
    const QByteArray packet = e131::dataPacket(m_header, data, slotCount);
    ++m_header.sequence;
    return write(packet);
}

bool DmxSender::finish() {
    if (m_target.protocol != Protocol::Sacn || !m_started) {
        return true;  // Art-Net has no end of stream; a stream never begun needs none
    }
    bool ok = true;
    m_header.options |= e131::kOptionStreamTerminated;
    for (int i = 0; i < e131::kTerminatedPackets; ++i) {
        ok &= write(e131::dataPacket(m_header, m_last, m_lastSlots));
        ++m_header.sequence;
    }
    m_header.options &= static_cast<std::uint8_t>(~e131::kOptionStreamTerminated);
    return ok;
}

}  // namespace light

#pragma once

#include <cstdint>
#include <memory>

#include <QHostAddress>
#include <QString>
#include <QUdpSocket>

#include "light/dmx_packets.h"
#include "light/protocol.h"

namespace light {

// Why a datagram did not leave: for a while (a full buffer: the next try may pass) or
// for good (no route, an unreachable host, no permission: every next try fails too).
enum class SendFailure { None, Passing, Lasting };

// The kind of a system error number (errno, or WSAGetLastError() on Windows).
SendFailure sendFailureKind(int systemError);

// Sends one universe's frames to a host (or, for sACN, to the universe's multicast
// group) with the sequence numbers, source identity and stream end each standard asks.
class DmxSender {
public:
    struct Target {
        Protocol protocol = Protocol::ArtNet;
        QHostAddress address;        // for sACN multicast: the universe's group
        std::uint16_t universe = 0;  // Art-Net Port-Address from 0, sACN universe from 1
        std::uint16_t port = 0;      // 0: the protocol's own
    };

    explicit DmxSender(const Target& target, const QString& sourceName = QStringLiteral("brev"));

    // Sends the first `slotCount` slots; false when the socket refused the datagram.
    // A passing refusal is tried again a few times within a millisecond or so before
    // it counts; failure() then tells which kind it was.
    bool send(const DmxData& data, int slotCount);
    // Ends an sACN stream: the last data again, marked as terminated, three times.
    bool finish();

    // Whether the socket could be made and bound; errorString() tells why not.
    bool isReady() const { return m_ready; }
    // The system's reason for the last refusal.
    const QString& errorString() const { return m_error; }
    // The kind of the last send's failure (None after a send that went out).
    SendFailure failure() const { return m_failure; }
    const e131::Cid& cid() const { return m_header.cid; }

private:
    bool write(const QByteArray& packet);

    Target m_target;
    QUdpSocket m_socket;
    std::uint8_t m_artSequence = 1;
    e131::DataHeader m_header;
    bool m_started = false;
    DmxData m_last{};
    int m_lastSlots = 1;
    QByteArray m_packet;  // the last datagram, for the next frame to rewrite
    int m_packetSlots = 0;
    QString m_error;
    SendFailure m_failure = SendFailure::None;
    // The receiver's address as the system takes it (a sockaddr_storage).
    alignas(8) unsigned char m_to[128]{};
    int m_toLength = 0;
    bool m_connected = false;
    bool m_ready = false;
    qintptr m_fd = -1;  // the socket's, once bound
};

// The multicast group of an sACN universe as an address.
QHostAddress sacnMulticastAddress(std::uint16_t universe);

}  // namespace light

#include "light/dmx_sender.h"

#include <algorithm>
#include <cstring>

#include <QRandomGenerator>
#include <QVariant>

#ifdef _WIN32
#include <winsock2.h>
// After winsock2.h, whose types it uses.
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#include <ctime>
#endif

namespace light {

namespace {

// Tries of a datagram refused for a passing reason, each after a short wait.
constexpr int kPassingTries = 4;

#ifdef _WIN32
int lastSystemError() {
    return WSAGetLastError();
}
QString systemReason(int error) {
    return qt_error_string(error);
}
#else
int lastSystemError() {
    return errno;
}
QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}
#endif

}  // namespace

SendFailure sendFailureKind(int systemError) {
#ifdef _WIN32
    switch (systemError) {
        case 0:
            return SendFailure::None;
        case WSAEWOULDBLOCK:
        case WSAENOBUFS:
        case WSAEINTR:
        case WSAEINPROGRESS:
            return SendFailure::Passing;
        default:
            return SendFailure::Lasting;
    }
#else
    switch (systemError) {
        case 0:
            return SendFailure::None;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case ENOBUFS:
        case ENOMEM:
        case EINTR:
            return SendFailure::Passing;
        default:
            // No route, an unreachable host or network, no permission, a bad address:
            // the next datagram meets the same.
            return SendFailure::Lasting;
    }
#endif
}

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
    // Bound now, so that the first frame does not wait for the socket to be made. The
    // system picks the port to send from; where it has none left (every one in use),
    // the sender is not ready and says why.
    if (!m_socket.bind(target.address.protocol() == QAbstractSocket::IPv6Protocol
                           ? QHostAddress(QHostAddress::AnyIPv6)
                           : QHostAddress(QHostAddress::AnyIPv4),
                       0)) {
        m_failure = SendFailure::Lasting;
        m_error = m_socket.errorString();
        return;
    }
    m_ready = true;
    m_fd = m_socket.socketDescriptor();
    if (target.address.isMulticast()) {
        m_socket.setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
    }
    // The address in the system's form, once, not for every datagram.
    static_assert(sizeof(sockaddr_storage) <= sizeof m_to, "room for any address");
    if (m_target.address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* six = reinterpret_cast<sockaddr_in6*>(m_to);
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(m_target.port);
        const Q_IPV6ADDR bytes = m_target.address.toIPv6Address();
        std::memcpy(&six->sin6_addr, bytes.c, sizeof bytes.c);
        bool numeric = false;
        const uint scope = m_target.address.scopeId().toUInt(&numeric);
        six->sin6_scope_id = numeric ? scope : 0;
        m_toLength = sizeof(sockaddr_in6);
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(m_to);
        four->sin_family = AF_INET;
        four->sin_port = htons(m_target.port);
        four->sin_addr.s_addr = htonl(m_target.address.toIPv4Address());
        m_toLength = sizeof(sockaddr_in);
    }
#ifndef _WIN32
    // A socket fixed to its one receiver keeps the route it found: a datagram is not
    // routed anew each frame. Where that fails, each datagram names its receiver.
    const qintptr fd = m_fd;
    m_connected =
        fd != -1 && ::connect(static_cast<int>(fd), reinterpret_cast<const sockaddr*>(m_to),
                              static_cast<socklen_t>(m_toLength)) == 0;
#endif
}

bool DmxSender::write(const QByteArray& packet) {
    const qintptr fd = m_fd;
    if (!m_ready || fd == -1) {
        m_failure = SendFailure::Lasting;
        if (m_error.isEmpty()) {
            m_error = m_socket.errorString();
        }
        return false;
    }
    [[maybe_unused]] bool refusedOnce = false;
    [[maybe_unused]] bool refixed = false;
    for (int attempt = 1;; ++attempt) {
#ifdef _WIN32
        const int sent =
            ::sendto(static_cast<SOCKET>(fd), packet.constData(), static_cast<int>(packet.size()),
                     0, reinterpret_cast<const sockaddr*>(m_to), m_toLength);
#else
        const ssize_t sent = m_connected
                                 ? ::send(static_cast<int>(fd), packet.constData(),
                                          static_cast<size_t>(packet.size()), MSG_NOSIGNAL)
                                 : ::sendto(static_cast<int>(fd), packet.constData(),
                                            static_cast<size_t>(packet.size()), MSG_NOSIGNAL,
                                            reinterpret_cast<const sockaddr*>(m_to),
                                            static_cast<socklen_t>(m_toLength));
        // A fixed socket is told of an earlier datagram that found no one listening
        // (as an unfixed one never is); this datagram did not leave: send it again.
        if (sent < 0 && errno == ECONNREFUSED && m_connected && !refusedOnce) {
            refusedOnce = true;
            --attempt;
            continue;
        }
#endif
        if (sent == packet.size()) {
            m_failure = SendFailure::None;
            return true;
        }
        const int error = sent < 0 ? lastSystemError() : 0;
        m_failure = sent < 0 ? sendFailureKind(error) : SendFailure::Passing;
        m_error = sent < 0 ? systemReason(error) : QStringLiteral("the datagram was cut");
#ifndef _WIN32
        // The route or the machine's own address may have changed since the socket was
        // fixed: fixed anew, once, to what holds now.
        if (m_failure == SendFailure::Lasting && m_connected && !refixed) {
            refixed = true;
            sockaddr none{};
            none.sa_family = AF_UNSPEC;
            ::connect(static_cast<int>(fd), &none, sizeof none);
            m_connected = ::connect(static_cast<int>(fd), reinterpret_cast<const sockaddr*>(m_to),
                                    static_cast<socklen_t>(m_toLength)) == 0;
            --attempt;
            continue;
        }
#endif
        if (m_failure != SendFailure::Passing || attempt >= kPassingTries) {
            return false;
        }
        // A full buffer empties within a fraction of a millisecond.
#ifdef _WIN32
        Sleep(0);
#else
        pollfd writable{static_cast<int>(fd), POLLOUT, 0};
        if (error == EAGAIN || error == EWOULDBLOCK) {
            ::poll(&writable, 1, 1);
        } else {
            const timespec pause{0, 250'000};
            ::nanosleep(&pause, nullptr);
        }
#endif
    }
}

bool DmxSender::send(const DmxData& data, int slotCount) {
    m_started = true;
    m_last = data;
    m_lastSlots = slotCount;
    // The datagram is made once for a length; each frame after rewrites only what
    // changes: the sequence number, the options and the slots.
    const bool made = !m_packet.isEmpty() && m_packetSlots == slotCount;
    m_packetSlots = slotCount;
    if (m_target.protocol == Protocol::ArtNet) {
        if (made) {
            char* bytes = m_packet.data();
            bytes[artnet::kSequence] = static_cast<char>(m_artSequence);
            std::memcpy(bytes + artnet::kData, data.data(),
                        static_cast<std::size_t>(artnet::dmxLength(slotCount)));
        } else {
            m_packet = artnet::dmxPacket(m_artSequence, 0, m_target.universe, data, slotCount);
        }
        m_artSequence = artnet::nextSequence(m_artSequence);
        return write(m_packet);
    }
    if (made) {
        char* bytes = m_packet.data();
        bytes[e131::kSequenceNumber] = static_cast<char>(m_header.sequence);
        bytes[e131::kOptions] = static_cast<char>(m_header.options);
        std::memcpy(bytes + e131::kData, data.data(),
                    static_cast<std::size_t>(std::clamp(slotCount, 1, kDmxSlots)));
    } else {
        m_packet = e131::dataPacket(m_header, data, slotCount);
    }
    ++m_header.sequence;
    return write(m_packet);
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

/*
 * Turns light settings into the sender's target. An sACN setting without a host goes straight to
 * its universe's multicast group; every other one passes its host text through a lookup that tries
 * the cheap, exact readings first and asks the system's resolver last. That last step can block
 * while the resolver works. Failures come back as an empty optional, with the reason in the
 * caller's string.
 */
#include "light/network_target.h"

#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
// After winsock2.h, whose types it uses.
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cerrno>
#endif

namespace light {

namespace {

std::string inQuotes(const std::string& text) {
    return "\"" + text + "\"";
}

#ifdef _WIN32
void startWinsock() {
    // The static's initializer runs once, even with several threads calling; Winsock must be
    // started before getaddrinfo() is used.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;
}
#endif

}  // namespace

std::optional<QHostAddress> lookUpHost(const std::string& text, bool ipv4Only, std::string* error) {
    // Lets each failure leave in one return statement; error may be null.
    const auto fail = [&](const std::string& why) -> std::optional<QHostAddress> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    const std::string notFound = std::string("cannot find the ") + (ipv4Only ? "IPv4 " : "") +
                                 "address of " + inQuotes(text);
    if (const auto why = hostTextProblem(text)) {
        return fail(*why);
    }
    if (const auto quad = dottedQuad(text)) {
        return QHostAddress(*quad);
    }
    if (text.find(':') != std::string::npos) {
        if (ipv4Only) {
            return fail(notFound);
        }
        QHostAddress address(QString::fromStdString(text));
        return address;
    }
#ifdef _WIN32
    startWinsock();
#endif
    addrinfo hints{};
    hints.ai_family = ipv4Only ? AF_INET : AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing an address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(text.c_str(), nullptr, &hints, &found);
    if (status != 0 || !found) {
#ifdef _WIN32
        // getaddrinfo() gives a Winsock error number.
        const std::string reason = qt_error_string(status).toStdString();
#else
        // With EAI_SYSTEM the cause is in errno, so it is read before other calls can change it.
        const std::string reason =
            status == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(status);
#endif
        return fail(notFound + ": " + reason);
    }
    std::optional<QHostAddress> first;
    std::optional<QHostAddress> other;
    // Keeps the first address of each family, so IPv4 wins even when listed after IPv6.
    for (const addrinfo* a = found; a; a = a->ai_next) {
        QHostAddress address(a->ai_addr);
        if (address.protocol() == QAbstractSocket::IPv4Protocol) {
            if (!first) {
                first = address;
            }
        } else if (!other && address.protocol() == QAbstractSocket::IPv6Protocol) {
            other = address;
        }
    }
    ::freeaddrinfo(found);
    if (first) {
        return first;
    }
    if (other && !ipv4Only) {
        return other;
    }
    return fail(notFound);
}

std::optional<DmxSender::Target> targetOf(const LightSettings& settings, std::string* error) {
    DmxSender::Target target;
    target.protocol = settings.protocol;
    target.universe = settings.universe;
    target.port = settings.port;
    if (settings.protocol == Protocol::Sacn && settings.host.empty()) {
        target.address = sacnMulticastAddress(settings.universe);
        return target;
    }
    // Art-Net is sent over IPv4 only; sACN may also use IPv6.
    const auto address = lookUpHost(settings.host, settings.protocol == Protocol::ArtNet, error);
    if (!address) {
        return std::nullopt;
    }
    target.address = *address;
    return target;
}

}  // namespace light

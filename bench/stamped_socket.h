#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

// A UDP socket bound to a free port of 127.0.0.1 whose datagrams carry the kernel's
// arrival time (SO_TIMESTAMPNS), with room for a burst of frames; `port` is set to
// the port it got.
inline int openStampedLoopbackSocket(std::uint16_t& port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    const int buffer = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

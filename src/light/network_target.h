#pragma once

#include <optional>
#include <string>

#include <QHostAddress>

#include "light/dmx_sender.h"
#include "light/light_settings.h"

// Host texts turned into addresses, for the sender: the part of the light that needs
// Qt Network, which the editor loads only once it has a light to send to.
namespace light {

// The address of a host text: a dotted quad or an IPv6 address as it stands, a name
// through the system's resolver (IPv4 first; only IPv4 with ipv4Only). Prints nothing
// and needs no event loop. On failure gives nothing and, in *error, why, as in
// "cannot find the IPv4 address of \"name\"".
std::optional<QHostAddress> lookUpHost(const std::string& text, bool ipv4Only, std::string* error);

// Where the sender sends: the host looked up, or the universe's multicast group.
std::optional<DmxSender::Target> targetOf(const LightSettings& settings, std::string* error);

}  // namespace light

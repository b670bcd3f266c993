#pragma once

#include <string>
#include <string_view>

namespace eggfall {

/// The desktop's answer to "is there a network": some interface other than
/// loopback is up.
bool HasNetworkInterfaceUp();

/// The host part of an address such as "http://user@[::1]:8765/x" ("::1");
/// empty when there is none.
std::string HostOfUrl(std::string_view url);

/// True when `host` names this machine through loopback: "localhost" (and
/// names below it), 127.0.0.0/8, "::1", or an IPv4-mapped loopback.
bool IsLoopbackHost(std::string_view host);

}  // namespace eggfall

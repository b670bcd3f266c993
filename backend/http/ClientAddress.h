#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HttpServer.h"

namespace eggfall::backend {

// Who sent a request: the peer, or, when the peer is one of `trustedProxies`
// (the front, nginx), the address the front names in X-Real-IP, else the
// last address of X-Forwarded-For (the one the front itself added). A header
// from any other peer is ignored, and so is a value that is not an address:
// a client cannot pick its own address.
std::string ClientOf(const HttpRequest& request, const std::vector<std::string>& trustedProxies);

// The part of an address one client controls, for counting: an IPv4 address
// whole, an IPv6 address by its /64 (one household, host or customer is
// handed a /64 and may pick any of its 2^64 addresses), "2001:db8:1:2::/64";
// an IPv4 address written as IPv6 (::ffff:a.b.c.d) as IPv4. Anything else as
// it is, cut at 64 bytes.
std::string RateKeyOf(std::string_view address);

}  // namespace eggfall::backend

/*
 * Works out which address a request counts for, and reduces an address to the key its requests are
 * counted under. Both rely on inet_pton() to tell real addresses from other text.
 */
#include "ClientAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace eggfall::backend {
namespace {

bool IsAddress(std::string_view text) {
  // INET6_ADDRSTRLEN includes the terminating zero, so text of that length is already too long.
  if (text.empty() || text.size() >= INET6_ADDRSTRLEN) {
    return false;
  }
  std::string copy(text);
  unsigned char bytes[16];
  return inet_pton(AF_INET, copy.c_str(), bytes) == 1 ||
         inet_pton(AF_INET6, copy.c_str(), bytes) == 1;
}

}  // namespace

std::string ClientOf(const HttpRequest& request, const std::vector<std::string>& trustedProxies) {
  // Compared as plain text, so a proxy must be listed exactly as `remote` spells it.
  if (std::find(trustedProxies.begin(), trustedProxies.end(), request.remote) ==
      trustedProxies.end()) {
    return request.remote;
  }
  std::string_view real = TrimBlanks(request.Header("x-real-ip"));
  if (IsAddress(real)) {
    return std::string(real);
  }
  std::string_view forwarded = request.Header("x-forwarded-for");
  // From "a, b" this takes "b"; without a comma the whole value is used.
  std::size_t comma = forwarded.rfind(',');
  std::string_view last =
      TrimBlanks(comma == std::string_view::npos ? forwarded : forwarded.substr(comma + 1));
  if (IsAddress(last)) {
    return std::string(last);
  }
  return request.remote;
}

std::string RateKeyOf(std::string_view address) {
  if (address.size() < INET6_ADDRSTRLEN && address.find(':') != std::string_view::npos) {
    std::string copy(address);
    unsigned char bytes[16];
    if (inet_pton(AF_INET6, copy.c_str(), bytes) == 1) {
      static const unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
      char text[INET6_ADDRSTRLEN];
      // Ten zero bytes and two of 0xff mark an IPv4 address, held in the last four.
      if (std::memcmp(bytes, kMappedPrefix, sizeof kMappedPrefix) == 0) {
        inet_ntop(AF_INET, bytes + 12, text, sizeof text);
        return text;
      }
      // Clears the lower 64 bits, so all addresses of one /64 share a key.
      std::memset(bytes + 8, 0, 8);
      inet_ntop(AF_INET6, bytes, text, sizeof text);
      return std::string(text) + "/64";
    }
  }
  return std::string(address.substr(0, 64));
}

}  // namespace eggfall::backend

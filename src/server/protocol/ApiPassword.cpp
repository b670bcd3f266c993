#include "server/protocol/ApiPassword.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace eggfall {
namespace {

std::string HexDigest(const EVP_MD* type, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, type, nullptr);
  return LowerHex(digest, length);
}

}  // namespace

std::string LowerHex(const unsigned char* bytes, std::size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(count * 2, '0');
  for (std::size_t i = 0; i < count; ++i) {
    hex[2 * i] = kDigits[bytes[i] >> 4];
    hex[2 * i + 1] = kDigits[bytes[i] & 0x0f];
  }
  return hex;
}

std::string ApiPassword(std::string_view signedText) {
  return HexDigest(EVP_sha1(), HexDigest(EVP_md5(), signedText));
}

bool SignaturesEqual(std::string_view expected, std::string_view given) {
  if (expected.size() != given.size()) {
    return false;
  }
  return CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace eggfall

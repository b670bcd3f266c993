#include "server/protocol/ApiPassword.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace eggfall {
namespace {

// The digests fetched once per process and one context per thread: given the
// built-in EVP_md5() / EVP_sha1(), OpenSSL looks the algorithm up again and
// allocates a context for every digest, which cost more than the hashing of
// a request's few bytes.
const EVP_MD* Fetched(const char* name, const EVP_MD* builtIn) {
  EVP_MD* fetched = EVP_MD_fetch(nullptr, name, nullptr);
  return fetched != nullptr ? fetched : builtIn;
}

std::string HexDigest(const EVP_MD* type, std::string_view data) {
  struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };
  thread_local std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (context == nullptr || EVP_DigestInit_ex2(context.get(), type, nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    EVP_Digest(data.data(), data.size(), digest, &length, type, nullptr);
  }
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
  static const EVP_MD* const md5 = Fetched("MD5", EVP_md5());
  static const EVP_MD* const sha1 = Fetched("SHA1", EVP_sha1());
  return HexDigest(sha1, HexDigest(md5, signedText));
}

bool SignaturesEqual(std::string_view expected, std::string_view given) {
  if (expected.size() != given.size()) {
    return false;
  }
  return CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0;
}

}  // namespace eggfall

/*
 * Makes the texts a player's key signs, checks such signatures with Ed25519 and adds key and
 * signature to a request URL. Each text starts with a common label and the action name, followed
 * by that action's values, each framed on its own. Signer and verifier must build the text with
 * the same function, as one differing byte makes the signature fail. Keys and signatures travel as
 * lower-case hex and become raw bytes only inside VerifyPlayerSignature.
 */
#include "server/protocol/PlayerSignature.h"

#include <openssl/evp.h>

#include <optional>

#include "server/protocol/Actions.h"
#include "server/protocol/PercentEncoding.h"
#include "server/protocol/RunRequests.h"

namespace eggfall {
namespace {

// With the action name after it, this keeps a signature for one purpose from counting for another,
// such as a ticket signature on an upload.
constexpr std::string_view kLabel = "eggfall player key";

bool IsLowerHexOf(std::string_view text, std::size_t digits) {
  if (text.size() != digits) {
    return false;
  }
  for (char c : text) {
    // Upper-case digits are refused, so a key or signature has just one accepted spelling.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// Expects lower-case hex of even length, which the caller has checked beforehand; the digits are
// not tested here. For example "3f" gives 3 * 16 + 15 = 63.
std::string Bytes(std::string_view hex) {
  std::string out;
  out.reserve(hex.size() / 2);
  auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
  }
  return out;
}

}  // namespace

std::string PlayerTicketText(std::string_view userId, std::string_view playerKeyHex) {
  return FramedText(kLabel) + FramedText(kRunTicketAction) + FramedText(userId) +
         FramedText(playerKeyHex);
}

std::string PlayerUploadText(std::string_view userId, std::string_view nonce,
                             std::string_view bodyDigestHex) {
  return FramedText(kLabel) + FramedText(kUploadRunAction) + FramedText(userId) +
         FramedText(nonce) + FramedText(bodyDigestHex);
}

std::string PlayerLoginText(std::string_view userId, std::string_view firstName,
                            std::string_view lastName) {
  return FramedText(kLabel) + FramedText("login") + FramedText(userId) + FramedText(firstName) +
         FramedText(lastName);
}

bool IsPlayerKeyHex(std::string_view text) {
  return IsLowerHexOf(text, 64);
}

bool IsPlayerSignatureHex(std::string_view text) {
  return IsLowerHexOf(text, 128);
}

bool VerifyPlayerSignature(std::string_view publicKeyHex, std::string_view message,
                           std::string_view signatureHex) {
  // Has to come before the decoding: it guarantees valid digits for Bytes, and lengths of 32 bytes
  // for the key and 64 for the signature.
  if (!IsPlayerKeyHex(publicKeyHex) || !IsPlayerSignatureHex(signatureHex)) {
    return false;
  }
  const std::string key = Bytes(publicKeyHex);
  const std::string signature = Bytes(signatureHex);
  EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  if (pkey == nullptr) {
    return false;
  }
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // Ed25519 does its own hashing, so no digest is named and the whole message goes in with one
  // call. Only a result of 1 means valid; OpenSSL reports a mismatch or an error with other
  // values.
  const bool valid =
      context != nullptr && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1 &&
      EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) == 1;
  // Both frees run whether or not the signature held, and freeing a null context does nothing.
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(pkey);
  return valid;
}

std::string WithPlayerSignature(std::string url, std::string_view signatureHex,
                                std::string_view playerKeyHex) {
  // The url must already have a query, because each fragment starts with "&". Empty arguments add
  // nothing, so with both empty the url comes back unchanged.
  if (!playerKeyHex.empty()) {
    url += KeyFragment(kPlayerKeyKey);
    url += PercentEncode(playerKeyHex);
  }
  if (!signatureHex.empty()) {
    url += KeyFragment(kPlayerSigKey);
    url += PercentEncode(signatureHex);
  }
  return url;
}

}  // namespace eggfall

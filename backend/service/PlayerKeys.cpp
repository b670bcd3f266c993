#include "PlayerKeys.h"

#include <chrono>

#include "server/protocol/PlayerSignature.h"
#include "server/protocol/RunRequests.h"

namespace eggfall::backend {
namespace {

std::string_view Given(const ParsedQuery& query, std::string_view key) {
  const std::string* value = query.Find(key);
  return value == nullptr ? std::string_view() : std::string_view(*value);
}

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr const char* kOtherKey = "another key is registered for this player";
constexpr const char* kUnsigned = "this player's key must sign the request";
constexpr const char* kWrongSignature = "the player's signature does not match";

}  // namespace

std::string PlayerKeys::CheckTicket(std::string_view userId, const ParsedQuery& query) {
  const std::string_view key = Given(query, kPlayerKeyKey);
  const std::string_view signature = Given(query, kPlayerSigKey);
  std::optional<std::string> registered = storage_.PlayerPublicKey(userId);
  if (!registered) {
    if (key.empty() && signature.empty()) {
      return {};  // a game that speaks only the protocol
    }
    if (!VerifyPlayerSignature(key, PlayerTicketText(userId, key), signature)) {
      return std::string(kWrongSignature);
    }
    // Two first tickets at once: the one stored first is the player's.
    registered = storage_.RegisterPlayerKey(userId, key, NowMs());
    return *registered == key ? std::string() : std::string(kOtherKey);
  }
  if (signature.empty()) {
    return kUnsigned;
  }
  if (!key.empty() && key != *registered) {
    return kOtherKey;
  }
  if (!VerifyPlayerSignature(*registered, PlayerTicketText(userId, *registered), signature)) {
    return kWrongSignature;
  }
  return {};
}

std::string PlayerKeys::CheckUpload(std::string_view userId, std::string_view nonce,
                                    std::string_view body, const ParsedQuery& query) {
  std::optional<std::string> registered = storage_.PlayerPublicKey(userId);
  if (!registered) {
    return {};
  }
  const std::string_view signature = Given(query, kPlayerSigKey);
  if (signature.empty()) {
    return kUnsigned;
  }
  if (!VerifyPlayerSignature(*registered, PlayerUploadText(userId, nonce, Sha256Hex(body)),
                             signature)) {
    return kWrongSignature;
  }
  return {};
}

bool PlayerKeys::MayRename(std::string_view userId, std::string_view firstName,
                           std::string_view lastName, const ParsedQuery& query) {
  std::optional<std::string> registered = storage_.PlayerPublicKey(userId);
  return !registered ||
         VerifyPlayerSignature(*registered, PlayerLoginText(userId, firstName, lastName),
                               Given(query, kPlayerSigKey));
}

}  // namespace eggfall::backend

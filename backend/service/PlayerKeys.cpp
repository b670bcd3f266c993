/*
 * Decides whether a request made in a player's name carries the signature of the key registered
 * for that id, and moves such a key from a guest id to a social one. Each check rebuilds the text
 * that had to be signed, reads the registered key from storage and verifies the signature against
 * it. CheckTicket and Move can give an id its first key; until then CheckUpload and MayRename let
 * the id pass. The object holds nothing but the storage reference, so every call sees the keys as
 * storage has them at that moment.
 */
#include "PlayerKeys.h"

#include <chrono>

#include "server/protocol/PlayerSignature.h"
#include "server/protocol/RunRequests.h"

namespace eggfall::backend {
namespace {

// The view points into the string held by `query`, so it must not outlive it. A missing parameter
// and an empty one look the same to the callers.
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
constexpr const char* kStale = "the move was signed too long ago or in the future";
constexpr const char* kReplayed = "this move was made already";
constexpr const char* kUnknownGuest = "no key is registered for the guest id";
constexpr const char* kNotGuestsKey = "another key is registered for the guest id";
constexpr const char* kWrongGuestSignature = "the guest id's signature does not match";
constexpr const char* kSocialUnsigned =
    "the key registered for the social id did not sign the move";

}  // namespace

std::string PlayerKeys::CheckTicket(std::string_view userId, const ParsedQuery& query) {
  const std::string_view key = Given(query, kPlayerKeyKey);
  const std::string_view signature = Given(query, kPlayerSigKey);
  std::optional<std::string> registered = storage_.PlayerPublicKey(userId);
  if (!registered) {
    // Only when both are missing does the request count as unsigned; a key or a signature sent
    // alone goes on to the verification.
    if (key.empty() && signature.empty()) {
      return {};  // a game that speaks only the protocol
    }
    if (!VerifyPlayerSignature(key, PlayerTicketText(userId, key), signature)) {
      return std::string(kWrongSignature);
    }
    // Two first tickets at once: the one stored first is the player's.
    registered = storage_.RegisterPlayerKey(userId, key, NowMs());
    // Storage hands back the key that is registered after the call. If another ticket won with a
    // different key, this one is refused although its own signature was right.
    return *registered == key ? std::string() : std::string(kOtherKey);
  }
  if (signature.empty()) {
    return kUnsigned;
  }
  // Once a key is registered the ticket may leave it out, but one that is sent has to be the same.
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
  // The signed text holds the body's hash along with the user id and the nonce, so a signature
  // made for one record does not fit other bytes or another ticket.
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

PlayerKeys::MoveAnswer PlayerKeys::Move(const VerifiedKeyMove& move, std::int64_t nowMs) {
  // Both ends of the window are allowed: a move signed exactly kKeyMoveWindowMs ago, or that far
  // ahead, still passes.
  if (move.signedAtMs < nowMs - kKeyMoveWindowMs || move.signedAtMs > nowMs + kKeyMoveWindowMs) {
    return {403, kStale};
  }
  const std::string statement =
      PlayerKeyMoveText(move.guestId, move.socialId, move.playerKey, move.signedAtMs);
  PlayerKeyMove stored;
  stored.guestId = move.guestId;
  stored.socialId = move.socialId;
  stored.publicKeyHex = move.playerKey;
  // The digest identifies the move. The signing time is part of the statement, so the same move
  // signed again at another millisecond is a new one.
  stored.statementDigest = Sha256Hex(statement);
  stored.signedAtMs = move.signedAtMs;
  stored.nowMs = nowMs;
  // Before the keys: once made, the guest id holds no key, and a replay
  // should hear what it is.
  if (storage_.PlayerKeyMoveMade(stored.statementDigest)) {
    return {409, kReplayed};
  }
  std::optional<std::string> guestKey = storage_.PlayerPublicKey(move.guestId);
  if (!guestKey) {
    return {404, kUnknownGuest};
  }
  if (*guestKey != move.playerKey) {
    return {403, kNotGuestsKey};
  }
  if (!VerifyPlayerSignature(*guestKey, statement, move.guestSig)) {
    return {403, kWrongGuestSignature};
  }
  // The social key seen here, or its absence, goes to storage with the move, which can then answer
  // SocialChanged if it no longer holds.
  stored.socialKeyHex = storage_.PlayerPublicKey(move.socialId);
  if (stored.socialKeyHex &&
      !VerifyPlayerSignature(*stored.socialKeyHex, statement, move.socialSig)) {
    return {403, kSocialUnsigned};
  }
  // The checks above are separate reads, so another request may come in between; storage therefore
  // has its own outcomes for a replay or a changed key, answered like the same findings above.
  switch (storage_.MovePlayerKey(stored)) {
    case PlayerKeyMoveOutcome::Moved:
      return {};
    case PlayerKeyMoveOutcome::Replayed:
      return {409, kReplayed};
    case PlayerKeyMoveOutcome::GuestChanged:
      return {404, kUnknownGuest};
    case PlayerKeyMoveOutcome::SocialChanged:
      return {403, kSocialUnsigned};
  }
  return {500, "the move's outcome is unknown"};
}

}  // namespace eggfall::backend

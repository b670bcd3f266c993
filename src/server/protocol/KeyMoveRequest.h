#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/protocol/QueryString.h"
#include "server/protocol/RequestVerifier.h"

namespace eggfall {

// A social sign-in takes the player's registered key from the guest id to
// the social id. The request is signed with the shared key as the run
// requests are (HMAC-SHA256 over length-framed values), and carries the
// player's own signatures of one statement naming both ids, the key and the
// time it was signed (PlayerKeyMoveText):
//   action=movePlayerKey&apiKey=<64 hex>&userId=<social id>&guestId=<id>
//   &playerKey=<64 hex>&signedAt=<ms since 1970>&guestSig=<128 hex>
//   [&socialSig=<128 hex>]
// guestSig is by the key registered for the guest id; socialSig by the key
// registered for the social id, when one is. The server takes a statement
// once and only within kKeyMoveWindowMs of its time.
inline constexpr std::string_view kMovePlayerKeyAction = "movePlayerKey";
inline constexpr std::string_view kGuestIdKey = "guestId";
inline constexpr std::string_view kSignedAtKey = "signedAt";
inline constexpr std::string_view kGuestSigKey = "guestSig";
inline constexpr std::string_view kSocialSigKey = "socialSig";

// Wide enough for a device clock that is a little off, short enough that a
// statement somebody kept unsent soon stops counting.
inline constexpr std::int64_t kKeyMoveWindowMs = 24LL * 3600 * 1000;

// What both of the player's keys sign.
std::string PlayerKeyMoveText(std::string_view guestId, std::string_view socialId,
                              std::string_view playerKeyHex, std::int64_t signedAtMs);

// Path and query to append to the base address; `socialSig` is left out when
// empty.
std::string KeyMoveRequest(std::string_view sharedKey, std::string_view socialId,
                           std::string_view guestId, std::string_view playerKeyHex,
                           std::int64_t signedAtMs, std::string_view guestSig,
                           std::string_view socialSig);

struct VerifiedKeyMove {
  Verdict verdict = Verdict::BadRequest;
  std::string error;  // why it was refused; empty when accepted
  std::string socialId;
  std::string guestId;
  std::string playerKey;
  std::int64_t signedAtMs = 0;
  std::string guestSig;
  std::string socialSig;  // empty when not given
  bool accepted() const { return verdict == Verdict::Accepted; }
};

// The server's check of the request's form and shared-key signature (the
// player's signatures are checked against the stored keys later): both ids
// well-formed and different, the key 64 and each signature 128 lower-case hex
// digits, the time plain decimal. The shared key never appears in `error`.
VerifiedKeyMove VerifyKeyMoveRequest(const ParsedQuery& query, std::string_view sharedKey,
                                     const ValueLimits& limits = {});

}  // namespace eggfall

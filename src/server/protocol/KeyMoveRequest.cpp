/*
 * Builds and checks the request that moves a player's key from a guest id to a social id. Both
 * directions compute the apiKey value through SharedSignature, so they agree on which values are
 * signed and in what order. PlayerKeyMoveText gives the separate statement that the player's own
 * keys sign. The verifier checks the form of the values first and the shared signature last, and
 * fills in its result only after every check has passed.
 */
#include "server/protocol/KeyMoveRequest.h"

#include <charconv>

#include "server/protocol/Actions.h"
#include "server/protocol/ApiPassword.h"
#include "server/protocol/PercentEncoding.h"
#include "server/protocol/PlayerSignature.h"
#include "server/protocol/RunRequests.h"
#include "server/protocol/TextCharacters.h"

namespace eggfall {
namespace {

// First frame of the player's statement. Changing it changes the signed text, so signatures made
// over the old text would no longer verify.
constexpr std::string_view kLabel = "eggfall player key";

std::string SharedSignature(std::string_view sharedKey, std::string_view socialId,
                            std::string_view guestId, std::string_view playerKeyHex,
                            std::string_view signedAt) {
  // The social id comes before the guest id here, the reverse of PlayerKeyMoveText. Reordering the
  // frames changes the signature, so a client and a server with different orders would refuse each
  // other. The time is signed as text, exactly as it stands in the query.
  return HmacSha256Hex(sharedKey, FramedText(kMovePlayerKeyAction) + FramedText(socialId) +
                                      FramedText(guestId) + FramedText(playerKeyHex) +
                                      FramedText(signedAt));
}

// Why `value` may not be an id, or empty when it may.
std::string IdProblem(std::string_view key, const std::string* value, const ValueLimits& limits) {
  const std::string name = "'" + std::string(key) + "'";
  if (value == nullptr) {
    return "missing " + name;
  }
  if (value->empty()) {
    return name + " is empty";
  }
  // The limit counts bytes, not characters, so an id with multi-byte UTF-8 letters reaches it
  // sooner.
  if (value->size() > limits.maxUserIdBytes) {
    return name + " longer than " + std::to_string(limits.maxUserIdBytes) + " bytes";
  }
  if (auto refused = FirstRefusedInId(*value)) {
    return name + " holds " + CodePointName(*refused) + " (" + RuleFor(*refused)->what +
           "), which it may not";
  }
  return {};
}

// Plain decimal milliseconds: no sign, no leading zero, at most 15 digits.
std::optional<std::int64_t> ParseMs(std::string_view text) {
  // Fifteen digits always fit in 64 bits, so the parse below cannot overflow. A lone "0" passes,
  // while "007" is refused.
  if (text.empty() || text.size() > 15 || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end has to be compared as well:
  // "12a" parses as 12 but leaves the "a" over.
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string PlayerKeyMoveText(std::string_view guestId, std::string_view socialId,
                              std::string_view playerKeyHex, std::int64_t signedAtMs) {
  return FramedText(kLabel) + FramedText(kMovePlayerKeyAction) + FramedText(guestId) +
         FramedText(socialId) + FramedText(playerKeyHex) + FramedText(std::to_string(signedAtMs));
}

std::string KeyMoveRequest(std::string_view sharedKey, std::string_view socialId,
                           std::string_view guestId, std::string_view playerKeyHex,
                           std::int64_t signedAtMs, std::string_view guestSig,
                           std::string_view socialSig) {
  const std::string signedAt = std::to_string(signedAtMs);
  std::string url(kServicesScriptPath);
  url += "?action=";
  url += kMovePlayerKeyAction;
  url += "&apiKey=";
  // The signature is made over the plain values; percent-encoding is applied only where they are
  // written into the URL.
  url += SharedSignature(sharedKey, socialId, guestId, playerKeyHex, signedAt);
  url += KeyFragment(kUserIdKey);
  url += PercentEncode(socialId);
  url += KeyFragment(kGuestIdKey);
  url += PercentEncode(guestId);
  url += KeyFragment(kPlayerKeyKey);
  url += PercentEncode(playerKeyHex);
  url += KeyFragment(kSignedAtKey);
  // Needs no encoding, since it is plain decimal text. It is the same string that was signed
  // above.
  url += signedAt;
  url += KeyFragment(kGuestSigKey);
  url += PercentEncode(guestSig);
  if (!socialSig.empty()) {
    url += KeyFragment(kSocialSigKey);
    url += PercentEncode(socialSig);
  }
  return url;
}

VerifiedKeyMove VerifyKeyMoveRequest(const ParsedQuery& query, std::string_view sharedKey,
                                     const ValueLimits& limits) {
  VerifiedKeyMove move;
  // Starts from a fresh result, so a refusal carries a verdict and a reason but none of the
  // request's values.
  auto refuse = [](Verdict verdict, std::string error) {
    VerifiedKeyMove refused;
    refused.verdict = verdict;
    refused.error = std::move(error);
    return refused;
  };
  const std::string* socialId = query.Find(kUserIdKey);
  const std::string* guestId = query.Find(kGuestIdKey);
  // The social id is checked first, and the first problem found is the one reported. Passing this
  // loop also proves both pointers non-null, which the comparison below relies on.
  for (auto [key, value] : {std::pair{kUserIdKey, socialId}, std::pair{kGuestIdKey, guestId}}) {
    if (std::string problem = IdProblem(key, value, limits); !problem.empty()) {
      return refuse(Verdict::BadRequest, problem);
    }
  }
  if (*socialId == *guestId) {
    return refuse(Verdict::BadRequest, "'guestId' and 'userId' are the same id");
  }
  const std::string* key = query.Find(kPlayerKeyKey);
  if (key == nullptr || !IsPlayerKeyHex(*key)) {
    return refuse(Verdict::BadRequest, "'playerKey' is not 64 lower-case hex digits");
  }
  const std::string* signedAt = query.Find(kSignedAtKey);
  // A missing time and a malformed one both end as nullopt and share one error text.
  std::optional<std::int64_t> signedAtMs = signedAt ? ParseMs(*signedAt) : std::nullopt;
  if (!signedAtMs) {
    return refuse(Verdict::BadRequest, "'signedAt' is not milliseconds in plain decimal");
  }
  const std::string* guestSig = query.Find(kGuestSigKey);
  if (guestSig == nullptr || !IsPlayerSignatureHex(*guestSig)) {
    return refuse(Verdict::BadRequest, "'guestSig' is not 128 lower-case hex digits");
  }
  const std::string* socialSig = query.Find(kSocialSigKey);
  // Leaving this key out is allowed, but a key that is present needs all 128 digits, so an empty
  // value is refused.
  if (socialSig != nullptr && !IsPlayerSignatureHex(*socialSig)) {
    return refuse(Verdict::BadRequest, "'socialSig' is not 128 lower-case hex digits");
  }
  const std::string* signature = query.Find(kApiKeyKey);
  // From here on refusals are Forbidden instead of BadRequest: the request is well formed, but its
  // signature is missing or does not match.
  if (signature == nullptr || signature->empty()) {
    return refuse(Verdict::Forbidden, "missing signature");
  }
  // Recomputed from the received text of the time, not from the parsed number, so both sides hash
  // the same characters. A signature of another length compares as unequal.
  if (!SignaturesEqual(SharedSignature(sharedKey, *socialId, *guestId, *key, *signedAt),
                       *signature)) {
    return refuse(Verdict::Forbidden, "wrong signature");
  }
  move.verdict = Verdict::Accepted;
  move.socialId = *socialId;
  move.guestId = *guestId;
  move.playerKey = *key;
  move.signedAtMs = *signedAtMs;
  move.guestSig = *guestSig;
  // Empty text stands for a signature that was not given, so the caller can tell the two cases
  // apart.
  move.socialSig = socialSig ? *socialSig : std::string();
  return move;
}

}  // namespace eggfall

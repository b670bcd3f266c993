/*
 * Builds the two run requests and checks them on arrival, with both sides taking the expected
 * signature from RunTicketSignature or UploadRunSignature, so a change there changes both at once.
 * The signed text is a chain of FramedText pieces that opens with the action name, which keeps a
 * ticket's signature from fitting an upload. An incoming query goes through ParseQuery and
 * RunRequestKindNamed to the second VerifyRunRequest, which callers with a parsed query enter
 * directly. ReadRunTicketAnswer serves the asking side and takes a ticket whole or not at all.
 */
#include "server/protocol/RunRequests.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>

#include "server/protocol/Actions.h"
#include "server/protocol/AnswerReader.h"
#include "server/protocol/ApiPassword.h"
#include "server/protocol/PercentEncoding.h"
#include "server/protocol/TextCharacters.h"

namespace eggfall {
namespace {

// An empty text passes, so the caller has to check the length, as IsRunNonce does.
bool IsLowerHex(std::string_view text) {
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// Plain decimal digits, no sign, no leading zeros, at most `maxValue`.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t maxValue) {
  // 20 digits are the length of the largest 64-bit value, 18446744073709551615. "0" passes, "007"
  // does not.
  if (text.empty() || text.size() > 20 || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // `end` short of the text's end means trailing characters, as in "12a". A 20-digit number too
  // large for 64 bits comes back as an error from from_chars, not as a wrapped value.
  if (error != std::errc() || end != text.data() + text.size() || value > maxValue) {
    return std::nullopt;
  }
  return value;
}

// The action and signature go in unencoded, as a plain name and hex digits need no escapes; the
// user id may hold anything and is encoded.
std::string RequestStart(std::string_view action, std::string_view signature,
                         std::string_view userId) {
  std::string url(kServicesScriptPath);
  url += "?action=";
  url += action;
  url += "&apiKey=";
  url += signature;
  url += KeyFragment(kUserIdKey);
  url += PercentEncode(userId);
  return url;
}

}  // namespace

// "ab" and "c" give "2:ab;1:c;" while "a" and "bc" give "1:a;2:bc;", though both pairs would join
// to "abc" unframed. The length decides where a value ends, so a value may itself hold ":" or ";".
std::string FramedText(std::string_view value) {
  std::string framed = std::to_string(value.size());
  framed += ':';
  framed += value;
  framed += ';';
  return framed;
}

std::string Sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return LowerHex(digest, length);
}

std::string HmacSha256Hex(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length);
  return LowerHex(digest, length);
}

// For the user id "u" the signed text is "12:getRunTicket;1:u;". The id goes in unencoded, as the
// server sees it after decoding.
std::string RunTicketSignature(std::string_view sharedKey, std::string_view userId) {
  return HmacSha256Hex(sharedKey, FramedText(kRunTicketAction) + FramedText(userId));
}

// The order of the pieces is part of the signature. The body counts only through its digest, so
// changing one byte of it changes the result.
std::string UploadRunSignature(std::string_view sharedKey, std::string_view userId,
                               std::string_view nonce, std::string_view bodyDigest) {
  return HmacSha256Hex(sharedKey, FramedText(kUploadRunAction) + FramedText(userId) +
                                      FramedText(nonce) + FramedText(bodyDigest));
}

std::string RunTicketRequest(std::string_view sharedKey, std::string_view userId) {
  return RequestStart(kRunTicketAction, RunTicketSignature(sharedKey, userId), userId);
}

// Hashes `body` here, so the caller must POST exactly these bytes; any later change to them makes
// the signature fail.
std::string UploadRunRequest(std::string_view sharedKey, std::string_view userId,
                             std::string_view nonce, std::string_view body) {
  std::string url = RequestStart(
      kUploadRunAction, UploadRunSignature(sharedKey, userId, nonce, Sha256Hex(body)), userId);
  url += KeyFragment(kNonceKey);
  url += PercentEncode(nonce);
  return url;
}

bool IsRunNonce(std::string_view text) {
  return text.size() == 32 && IsLowerHex(text);
}

std::optional<RunTicketAnswer> ReadRunTicketAnswer(std::string_view body) {
  auto answer = ParseAnswer(body);
  if (!answer) {
    return std::nullopt;
  }
  const nlohmann::json& result = MemberOf(*answer, "result");
  if (!result.is_object()) {
    return std::nullopt;
  }
  RunTicketAnswer ticket;
  ticket.nonce = ReadText(result, "nonce");
  // Bounded to 32 bits here, so the cast below loses nothing.
  auto seed = ParseUnsigned(ReadText(result, "seed"), 0xffffffffu);
  // At most ten years of 365 days, 315360000 seconds, which still fits the unsigned arithmetic.
  auto expiresIn = ParseUnsigned(ReadText(result, "expiresIn"), 10u * 365 * 24 * 3600);
  if (!IsRunNonce(ticket.nonce) || !seed || !expiresIn) {
    return std::nullopt;
  }
  ticket.seed = static_cast<std::uint32_t>(*seed);
  ticket.expiresIn = static_cast<std::int64_t>(*expiresIn);
  return ticket;
}

// The first piece that starts with "action=" decides, even if it names something else. Its value
// is compared undecoded, so an escaped spelling such as "upload%52un" gives nullopt here, although
// ParseQuery would decode it.
std::optional<RunRequestKind> RunRequestKindOf(std::string_view rawQuery) {
  while (!rawQuery.empty()) {
    std::size_t amp = rawQuery.find('&');
    std::string_view piece = rawQuery.substr(0, amp);
    if (piece.starts_with("action=")) {
      // 7 is the length of "action=".
      piece.remove_prefix(7);
      return RunRequestKindNamed(piece);
    }
    // This was the last piece. Without the break, npos + 1 would wrap to 0, nothing would be
    // removed and the loop would never end.
    if (amp == std::string_view::npos) {
      break;
    }
    rawQuery.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

VerifiedRunRequest VerifyRunRequest(std::string_view rawQuery, std::string_view sharedKey,
                                    std::string_view body, const ValueLimits& limits,
                                    const QueryLimits& queryLimits) {
  auto badRequest = [](std::string error) {
    VerifiedRunRequest request;
    request.error = std::move(error);
    return request;
  };
  ParsedQuery query = ParseQuery(rawQuery, queryLimits);
  if (!query.ok()) {
    return badRequest(query.error);
  }
  const std::string* action = query.Find(kActionKey);
  if (action == nullptr) {
    return badRequest("missing 'action'");
  }
  std::optional<RunRequestKind> kind = RunRequestKindNamed(*action);
  if (!kind) {
    return badRequest("unknown action");
  }
  return VerifyRunRequest(*kind, query, sharedKey, body, limits);
}

// An exact, case-sensitive match, shared by the raw scan and the check of the decoded query.
std::optional<RunRequestKind> RunRequestKindNamed(std::string_view action) {
  if (action == kRunTicketAction) {
    return RunRequestKind::Ticket;
  }
  if (action == kUploadRunAction) {
    return RunRequestKind::Upload;
  }
  return std::nullopt;
}

VerifiedRunRequest VerifyRunRequest(RunRequestKind kind, const ParsedQuery& query,
                                    std::string_view sharedKey, std::string_view body,
                                    const ValueLimits& limits) {
  VerifiedRunRequest request;
  // Clears the id and nonce, so a refused request hands on neither; `kind` stays set.
  auto refuse = [&request](Verdict verdict, std::string error) {
    request.verdict = verdict;
    request.error = std::move(error);
    request.userId.clear();
    request.nonce.clear();
    return request;
  };
  request.kind = kind;
  const std::string* userId = query.Find(kUserIdKey);
  if (userId == nullptr) {
    return refuse(Verdict::BadRequest, "missing 'userId'");
  }
  if (userId->empty()) {
    return refuse(Verdict::BadRequest, "'userId' is empty");
  }
  // Bounds the text before FirstRefusedInId decodes it.
  if (userId->size() > limits.maxUserIdBytes) {
    return refuse(Verdict::BadRequest,
                  "'userId' longer than " + std::to_string(limits.maxUserIdBytes) + " bytes");
  }
  if (auto refused = FirstRefusedInId(*userId)) {
    return refuse(Verdict::BadRequest, "'userId' holds " + CodePointName(*refused) + " (" +
                                           RuleFor(*refused)->what + "), which it may not");
  }
  request.userId = *userId;
  std::string expected;
  if (request.kind == RunRequestKind::Ticket) {
    // The ticket signature covers no body, so one that came along would be unsigned; it is
    // refused.
    if (!body.empty()) {
      return refuse(Verdict::BadRequest, "a ticket request has no body");
    }
    expected = RunTicketSignature(sharedKey, request.userId);
  } else {
    const std::string* nonce = query.Find(kNonceKey);
    if (nonce == nullptr) {
      return refuse(Verdict::BadRequest, "missing 'nonce'");
    }
    if (!IsRunNonce(*nonce)) {
      return refuse(Verdict::BadRequest, "'nonce' is not 32 lower-case hex digits");
    }
    if (body.empty()) {
      return refuse(Verdict::BadRequest, "no record in the body");
    }
    // Checked before the body is hashed below. Exactly 65536 bytes still pass.
    if (body.size() > kMaxRunBodyBytes) {
      return refuse(Verdict::BadRequest,
                    "record larger than " + std::to_string(kMaxRunBodyBytes) + " bytes");
    }
    request.nonce = *nonce;
    // The digest is made from the body that arrived, never read from the query, which ties the
    // signature to the actual bytes.
    expected = UploadRunSignature(sharedKey, request.userId, request.nonce, Sha256Hex(body));
  }
  // Both kinds meet here with `expected` set by their own branch.
  const std::string* signature = query.Find(kApiKeyKey);
  if (signature == nullptr || signature->empty()) {
    return refuse(Verdict::Forbidden, "missing signature");
  }
  if (!SignaturesEqual(expected, *signature)) {
    return refuse(Verdict::Forbidden, "wrong signature");
  }
  // Set last: up to here the verdict is still the default BadRequest.
  request.verdict = Verdict::Accepted;
  return request;
}

}  // namespace eggfall

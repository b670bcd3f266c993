#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/protocol/QueryString.h"
#include "server/protocol/RequestVerifier.h"

namespace eggfall {

// The two requests that prove a score by its play: a run ticket before a run
// and the run's record after it. They are signed with HMAC-SHA256 over
// length-framed values (see FramedText), so no boundary between two values
// can move and a signature only ever fits the exact values it was made for.
// The upload is a POST whose body is the encoded record; its signature covers
// the body's SHA-256 and the ticket's nonce.

inline constexpr std::string_view kRunTicketAction = "getRunTicket";
inline constexpr std::string_view kUploadRunAction = "uploadRun";
inline constexpr std::string_view kNonceKey = "nonce";

// The largest record the server takes.
inline constexpr std::size_t kMaxRunBodyBytes = 64 * 1024;

// Byte length in decimal, ":", the value, ";". Joined, such pieces can be
// split back in exactly one way.
std::string FramedText(std::string_view value);

// Lower-case hex SHA-256 of `bytes`: 64 characters.
std::string Sha256Hex(std::string_view bytes);

// Lower-case hex HMAC-SHA256 under `key` of `message`: 64 characters.
std::string HmacSha256Hex(std::string_view key, std::string_view message);

// The signature of a run ticket request.
std::string RunTicketSignature(std::string_view sharedKey, std::string_view userId);
// The signature of a run upload; `bodyDigest` is Sha256Hex of the body.
std::string UploadRunSignature(std::string_view sharedKey, std::string_view userId,
                               std::string_view nonce, std::string_view bodyDigest);

// Path and query to append to the base address, values percent-encoded:
// "/tavolin/gameservices2.php?action=getRunTicket&apiKey=<64 hex>&userId=<id>".
std::string RunTicketRequest(std::string_view sharedKey, std::string_view userId);
// "/tavolin/gameservices2.php?action=uploadRun&apiKey=<64 hex>&userId=<id>&nonce=<nonce>",
// to POST with `body` (the encoded record) as application/octet-stream.
std::string UploadRunRequest(std::string_view sharedKey, std::string_view userId,
                             std::string_view nonce, std::string_view body);

// What the server answers to a ticket request. The game turns it into the
// RunTicket of its recorder (the protocol library does not depend on the game).
struct RunTicketAnswer {
  std::string nonce;  // 32 lower-case hex
  std::uint32_t seed = 0;
  std::int64_t expiresIn = 0;  // seconds from the answer
};

// Reads {"result":{"nonce":"<32 hex>","seed":"<decimal uint32>","expiresIn":"<seconds>"}};
// nullopt for anything else (an error answer, a server without the action, a
// malformed nonce or seed).
std::optional<RunTicketAnswer> ReadRunTicketAnswer(std::string_view body);

// Whether `text` is a nonce as the server hands them out: 32 lower-case hex.
bool IsRunNonce(std::string_view text);

enum class RunRequestKind { Ticket, Upload };

struct VerifiedRunRequest {
  Verdict verdict = Verdict::BadRequest;
  std::string error;  // why it was refused; empty when accepted
  RunRequestKind kind = RunRequestKind::Ticket;
  std::string userId;
  std::string nonce;  // uploads only
  bool accepted() const { return verdict == Verdict::Accepted; }
};

// Whether the raw query (not yet decoded) names one of the two run actions.
// Cheap: it only looks for the literal "action=" piece, as the game sends it,
// so a server can decide whether to take a POST's body before reading it.
std::optional<RunRequestKind> RunRequestKindOf(std::string_view rawQuery);

// The server's check of a run request, before anything is read or stored: the
// query must parse, name a run action, carry a well-formed user id (as for the
// other requests), for an upload a nonce of 32 lower-case hex, and an "apiKey"
// equal (in constant time) to the signature of the decoded values and, for
// an upload, of `body`'s digest. A ticket request must have no body. The
// shared key never appears in `error`.
VerifiedRunRequest VerifyRunRequest(std::string_view rawQuery, std::string_view sharedKey,
                                    std::string_view body, const ValueLimits& limits = {},
                                    const QueryLimits& queryLimits = {});

// The run action a decoded "action" value names, if it names one.
std::optional<RunRequestKind> RunRequestKindNamed(std::string_view action);

// The same check of a query the caller has parsed already (ParseQuery, with
// no error) and found to name the run action `kind`: from its user id on.
VerifiedRunRequest VerifyRunRequest(RunRequestKind kind, const ParsedQuery& query,
                                    std::string_view sharedKey, std::string_view body,
                                    const ValueLimits& limits = {});

}  // namespace eggfall

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/protocol/Actions.h"
#include "server/protocol/QueryString.h"

namespace eggfall {

// Size bounds on the values of a request, in bytes of UTF-8.
struct ValueLimits {
  std::size_t maxUserIdBytes = 128;
  std::size_t maxNameBytes = 100;
  std::size_t maxTimeTextBytes = 64;
  std::size_t maxIdListBytes = 1536;
  std::size_t maxIdListCount = 32;
};

// The ids of an id list value, in the order sent (checked by VerifyRequest:
// each non-empty and within the user id bound).
std::vector<std::string> SplitIdList(std::string_view list);

enum class Verdict {
  Accepted,
  BadRequest,  // malformed, oversized, unknown action, missing or bad value
  Forbidden,   // missing or wrong signature
};

struct VerifiedRequest {
  Verdict verdict = Verdict::BadRequest;
  std::string error;                     // why it was refused; empty when accepted
  const ActionLayout* layout = nullptr;  // known once the action name was recognised
  std::vector<std::string> values;       // decoded, in the action's field order
  std::vector<std::int32_t> integers;    // the integer fields, in field order

  bool accepted() const { return verdict == Verdict::Accepted; }
  // The decoded value of `key`; empty when the action has no such field.
  const std::string& Value(std::string_view key) const;
};

// Whether `text` (known to be UTF-8) holds C0 or DEL, C1 (U+0080 to U+009F)
// or the line and paragraph separators (U+2028, U+2029): texts stored by the
// server end up in operators' terminals and in line-based tools, where these
// move the cursor, switch modes or split a line.
bool HasControlCharacter(std::string_view text);

// Checks one request to `script` the way the game server must before acting
// on it: the query must parse (see ParseQuery), name an action of this script,
// carry every field of that action once, with each value well formed (user
// ids non-empty, texts without control characters and within `limits`,
// integers in plain decimal and not negative), and carry an "apiKey" equal
// to the signature of its decoded values under `sharedKey`, compared in
// constant time. Keys the action does not use are ignored. The shared key
// never appears in `error`.
VerifiedRequest VerifyRequest(Script script, std::string_view rawQuery, std::string_view sharedKey,
                              const ValueLimits& limits = {}, const QueryLimits& queryLimits = {});

// The same check of a query the caller has parsed already (ParseQuery, with
// no error) and found to name the action of `layout`: from its fields on.
VerifiedRequest VerifyRequest(const ActionLayout& layout, const ParsedQuery& query,
                              std::string_view sharedKey, const ValueLimits& limits = {});

}  // namespace eggfall

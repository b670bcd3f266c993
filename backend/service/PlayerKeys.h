#pragma once

#include <string>
#include <string_view>

#include "backend/storage/Storage.h"
#include "server/protocol/KeyMoveRequest.h"
#include "server/protocol/QueryString.h"

namespace eggfall::backend {

// The players' own keys, trusted on first use: the first run ticket that
// carries a key and its signature registers the key for its id; from then
// on a ticket, a run upload or a name change for that id counts only when
// that key signed it. An id no key was registered for (a game that speaks
// only the protocol) goes on as before. See PlayerSignature.h for what is
// signed.
class PlayerKeys {
 public:
  explicit PlayerKeys(Storage& storage) : storage_(storage) {}

  // Why a run request may not go on (answered 403), or empty when it may.
  std::string CheckTicket(std::string_view userId, const ParsedQuery& query);
  std::string CheckUpload(std::string_view userId, std::string_view nonce, std::string_view body,
                          const ParsedQuery& query);
  // Whether a login may set the id's names: no key registered for it, or
  // the login is signed by it.
  bool MayRename(std::string_view userId, std::string_view firstName, std::string_view lastName,
                 const ParsedQuery& query);

  // A social sign-in's move of the key from the guest id to the social id
  // (KeyMoveRequest.h): the key registered for the guest id signed it, and
  // so did the social id's, when that id has one (else the move registers
  // the key for it). `status` 0 when moved, else the answer's status and
  // `error` the reason.
  struct MoveAnswer {
    int status = 0;
    std::string error;
  };
  MoveAnswer Move(const VerifiedKeyMove& move, std::int64_t nowMs);

 private:
  Storage& storage_;
};

}  // namespace eggfall::backend

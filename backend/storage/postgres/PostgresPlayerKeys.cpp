/*
 * Keeps one public key per user id and moves a key from a guest id to a social id. Everything runs
 * on the primary, so a key just registered is seen by the next lookup. Methods that write open a
 * transaction and must commit it, since one destroyed uncommitted is rolled back. Affected row
 * counts, not exceptions, tell whether a conditional write found the row it expected.
 */
#include <pqxx/pqxx>

#include "PostgresPool.h"
#include "PostgresStorage.h"

namespace eggfall::backend {

std::optional<std::string> PostgresStorage::PlayerPublicKey(std::string_view id) {
  return WithConnection([&](pqxx::connection& connection) -> std::optional<std::string> {
    pqxx::nontransaction tx(connection);
    pqxx::result found =
        tx.exec_params("SELECT public_key FROM player_keys WHERE user_id = $1", std::string(id));
    if (found.empty()) {
      return std::nullopt;
    }
    return found[0][0].as<std::string>();
  });
}

std::string PostgresStorage::RegisterPlayerKey(std::string_view id, std::string_view publicKeyHex,
                                               std::int64_t nowMs) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::work tx(connection);
    // The first key registered wins: a second call with another key inserts nothing, and the
    // select below returns the earlier one. If two servers insert for the same id at once, the
    // later insert waits for the other transaction to end, so the select can see the key that won.
    tx.exec_params(
        "INSERT INTO player_keys (user_id, public_key, registered_at_ms) VALUES ($1, $2, $3) "
        "ON CONFLICT (user_id) DO NOTHING",
        std::string(id), std::string(publicKeyHex), nowMs);
    std::string key = tx.exec_params("SELECT public_key FROM player_keys WHERE user_id = $1",
                                     std::string(id))[0][0]
                          .as<std::string>();
    tx.commit();
    return key;
  });
}

bool PostgresStorage::ResetPlayerKey(std::string_view id) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::work tx(connection);
    const bool dropped =
        tx.exec_params("DELETE FROM player_keys WHERE user_id = $1", std::string(id))
            .affected_rows() > 0;
    tx.commit();
    return dropped;
  });
}

bool PostgresStorage::PlayerKeyMoveMade(std::string_view statementDigest) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    return !tx.exec_params("SELECT 1 FROM player_key_moves WHERE statement_sha256 = $1",
                           std::string(statementDigest))
                .empty();
  });
}

PlayerKeyMoveOutcome PostgresStorage::MovePlayerKey(const PlayerKeyMove& move) {
  return WithConnection([&](pqxx::connection& connection) {
    // Every step is conditional on the rows as the move was checked, so two
    // servers moving at once cannot both succeed; leaving without commit
    // undoes the steps taken.
    pqxx::work tx(connection);
    // Recording the digest first makes a statement count once: a second server with the same one
    // waits here until the first finishes, then inserts nothing if that one committed. A move
    // refused further down takes this row back too, so its statement is not marked as used.
    if (tx.exec_params("INSERT INTO player_key_moves (statement_sha256, guest_id, social_id, "
                       "public_key, signed_at_ms, moved_at_ms) VALUES ($1, $2, $3, $4, $5, $6) "
                       "ON CONFLICT (statement_sha256) DO NOTHING",
                       move.statementDigest, move.guestId, move.socialId, move.publicKeyHex,
                       move.signedAtMs, move.nowMs)
            .affected_rows() == 0) {
      return PlayerKeyMoveOutcome::Replayed;
    }
    // Matching the key as well as the id keeps a key registered for the guest since the check from
    // being deleted.
    if (tx.exec_params("DELETE FROM player_keys WHERE user_id = $1 AND public_key = $2",
                       move.guestId, move.publicKeyHex)
            .affected_rows() == 0) {
      return PlayerKeyMoveOutcome::GuestChanged;
    }
    // With a known social key the update needs that key still in place. With none, the insert
    // needs the id still without a key, so one registered meanwhile is kept and gives zero rows.
    // Either way the registration time becomes that of the move.
    const pqxx::result social =
        move.socialKeyHex ? tx.exec_params(
                                "UPDATE player_keys SET public_key = $3, registered_at_ms = $4 "
                                "WHERE user_id = $1 AND public_key = $2",
                                move.socialId, *move.socialKeyHex, move.publicKeyHex, move.nowMs)
                          : tx.exec_params(
                                "INSERT INTO player_keys (user_id, public_key, registered_at_ms) "
                                "VALUES ($1, $2, $3) ON CONFLICT (user_id) DO NOTHING",
                                move.socialId, move.publicKeyHex, move.nowMs);
    // Returning here rolls back the guest's deletion as well, so the guest id keeps its key. The
    // transaction ends with the lambda, before WithConnection puts the connection back for reuse.
    if (social.affected_rows() == 0) {
      return PlayerKeyMoveOutcome::SocialChanged;
    }
    tx.commit();
    return PlayerKeyMoveOutcome::Moved;
  });
}

}  // namespace eggfall::backend

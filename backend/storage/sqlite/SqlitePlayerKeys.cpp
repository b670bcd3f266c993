/*
 * Keeps one public key per user id and moves a key from a guest id to a social id. Lookups go
 * through Read; registering, resetting and moving take writeMutex_ and run as one writer
 * transaction each. A move leaves a row under its statement's digest, which both PlayerKeyMoveMade
 * and MovePlayerKey look for, so the same statement is carried out once.
 */
#include <mutex>

#include "SqliteConnection.h"
#include "SqliteStorage.h"

namespace eggfall::backend {

std::optional<std::string> SqliteStorage::PlayerPublicKey(std::string_view id) {
  return Read([&](Connection& connection) -> std::optional<std::string> {
    auto find = connection.Prepare("SELECT public_key FROM player_keys WHERE user_id = ?1");
    find.Bind(1, id);
    if (!find.Step()) {
      return std::nullopt;
    }
    return find.Text(0);
  });
}

// The first key registered stays. The insert does nothing when the id has one, and the select then
// returns whichever key is stored, so a caller learns whether its own was taken by comparing the
// result with what it passed.
std::string SqliteStorage::RegisterPlayerKey(std::string_view id, std::string_view publicKeyHex,
                                             std::int64_t nowMs) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto add = writer_->Prepare(
        "INSERT INTO player_keys (user_id, public_key, registered_at_ms) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (user_id) DO NOTHING");
    add.Bind(1, id).Bind(2, publicKeyHex).Bind(3, nowMs);
    add.Step();
    auto find = writer_->Prepare("SELECT public_key FROM player_keys WHERE user_id = ?1");
    find.Bind(1, id);
    find.Step();
    return find.Text(0);
  });
}

bool SqliteStorage::ResetPlayerKey(std::string_view id) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto drop = writer_->Prepare("DELETE FROM player_keys WHERE user_id = ?1");
    drop.Bind(1, id);
    drop.Step();
    return sqlite3_changes(writer_->db_) > 0;
  });
}

bool SqliteStorage::PlayerKeyMoveMade(std::string_view statementDigest) {
  return Read([&](Connection& connection) {
    auto find = connection.Prepare("SELECT 1 FROM player_key_moves WHERE statement_sha256 = ?1");
    find.Bind(1, statementDigest);
    return find.Step();
  });
}

// All checks come before the first write, so each refusal leaves the tables unchanged.
PlayerKeyMoveOutcome SqliteStorage::MovePlayerKey(const PlayerKeyMove& move) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto keyOf = [&](const std::string& id) -> std::optional<std::string> {
      auto find = writer_->Prepare("SELECT public_key FROM player_keys WHERE user_id = ?1");
      find.Bind(1, id);
      if (!find.Step()) {
        return std::nullopt;
      }
      return find.Text(0);
    };
    // This check has to come first: a finished move has deleted the guest's key, so a repeat would
    // otherwise be answered as GuestChanged.
    auto made = writer_->Prepare("SELECT 1 FROM player_key_moves WHERE statement_sha256 = ?1");
    made.Bind(1, move.statementDigest);
    if (made.Step()) {
      return PlayerKeyMoveOutcome::Replayed;
    }
    // The one writer holds the database from here: what is read is what
    // the writes below change.
    if (keyOf(move.guestId) != move.publicKeyHex) {
      return PlayerKeyMoveOutcome::GuestChanged;
    }
    // The social id must still hold the key the move was made against, or the upsert below would
    // overwrite a key registered since.
    if (keyOf(move.socialId) != move.socialKeyHex) {
      return PlayerKeyMoveOutcome::SocialChanged;
    }
    auto drop = writer_->Prepare("DELETE FROM player_keys WHERE user_id = ?1");
    drop.Bind(1, move.guestId);
    drop.Step();
    auto put = writer_->Prepare(
        "INSERT INTO player_keys (user_id, public_key, registered_at_ms) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (user_id) DO UPDATE SET public_key = excluded.public_key, "
        "registered_at_ms = excluded.registered_at_ms");
    put.Bind(1, move.socialId).Bind(2, move.publicKeyHex).Bind(3, move.nowMs);
    put.Step();
    // Recorded in the same transaction as the two key changes, so a move cannot be stored without
    // the digest that stops its repeat.
    auto record = writer_->Prepare(
        "INSERT INTO player_key_moves (statement_sha256, guest_id, social_id, public_key, "
        "signed_at_ms, moved_at_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    record.Bind(1, move.statementDigest)
        .Bind(2, move.guestId)
        .Bind(3, move.socialId)
        .Bind(4, move.publicKeyHex)
        .Bind(5, move.signedAtMs)
        .Bind(6, move.nowMs);
    record.Step();
    return PlayerKeyMoveOutcome::Moved;
  });
}

}  // namespace eggfall::backend

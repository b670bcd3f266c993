/*
 * Holds the steps on the players table that several storage methods share: reading a row into a
 * Player, drawing the next reached_seq and inserting a player. The functions work on the
 * connection they are given and open no transaction themselves, so a drawn number and the row
 * using it stay together only inside the caller's.
 */
#include "SqlitePlayers.h"

#include <chrono>

namespace eggfall::backend {
namespace {

// Raises and returns the value in one statement: a stored 0 becomes 1, and 1 is handed out.
constexpr const char* kNextSeq =
    "UPDATE sequences SET value = value + 1 WHERE name = 'reached_seq' RETURNING value";
constexpr const char* kInsertPlayer =
    "INSERT INTO players (id, first_name, last_name, score, reached_seq, created_at_ms, "
    "updated_at_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6) RETURNING pid";

}  // namespace

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::optional<Player> ReadPlayer(SqliteStorage::Connection::Statement& statement) {
  if (!statement.Step()) {
    return std::nullopt;
  }
  Player player;
  player.key.pid = static_cast<std::uint32_t>(statement.Integer(0));
  player.key.score = static_cast<std::int32_t>(statement.Integer(1));
  player.key.reachedSeq = statement.Integer(2);
  player.id = statement.Text(3);
  player.firstName = statement.Text(4);
  player.lastName = statement.Text(5);
  player.verifiedScore = static_cast<std::int32_t>(statement.Integer(6));
  return player;
}

std::int64_t NextSeq(SqliteStorage::Connection& connection) {
  auto statement = connection.Prepare(kNextSeq);
  statement.Step();
  return statement.Integer(0);
}

PlayerKey InsertPlayer(SqliteStorage::Connection& connection, std::string_view id,
                       std::string_view firstName, std::string_view lastName, std::int32_t score) {
  std::int64_t seq = NextSeq(connection);
  auto insert = connection.Prepare(kInsertPlayer);
  insert.Bind(1, id).Bind(2, firstName).Bind(3, lastName).Bind(4, std::int64_t{score});
  insert.Bind(5, seq).Bind(6, NowMs());
  insert.Step();
  std::int64_t pid = insert.Integer(0);
  // Checked before the cast to 32 bits, which would wrap without notice: 4294967296 would become
  // 0. The highest pid let through is 4294967294.
  if (pid <= 0 || pid > 0xfffffffeLL) {
    throw StorageError("player key out of range");
  }
  return {static_cast<std::uint32_t>(pid), score, seq};
}

}  // namespace eggfall::backend

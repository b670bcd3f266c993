#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "SqliteConnection.h"

namespace eggfall::backend {

// The players table as the SQLite engine's logins, score uploads and reads
// share it.

// Milliseconds since the epoch, as stored in created_at_ms and updated_at_ms.
std::int64_t NowMs();

// Selects one player by id (?1), in the columns ReadPlayer reads.
inline constexpr const char* kFindPlayer =
    "SELECT pid, score, reached_seq, id, first_name, last_name, verified_score FROM players "
    "WHERE id = ?1";

// The next row of a statement selecting pid, score, reached_seq, id,
// first_name, last_name, verified_score; nothing when there is none.
std::optional<Player> ReadPlayer(SqliteStorage::Connection::Statement& statement);

// Takes the next reached_seq value; inside the caller's write transaction.
std::int64_t NextSeq(SqliteStorage::Connection& connection);

// Inserts a new player with a fresh reached_seq; inside the caller's write
// transaction. Throws StorageError if the new pid does not fit a player key.
PlayerKey InsertPlayer(SqliteStorage::Connection& connection, std::string_view id,
                       std::string_view firstName, std::string_view lastName, std::int32_t score);

}  // namespace eggfall::backend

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

}  // namespace eggfall::backend

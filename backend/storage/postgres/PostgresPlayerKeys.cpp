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

}  // namespace eggfall::backend

/*
 * Sets up and tears down the storage, opens prepared connections and logs players in. The
 * constructor migrates the schema before starting the score batcher, and the destructor stops the
 * batcher first, since its callback commits through this object.
 */
#include "PostgresStorage.h"

#include <pqxx/pqxx>

#include "PostgresPool.h"
#include "PostgresSchema.h"
#include "PostgresStatements.h"
#include "PostgresValues.h"

namespace eggfall::backend {

PostgresStorage::PostgresStorage(std::string uri, std::vector<std::string> readUris)
    : primary_(std::make_unique<Pool>(std::move(uri))) {
  for (std::string& readUri : readUris) {
    replicas_.push_back(std::make_unique<Pool>(std::move(readUri)));
  }
  try {
    // A plain connection rather than Connect, whose prepared statements need the tables this
    // migration creates.
    pqxx::connection connection(primary_->uri);
    MigratePostgresSchema(connection);
  } catch (const StorageError&) {
    throw;
  } catch (const std::exception& error) {
    Rethrow(error, primary_->uri);
  }
  batcher_ = std::make_unique<ScoreBatcher>(
      [this](std::span<const ScoreUpload> uploads) { return CommitScores(uploads); });
}

PostgresStorage::~PostgresStorage() {
  // Queued uploads are committed before anything else goes away.
  batcher_.reset();
  // Set before the join, and the thread is joined before the receiver and listener are destroyed.
  stopping_ = true;
  if (listenThread_.joinable()) {
    listenThread_.join();
  }
  receiver_.reset();
  listener_.reset();
}

std::unique_ptr<pqxx::connection> PostgresStorage::Connect(const std::string& uri) {
  auto connection = std::make_unique<pqxx::connection>(uri);
  PreparePostgresStatements(*connection);
  return connection;
}

// The flag in the result is true only for a newly created player.
PlayerChange PostgresStorage::Login(std::string_view id, std::string_view firstName,
                                    std::string_view lastName) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    // Update first: inserting first would burn a player key on every login.
    for (int attempt = 0; attempt < 3; ++attempt) {
      pqxx::result renamed = tx.exec_prepared("rename", std::string(id), std::string(firstName),
                                              std::string(lastName));
      if (!renamed.empty()) {
        return PlayerChange{KeyOf(renamed[0]), false};
      }
      // Returns no row if another process inserted the same id after the update above; the next
      // attempt's update then finds that row.
      pqxx::result inserted = tx.exec_prepared("insert", std::string(id), std::string(firstName),
                                               std::string(lastName), 0);
      if (!inserted.empty()) {
        return PlayerChange{KeyOf(inserted[0]), true};
      }
    }
    throw StorageError("login kept conflicting with concurrent writes");
  });
}

}  // namespace eggfall::backend

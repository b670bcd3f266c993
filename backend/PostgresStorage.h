#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pqxx/connection>
#include <pqxx/notification>

#include "backend/Storage.h"

namespace eggfall::backend {

// The engine for a studio that runs many server processes on one PostgreSQL.
// Each write is one statement (its own transaction), so it holds no locks
// across round trips; a score or player change also sends a notification on
// the channel "eggfall_scores" ("pid,score,reached_seq") in the same
// transaction, which every process's rank index listens to. Statements are
// prepared on each pooled connection; values are always bound parameters.
// The schema is created and migrated under an advisory lock, so processes
// starting together do not race.
class PostgresStorage : public Storage {
 public:
  // `uri` is a libpq connection URI ("postgresql://user@host:port/db?...").
  explicit PostgresStorage(std::string uri);
  ~PostgresStorage() override;

  PlayerChange Login(std::string_view id, std::string_view firstName,
                     std::string_view lastName) override;
  PlayerChange UpdateScore(std::string_view id, std::int32_t score) override;
  std::optional<Player> FindPlayer(std::string_view id) override;
  std::vector<Player> PlayersByPid(std::span<const std::uint32_t> pids) override;
  void ForEachRanked(const std::function<void(const PlayerKey&)>& visit) override;
  bool AddNotification(const Notification& notification) override;
  std::vector<Notification> Notifications() override;
  bool RemoveNotification(std::int32_t id) override;
  void AddReport(const Report& report) override;
  std::vector<Report> Reports(std::optional<ReportKind> kind, std::size_t limit) override;
  void WatchOtherWriters(std::function<void(const PlayerKey&)> changed,
                         std::function<void()> lost) override;

 private:
  std::unique_ptr<pqxx::connection> Connect();
  template <typename Work>
  auto WithConnection(Work&& work);
  void ListenLoop();
  // Opens the listening connection and issues LISTEN.
  void Subscribe();

  std::string uri_;
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<pqxx::connection>> pool_;

  std::function<void(const PlayerKey&)> changed_;
  std::function<void()> lost_;
  std::unique_ptr<pqxx::connection> listener_;
  std::unique_ptr<pqxx::notification_receiver> receiver_;
  std::atomic<bool> stopping_{false};
  std::thread listenThread_;
};

}  // namespace eggfall::backend

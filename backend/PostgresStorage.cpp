#include "backend/PostgresStorage.h"

#include <pqxx/pqxx>

#include <charconv>
#include <chrono>

namespace eggfall::backend {
namespace {

constexpr const char* kChannel = "eggfall_scores";
constexpr std::int64_t kMigrationLock = 0x6567676661;  // one lock id for this schema

const char* const kMigrations[] = {
    R"sql(
CREATE SEQUENCE eggfall_reached_seq;
CREATE TABLE players (
  pid BIGSERIAL PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  score INTEGER NOT NULL DEFAULT 0,
  reached_seq BIGINT NOT NULL,
  created_at TIMESTAMPTZ NOT NULL DEFAULT now(),
  updated_at TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE INDEX players_by_rank ON players (score DESC, reached_seq ASC);
CREATE TABLE notifications (
  id INTEGER PRIMARY KEY,
  title_en TEXT NOT NULL,
  desc_en TEXT NOT NULL,
  title_tr TEXT NOT NULL,
  desc_tr TEXT NOT NULL,
  time_format INTEGER NOT NULL,
  delay INTEGER NOT NULL,
  s_icon TEXT NOT NULL,
  l_icon TEXT NOT NULL,
  is_deletable BOOLEAN NOT NULL
);
CREATE TABLE notification_reports (
  seq BIGSERIAL PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('sent', 'clicked')),
  user_id TEXT NOT NULL,
  notification_id INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  received_at_ms BIGINT NOT NULL
);
)sql",
};

// Statements prepared on every connection. The writes notify in the same
// statement, so the notification is delivered exactly when the change commits.
const std::pair<const char*, const char*> kStatements[] = {
    {"find",
     "SELECT pid, score, reached_seq, id, first_name, last_name FROM players WHERE id = $1"},
    {"by_pids",
     "SELECT pid, score, reached_seq, id, first_name, last_name FROM players "
     "WHERE pid = ANY($1::bigint[])"},
    {"rename",
     "UPDATE players SET first_name = $2, last_name = $3, updated_at = now() WHERE id = $1 "
     "RETURNING pid, score, reached_seq"},
    {"insert",
     "WITH i AS (INSERT INTO players (id, first_name, last_name, score, reached_seq) "
     "VALUES ($1, $2, $3, $4, nextval('eggfall_reached_seq')) ON CONFLICT (id) DO NOTHING "
     "RETURNING pid, score, reached_seq) "
     "SELECT pid, score, reached_seq, pg_notify('eggfall_scores', "
     "pid || ',' || score || ',' || reached_seq) FROM i"},
    {"raise",
     "WITH u AS (UPDATE players SET score = $2, reached_seq = nextval('eggfall_reached_seq'), "
     "updated_at = now() WHERE id = $1 AND score < $2 RETURNING pid, score, reached_seq) "
     "SELECT pid, score, reached_seq, pg_notify('eggfall_scores', "
     "pid || ',' || score || ',' || reached_seq) FROM u"},
    {"ranked", "SELECT pid, score, reached_seq FROM players"},
    {"add_notification",
     "INSERT INTO notifications (id, title_en, desc_en, title_tr, desc_tr, time_format, delay, "
     "s_icon, l_icon, is_deletable) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
     "ON CONFLICT (id) DO NOTHING"},
    {"notifications",
     "SELECT id, title_en, desc_en, title_tr, desc_tr, time_format, delay, s_icon, l_icon, "
     "is_deletable FROM notifications ORDER BY id"},
    {"remove_notification", "DELETE FROM notifications WHERE id = $1"},
    {"add_report",
     "INSERT INTO notification_reports (kind, user_id, notification_id, time_text, "
     "received_at_ms) VALUES ($1, $2, $3, $4, $5)"},
    {"reports",
     "SELECT seq, kind, user_id, notification_id, time_text, received_at_ms FROM ("
     "SELECT * FROM notification_reports WHERE $1 = '' OR kind = $1 "
     "ORDER BY seq DESC LIMIT $2) r ORDER BY seq ASC"},
};

PlayerKey KeyOf(const pqxx::row& row) {
  return {static_cast<std::uint32_t>(row[0].as<std::int64_t>()), row[1].as<std::int32_t>(),
          row[2].as<std::int64_t>()};
}

Player PlayerOf(const pqxx::row& row) {
  return {KeyOf(row), row[3].as<std::string>(), row[4].as<std::string>(), row[5].as<std::string>()};
}

// Connection errors can carry the connection string; keep only the server's
// reason, which libpq puts after the host details.
[[noreturn]] void Rethrow(const std::exception& error) {
  throw StorageError(std::string("PostgreSQL: ") + error.what());
}

class ScoreReceiver : public pqxx::notification_receiver {
 public:
  ScoreReceiver(pqxx::connection_base& connection,
                const std::function<void(const PlayerKey&)>& changed)
      : pqxx::notification_receiver(connection, kChannel), changed_(changed) {}

  void operator()(const std::string& payload, int) override {
    PlayerKey key;
    std::int64_t pid = 0;
    const char* at = payload.data();
    const char* end = payload.data() + payload.size();
    auto first = std::from_chars(at, end, pid);
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ',') {
      return;
    }
    auto second = std::from_chars(first.ptr + 1, end, key.score);
    if (second.ec != std::errc() || second.ptr == end || *second.ptr != ',') {
      return;
    }
    auto third = std::from_chars(second.ptr + 1, end, key.reachedSeq);
    if (third.ec != std::errc() || pid <= 0 || pid > 0xfffffffeLL) {
      return;
    }
    key.pid = static_cast<std::uint32_t>(pid);
    changed_(key);
  }

 private:
  const std::function<void(const PlayerKey&)>& changed_;
};

}  // namespace

PostgresStorage::PostgresStorage(std::string uri) : uri_(std::move(uri)) {
  try {
    pqxx::connection connection(uri_);
    const std::string lockId = std::to_string(kMigrationLock);
    int applied = 0;
    {
      pqxx::nontransaction setup(connection);
      setup.exec("SELECT pg_advisory_lock(" + lockId + ")");
      setup.exec("CREATE TABLE IF NOT EXISTS eggfall_schema (version INTEGER NOT NULL)");
      setup.exec(
          "INSERT INTO eggfall_schema (version) SELECT 0 WHERE NOT EXISTS "
          "(SELECT 1 FROM eggfall_schema)");
      applied = setup.exec("SELECT version FROM eggfall_schema")[0][0].as<int>();
    }
    const int wanted = static_cast<int>(std::size(kMigrations));
    // The advisory lock belongs to the session and ends with the connection,
    // so an early return or a failure releases it too.
    if (applied > wanted) {
      throw StorageError("database schema version " + std::to_string(applied) +
                         " is newer than this server knows (" + std::to_string(wanted) + ")");
    }
    for (int step = applied; step < wanted; ++step) {
      pqxx::work migrate(connection);
      migrate.exec(kMigrations[step]);
      migrate.exec("UPDATE eggfall_schema SET version = " + std::to_string(step + 1));
      migrate.commit();
    }
    pqxx::nontransaction unlock(connection);
    unlock.exec("SELECT pg_advisory_unlock(" + lockId + ")");
  } catch (const StorageError&) {
    throw;
  } catch (const std::exception& error) {
    Rethrow(error);
  }
}

PostgresStorage::~PostgresStorage() {
  stopping_ = true;
  if (listenThread_.joinable()) {
    listenThread_.join();
  }
  receiver_.reset();
  listener_.reset();
}

std::unique_ptr<pqxx::connection> PostgresStorage::Connect() {
  auto connection = std::make_unique<pqxx::connection>(uri_);
  for (const auto& [name, sql] : kStatements) {
    connection->prepare(name, sql);
  }
  return connection;
}

template <typename Work>
auto PostgresStorage::WithConnection(Work&& work) {
  std::unique_ptr<pqxx::connection> connection;
  {
    std::lock_guard lock(poolMutex_);
    if (!pool_.empty()) {
      connection = std::move(pool_.back());
      pool_.pop_back();
    }
  }
  try {
    if (!connection || !connection->is_open()) {
      connection = Connect();
    }
    auto result = work(*connection);
    std::lock_guard lock(poolMutex_);
    pool_.push_back(std::move(connection));
    return result;
  } catch (const StorageError&) {
    throw;
  } catch (const pqxx::broken_connection& error) {
    Rethrow(error);  // the connection is dropped, the next call opens a new one
  } catch (const std::exception& error) {
    // The statement failed but the connection may be fine; keep it if so.
    if (connection && connection->is_open()) {
      std::lock_guard lock(poolMutex_);
      pool_.push_back(std::move(connection));
    }
    Rethrow(error);
  }
}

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
      pqxx::result inserted = tx.exec_prepared("insert", std::string(id), std::string(firstName),
                                               std::string(lastName), 0);
      if (!inserted.empty()) {
        return PlayerChange{KeyOf(inserted[0]), true};
      }
    }
    throw StorageError("login kept conflicting with concurrent writes");
  });
}

PlayerChange PostgresStorage::UpdateScore(std::string_view id, std::int32_t score) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    for (int attempt = 0; attempt < 3; ++attempt) {
      pqxx::result raised = tx.exec_prepared("raise", std::string(id), score);
      if (!raised.empty()) {
        return PlayerChange{KeyOf(raised[0]), true};
      }
      pqxx::result found = tx.exec_prepared("find", std::string(id));
      if (!found.empty()) {
        return PlayerChange{KeyOf(found[0]), false};
      }
      pqxx::result inserted =
          tx.exec_prepared("insert", std::string(id), std::string(), std::string(), score);
      if (!inserted.empty()) {
        return PlayerChange{KeyOf(inserted[0]), true};
      }
    }
    throw StorageError("score upload kept conflicting with concurrent writes");
  });
}

std::optional<Player> PostgresStorage::FindPlayer(std::string_view id) {
  return WithConnection([&](pqxx::connection& connection) -> std::optional<Player> {
    pqxx::nontransaction tx(connection);
    pqxx::result found = tx.exec_prepared("find", std::string(id));
    if (found.empty()) {
      return std::nullopt;
    }
    return PlayerOf(found[0]);
  });
}

std::vector<Player> PostgresStorage::PlayersByPid(std::span<const std::uint32_t> pids) {
  if (pids.empty()) {
    return {};
  }
  std::string array = "{";
  for (std::size_t i = 0; i < pids.size(); ++i) {
    array += (i ? "," : "") + std::to_string(pids[i]);
  }
  array += "}";
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    std::vector<Player> players;
    for (const pqxx::row& row : tx.exec_prepared("by_pids", array)) {
      players.push_back(PlayerOf(row));
    }
    return players;
  });
}

void PostgresStorage::ForEachRanked(const std::function<void(const PlayerKey&)>& visit) {
  WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    for (const pqxx::row& row : tx.exec_prepared("ranked")) {
      visit(KeyOf(row));
    }
    return 0;
  });
}

bool PostgresStorage::AddNotification(const Notification& n) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    pqxx::result added =
        tx.exec_prepared("add_notification", n.id, n.titleEn, n.descEn, n.titleTr, n.descTr,
                         static_cast<int>(n.unit), n.delay, n.smallIcon, n.largeIcon, n.deletable);
    return added.affected_rows() > 0;
  });
}

std::vector<Notification> PostgresStorage::Notifications() {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    std::vector<Notification> notifications;
    for (const pqxx::row& row : tx.exec_prepared("notifications")) {
      Notification n;
      n.id = row[0].as<std::int32_t>();
      n.titleEn = row[1].as<std::string>();
      n.descEn = row[2].as<std::string>();
      n.titleTr = row[3].as<std::string>();
      n.descTr = row[4].as<std::string>();
      n.unit = static_cast<TimeUnit>(row[5].as<int>());
      n.delay = row[6].as<std::int32_t>();
      n.smallIcon = row[7].as<std::string>();
      n.largeIcon = row[8].as<std::string>();
      n.deletable = row[9].as<bool>();
      notifications.push_back(std::move(n));
    }
    return notifications;
  });
}

bool PostgresStorage::RemoveNotification(std::int32_t id) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    return tx.exec_prepared("remove_notification", id).affected_rows() > 0;
  });
}

void PostgresStorage::AddReport(const Report& report) {
  WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    tx.exec_prepared("add_report", std::string(ReportKindName(report.kind)), report.userId,
                     report.notificationId, report.timeText, report.receivedAtMs);
    return 0;
  });
}

std::vector<Report> PostgresStorage::Reports(std::optional<ReportKind> kind, std::size_t limit) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    std::vector<Report> reports;
    std::string kindName = kind ? std::string(ReportKindName(*kind)) : std::string();
    for (const pqxx::row& row :
         tx.exec_prepared("reports", kindName, static_cast<std::int64_t>(limit))) {
      Report report;
      report.seq = row[0].as<std::int64_t>();
      report.kind = row[1].as<std::string>() == "sent" ? ReportKind::Sent : ReportKind::Clicked;
      report.userId = row[2].as<std::string>();
      report.notificationId = row[3].as<std::int32_t>();
      report.timeText = row[4].as<std::string>();
      report.receivedAtMs = row[5].as<std::int64_t>();
      reports.push_back(std::move(report));
    }
    return reports;
  });
}

void PostgresStorage::Subscribe() {
  receiver_.reset();
  listener_ = std::make_unique<pqxx::connection>(uri_);
  receiver_ = std::make_unique<ScoreReceiver>(*listener_, changed_);
  listener_->get_notifs();
}

void PostgresStorage::WatchOtherWriters(std::function<void(const PlayerKey&)> changed,
                                        std::function<void()> lost) {
  changed_ = std::move(changed);
  lost_ = std::move(lost);
  // Listening is in place before this returns, so the caller's first load
  // cannot miss a change.
  try {
    Subscribe();
  } catch (const std::exception& error) {
    Rethrow(error);
  }
  listenThread_ = std::thread([this] { ListenLoop(); });
}

void PostgresStorage::ListenLoop() {
  while (!stopping_) {
    try {
      if (!listener_) {
        Subscribe();
        // Whatever was sent while the link was down is lost: reload.
        if (lost_) {
          lost_();
        }
      }
      listener_->await_notification(0, 200000);
    } catch (const std::exception&) {
      receiver_.reset();
      listener_.reset();
      for (int i = 0; i < 10 && !stopping_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
}

}  // namespace eggfall::backend

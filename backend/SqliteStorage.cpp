/*
 * Keeps players, notifications and notification reports in one SQLite file. Every write goes
 * through the single writer_ connection under writeMutex_, inside a transaction; reads borrow a
 * connection from a pool, so they can run beside each other and beside a write. Score uploads take
 * a longer way: they queue in the batcher, whose thread calls CommitScores to commit many at once.
 * The constructor has to open the writer and finish the schema before it starts the batcher, and
 * the destructor stops the batcher first.
 */
#include "backend/SqliteStorage.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace eggfall::backend {
namespace {

// Wall-clock time for the row's timestamps only. It can jump backwards, which is why ties on the
// board are ordered by reached_seq instead.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Schema steps; the database's user_version counts how many have run.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE players (
  pid INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  score INTEGER NOT NULL DEFAULT 0,
  reached_seq INTEGER NOT NULL,
  created_at_ms INTEGER NOT NULL,
  updated_at_ms INTEGER NOT NULL
);
CREATE INDEX players_by_rank ON players (score DESC, reached_seq ASC);
CREATE TABLE sequences (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT INTO sequences (name, value) VALUES ('reached_seq', 0);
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
  is_deletable INTEGER NOT NULL
);
CREATE TABLE notification_reports (
  seq INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('sent', 'clicked')),
  user_id TEXT NOT NULL,
  notification_id INTEGER NOT NULL,
  time_text TEXT NOT NULL,
  received_at_ms INTEGER NOT NULL
);
)sql",
};

}  // namespace

// One SQLite handle with its prepared statements, used by one thread at a time.
class SqliteStorage::Connection {
 public:
  // NOMUTEX turns off SQLite's own locking of the handle, so the callers must keep to one thread
  // at a time: the writer by writeMutex_, a pooled connection by having one borrower.
  explicit Connection(const std::string& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails. It is closed here because the
    // destructor does not run for a constructor that throws, and the message is copied first
    // because it belongs to the handle.
    if (rc != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw StorageError("cannot open SQLite database '" + path + "': " + message);
    }
    sqlite3_busy_timeout(db_, 10000);
    // With a write-ahead log the pooled readers keep reading the last committed state while the
    // writer is in a transaction.
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=FULL");
    Execute("PRAGMA foreign_keys=ON");
    // Reads of a large board stay in the page cache shared through the mapping
    // instead of every pooled connection keeping its own copy.
    Execute("PRAGMA mmap_size=1073741824");
  }
  // Statements are finalized before the close, since sqlite3_close refuses a handle that still has
  // some.
  ~Connection() {
    for (auto& [sql, statement] : statements_) {
      sqlite3_finalize(statement);
    }
    sqlite3_close(db_);
  }
  // A copy would finalize the same statements and close the same handle a second time.
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs SQL that returns no rows the caller needs. The text may hold several statements separated
  // by semicolons, which the schema steps rely on.
  void Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is SQLite's allocation, so it is copied before it is freed and the exception
      // thrown.
      std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw StorageError("SQLite: " + message);
    }
  }

  // A statement bound to values; reset when it goes out of scope so the next
  // use starts clean.
  class Statement {
   public:
    // Borrows the prepared statement from the connection's cache and does not finalize it. Two
    // live Statements for the same SQL on one connection would share one cursor and one set of
    // bindings, so the first must go out of scope before the next is prepared.
    Statement(Connection& connection, sqlite3_stmt* statement)
        : connection_(connection), statement_(statement) {}
    ~Statement() {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
    // Parameters count from 1, while the columns in Integer and Text count from 0.
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view need not outlive the call.
    Statement& Bind(int index, std::string_view text) {
      // An empty view may have no data pointer, which SQLite would bind as NULL.
      Check(sqlite3_bind_text(statement_, index, text.empty() ? "" : text.data(),
                              static_cast<int>(text.size()), SQLITE_TRANSIENT));
      return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
      Check(sqlite3_bind_int64(statement_, index, value));
      return *this;
    }
    // True while there is a row to read.
    bool Step() {
      // A write without RETURNING ends with SQLITE_DONE on its first step, so false means finished
      // and not failed. Failures throw, which rolls back a surrounding Transaction.
      int rc = sqlite3_step(statement_);
      if (rc == SQLITE_ROW) {
        return true;
      }
      if (rc == SQLITE_DONE) {
        return false;
      }
      throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(connection_.db_));
    }
    // Integer and Text are meaningful only after Step returned true, and only until the next Step
    // or the end of the Statement.
    std::int64_t Integer(int column) { return sqlite3_column_int64(statement_, column); }
    // The bytes are copied out, so the string outlives the row. The length is asked for after the
    // text, so that it is the length of the UTF-8 form, and a NULL column reads as an empty
    // string.
    std::string Text(int column) {
      const unsigned char* text = sqlite3_column_text(statement_, column);
      return text ? std::string(reinterpret_cast<const char*>(text),
                                sqlite3_column_bytes(statement_, column))
                  : std::string();
    }

   private:
    void Check(int rc) {
      if (rc != SQLITE_OK) {
        throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(connection_.db_));
      }
    }
    Connection& connection_;
    sqlite3_stmt* statement_;
  };

  // Each SQL text is compiled once per connection and then reused. The Statement is built in place
  // in the caller, so its resetting destructor runs once, at the end of the caller's scope.
  Statement Prepare(const char* sql) {
    // The lookup compares the pointer and not the characters, so callers must pass literals or
    // constants that live as long as the connection. A temporary buffer reused at the same address
    // would find the wrong statement.
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
          SQLITE_OK) {
        throw StorageError(std::string("SQLite: ") + sqlite3_errmsg(db_));
      }
      found = statements_.emplace(sql, statement).first;
    }
    return Statement(*this, found->second);
  }

  // Runs `work` inside one write transaction, rolled back if it throws.
  template <typename Work>
  auto Transaction(Work&& work) {
    // IMMEDIATE takes the write lock at the start, so work that reads first and writes later
    // cannot find in the middle that another writer got ahead of it. Transactions do not nest: a
    // second BEGIN inside the work would fail.
    Execute("BEGIN IMMEDIATE");
    try {
      // The result is kept across the COMMIT, so the work must return a value; callers with
      // nothing to report return 0. The work's own Statements are already reset when the COMMIT
      // runs.
      auto result = work();
      Execute("COMMIT");
      return result;
    } catch (...) {
      // Calls SQLite directly and ignores the outcome, because Execute could throw and replace the
      // error being passed on. A failed COMMIT also ends up here.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  // Public because RemoveNotification asks the handle for its change count.
  sqlite3* db_ = nullptr;

 private:
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

namespace {

using Connection = SqliteStorage::Connection;

// ReadPlayer reads the columns by position, so this list and the one in kPlayersByPids must keep
// the same order.
constexpr const char* kFindPlayer =
    "SELECT pid, score, reached_seq, id, first_name, last_name FROM players WHERE id = ?1";
// The whole page's names in one statement, so one read transaction (one
// round of WAL and file locks shared by every connection of the process)
// instead of one per row. ?1 is a JSON array of pids.
constexpr const char* kPlayersByPids =
    "SELECT pid, score, reached_seq, id, first_name, last_name FROM players "
    "WHERE pid IN (SELECT value FROM json_each(?1))";
// One counter serves all players. It starts at 0 in the schema, so the first value handed out is
// 1, and a later one is larger.
constexpr const char* kNextSeq =
    "UPDATE sequences SET value = value + 1 WHERE name = 'reached_seq' RETURNING value";
// ?6 appears twice, so a new row has equal creation and update times.
constexpr const char* kInsertPlayer =
    "INSERT INTO players (id, first_name, last_name, score, reached_seq, created_at_ms, "
    "updated_at_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6) RETURNING pid";
constexpr const char* kRename =
    "UPDATE players SET first_name = ?2, last_name = ?3, updated_at_ms = ?4 WHERE pid = ?1";
// The score and its reached_seq change together: a player who climbs to a score others already
// have ranks behind them.
constexpr const char* kRaiseScore =
    "UPDATE players SET score = ?2, reached_seq = ?3, updated_at_ms = ?4 WHERE pid = ?1";
// There is no ORDER BY, so whoever visits these rows must not count on them arriving in rank
// order.
constexpr const char* kRanked = "SELECT pid, score, reached_seq FROM players";

// Steps once and returns the row, or nothing when no row is left. It serves a single lookup as
// well as a loop over many rows.
std::optional<Player> ReadPlayer(Connection::Statement& statement) {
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
  return player;
}

// Must run inside the transaction that stores the number, so that a rollback takes the counter
// back too.
std::int64_t NextSeq(Connection& connection) {
  auto statement = connection.Prepare(kNextSeq);
  statement.Step();
  return statement.Integer(0);
}

PlayerKey InsertPlayer(Connection& connection, std::string_view id, std::string_view firstName,
                       std::string_view lastName, std::int32_t score) {
  // NextSeq comes first and uses a statement of its own, which is reset before the insert begins.
  std::int64_t seq = NextSeq(connection);
  auto insert = connection.Prepare(kInsertPlayer);
  insert.Bind(1, id).Bind(2, firstName).Bind(3, lastName).Bind(4, std::int64_t{score});
  insert.Bind(5, seq).Bind(6, NowMs());
  insert.Step();
  std::int64_t pid = insert.Integer(0);
  // Pids travel as 32-bit numbers, so a row id that does not fit is refused here instead of being
  // cut short by the cast. The throw makes the surrounding transaction roll the insert back.
  if (pid <= 0 || pid > 0xfffffffeLL) {
    throw StorageError("player key out of range");
  }
  return {static_cast<std::uint32_t>(pid), score, seq};
}

}  // namespace

SqliteStorage::SqliteStorage(const std::string& path) : path_(path) {
  // Debian's SQLite has no lookaside allocator, so every small allocation
  // goes to malloc; with memory statistics on, each one also takes a mutex
  // shared by every connection in the process, which readers on many threads
  // queue on. The statistics are not used. This only takes effect before
  // SQLite's first use in the process (later it is refused, harmlessly).
  static std::once_flag configured;
  std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
  writer_ = std::make_unique<Connection>(path_);
  auto version = writer_->Prepare("PRAGMA user_version");
  version.Step();
  std::int64_t applied = version.Integer(0);
  const std::int64_t wanted = static_cast<std::int64_t>(std::size(kMigrations));
  // A database with more steps than this program has could hold tables it does not understand, so
  // it is left untouched.
  if (applied > wanted) {
    throw StorageError("database schema version " + std::to_string(applied) +
                       " is newer than this server knows (" + std::to_string(wanted) + ")");
  }
  // Runs only the steps still to come: with one entry, a new file goes from version 0 to 1 and an
  // up-to-date file skips the loop.
  for (std::int64_t step = applied; step < wanted; ++step) {
    writer_->Transaction([&] {
      writer_->Execute(kMigrations[step]);
      writer_->Execute(("PRAGMA user_version=" + std::to_string(step + 1)).c_str());
      return 0;
    });
  }
  // Started last because its threads begin at once, and CommitScores needs the writer and the
  // finished tables.
  batcher_ = std::make_unique<ScoreBatcher>(
      [this](std::span<const ScoreUpload> uploads) { return CommitScores(uploads); });
}

SqliteStorage::~SqliteStorage() {
  // Queued uploads are committed before the connections close.
  batcher_.reset();
}

// Takes the most recently returned connection, or opens a new one when all are in use.
std::unique_ptr<SqliteStorage::Connection> SqliteStorage::Acquire() {
  {
    std::lock_guard lock(poolMutex_);
    if (!pool_.empty()) {
      auto connection = std::move(pool_.back());
      pool_.pop_back();
      return connection;
    }
  }
  // Opened outside the lock, so a slow open does not hold up other readers.
  return std::make_unique<Connection>(path_);
}

// There is no upper limit here, so the pool can grow to the largest number of reads that ran at
// the same time.
void SqliteStorage::Release(std::unique_ptr<Connection> connection) {
  std::lock_guard lock(poolMutex_);
  pool_.push_back(std::move(connection));
}

// Lends a pooled connection to the work and passes its result on. The result must own its data,
// because another thread may be using the connection by the time the caller looks at it.
template <typename Work>
auto SqliteStorage::Read(Work&& work) {
  auto connection = Acquire();
  // A connection that failed mid-read is dropped rather than reused.
  auto result = work(*connection);
  Release(std::move(connection));
  return result;
}

// Finds or creates the player. A known player only gets the new names and is reported as unchanged
// on the board; a new one starts with score 0 and is reported as changed.
PlayerChange SqliteStorage::Login(std::string_view id, std::string_view firstName,
                                  std::string_view lastName) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto find = writer_->Prepare(kFindPlayer);
    find.Bind(1, id);
    if (auto player = ReadPlayer(find)) {
      auto rename = writer_->Prepare(kRename);
      rename.Bind(1, std::int64_t{player->key.pid}).Bind(2, firstName).Bind(3, lastName);
      rename.Bind(4, NowMs());
      rename.Step();
      return PlayerChange{player->key, false};
    }
    return PlayerChange{InsertPlayer(*writer_, id, firstName, lastName, 0), true};
  });
}

// Blocks until the batch holding this upload is committed, so the id only has to stay valid during
// the call. An error from the commit is rethrown here.
PlayerChange SqliteStorage::UpdateScore(std::string_view id, std::int32_t score) {
  return batcher_->Submit({id, score});
}

// Called on the batcher's writer thread. Returns one change per upload in the same order, since
// the batcher matches results to uploads by index; if one upload throws, the whole transaction is
// undone and the batcher retries them singly.
std::vector<PlayerChange> SqliteStorage::CommitScores(std::span<const ScoreUpload> uploads) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    std::vector<PlayerChange> changes;
    changes.reserve(uploads.size());
    // One after the other inside the transaction, so a player sent twice in
    // one batch sees their own first upload.
    for (const ScoreUpload& upload : uploads) {
      // Declared inside the loop so that it is reset before the next upload binds its id.
      auto find = writer_->Prepare(kFindPlayer);
      find.Bind(1, upload.id);
      auto player = ReadPlayer(find);
      // An upload may come before any login; the player is then created without names, which a
      // later Login fills in.
      if (!player) {
        changes.push_back({InsertPlayer(*writer_, upload.id, "", "", upload.score), true});
        continue;
      }
      // Only a higher score counts. With 100 stored, uploads of 120, 120 and 90 give one raise to
      // 120 and then two unchanged results that still carry 120.
      if (upload.score <= player->key.score) {
        changes.push_back({player->key, false});
        continue;
      }
      PlayerKey key{player->key.pid, upload.score, NextSeq(*writer_)};
      auto raise = writer_->Prepare(kRaiseScore);
      raise.Bind(1, std::int64_t{key.pid}).Bind(2, std::int64_t{upload.score});
      raise.Bind(3, key.reachedSeq).Bind(4, NowMs());
      raise.Step();
      changes.push_back({key, true});
    }
    return changes;
  });
}

std::optional<Player> SqliteStorage::FindPlayer(std::string_view id) {
  return Read([&](Connection& connection) {
    auto find = connection.Prepare(kFindPlayer);
    find.Bind(1, id);
    return ReadPlayer(find);
  });
}

// The rows come back in the database's order and not in that of pids. An unknown pid is simply
// missing, and one given twice yields a single player.
std::vector<Player> SqliteStorage::PlayersByPid(std::span<const std::uint32_t> pids) {
  if (pids.empty()) {
    return {};
  }
  // Builds the JSON list by hand, 7 and 12 giving [7,12]; the entries are plain numbers, so
  // nothing needs escaping.
  std::string array = "[";
  for (std::size_t i = 0; i < pids.size(); ++i) {
    if (i > 0) {
      array += ',';
    }
    array += std::to_string(pids[i]);
  }
  array += ']';
  return Read([&](Connection& connection) {
    std::vector<Player> players;
    players.reserve(pids.size());
    auto find = connection.Prepare(kPlayersByPids);
    find.Bind(1, array);
    while (auto player = ReadPlayer(find)) {
      players.push_back(std::move(*player));
    }
    return players;
  });
}

// The visitor runs while the read is still open, so it sees one consistent state of the table and
// keeps the connection busy until it returns. If it throws, the walk ends.
void SqliteStorage::ForEachRanked(const std::function<void(const PlayerKey&)>& visit) {
  Read([&](Connection& connection) {
    auto ranked = connection.Prepare(kRanked);
    while (ranked.Step()) {
      visit({static_cast<std::uint32_t>(ranked.Integer(0)),
             static_cast<std::int32_t>(ranked.Integer(1)), ranked.Integer(2)});
    }
    return 0;
  });
}

// Returns false and leaves the stored notification alone when the id is taken. The check and the
// insert share a transaction, so no other writer can slip in between.
bool SqliteStorage::AddNotification(const Notification& n) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto exists = writer_->Prepare("SELECT 1 FROM notifications WHERE id = ?1");
    exists.Bind(1, std::int64_t{n.id});
    if (exists.Step()) {
      return false;
    }
    auto insert = writer_->Prepare(
        "INSERT INTO notifications (id, title_en, desc_en, title_tr, desc_tr, time_format, delay, "
        "s_icon, l_icon, is_deletable) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    insert.Bind(1, std::int64_t{n.id}).Bind(2, n.titleEn).Bind(3, n.descEn).Bind(4, n.titleTr);
    insert.Bind(5, n.descTr).Bind(6, std::int64_t{static_cast<int>(n.unit)});
    insert.Bind(7, std::int64_t{n.delay}).Bind(8, n.smallIcon).Bind(9, n.largeIcon);
    insert.Bind(10, std::int64_t{n.deletable ? 1 : 0});
    insert.Step();
    return true;
  });
}

std::vector<Notification> SqliteStorage::Notifications() {
  return Read([&](Connection& connection) {
    auto list = connection.Prepare(
        "SELECT id, title_en, desc_en, title_tr, desc_tr, time_format, delay, s_icon, l_icon, "
        "is_deletable FROM notifications ORDER BY id");
    std::vector<Notification> notifications;
    while (list.Step()) {
      Notification n;
      n.id = static_cast<std::int32_t>(list.Integer(0));
      n.titleEn = list.Text(1);
      n.descEn = list.Text(2);
      n.titleTr = list.Text(3);
      n.descTr = list.Text(4);
      // The unit is stored as its enum number, so renumbering TimeUnit would change the meaning of
      // existing rows.
      n.unit = static_cast<TimeUnit>(list.Integer(5));
      n.delay = static_cast<std::int32_t>(list.Integer(6));
      n.smallIcon = list.Text(7);
      n.largeIcon = list.Text(8);
      n.deletable = list.Integer(9) != 0;
      notifications.push_back(std::move(n));
    }
    return notifications;
  });
}

bool SqliteStorage::RemoveNotification(std::int32_t id) {
  std::lock_guard lock(writeMutex_);
  return writer_->Transaction([&] {
    auto remove = writer_->Prepare("DELETE FROM notifications WHERE id = ?1");
    remove.Bind(1, std::int64_t{id});
    remove.Step();
    // Counts the rows of the DELETE just run, and is asked while the lock is still held so that no
    // other write can come between.
    return sqlite3_changes(writer_->db_) > 0;
  });
}

void SqliteStorage::AddReport(const Report& report) {
  std::lock_guard lock(writeMutex_);
  writer_->Transaction([&] {
    // seq is left out, so SQLite assigns it.
    auto insert = writer_->Prepare(
        "INSERT INTO notification_reports (kind, user_id, notification_id, time_text, "
        "received_at_ms) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.Bind(1, ReportKindName(report.kind)).Bind(2, report.userId);
    insert.Bind(3, std::int64_t{report.notificationId}).Bind(4, report.timeText);
    insert.Bind(5, report.receivedAtMs);
    insert.Step();
    return 0;
  });
}

std::vector<Report> SqliteStorage::Reports(std::optional<ReportKind> kind, std::size_t limit) {
  return Read([&](Connection& connection) {
    // The inner query picks the newest rows and the outer one puts them back in ascending order:
    // with seq 1 to 5 and a limit of 2, the result is 4, then 5.
    auto list = connection.Prepare(
        "SELECT seq, kind, user_id, notification_id, time_text, received_at_ms FROM ("
        "SELECT * FROM notification_reports WHERE ?1 = '' OR kind = ?1 "
        "ORDER BY seq DESC LIMIT ?2) ORDER BY seq ASC");
    list.Bind(1, kind ? ReportKindName(*kind) : std::string_view());
    list.Bind(2, static_cast<std::int64_t>(limit));
    std::vector<Report> reports;
    while (list.Step()) {
      Report report;
      report.seq = list.Integer(0);
      // The table's CHECK allows just the two words, so whatever is not sent is clicked.
      report.kind = list.Text(1) == "sent" ? ReportKind::Sent : ReportKind::Clicked;
      report.userId = list.Text(2);
      report.notificationId = static_cast<std::int32_t>(list.Integer(3));
      report.timeText = list.Text(4);
      report.receivedAtMs = list.Integer(5);
      reports.push_back(std::move(report));
    }
    return reports;
  });
}

}  // namespace eggfall::backend

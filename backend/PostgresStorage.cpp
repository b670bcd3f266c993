/*
 * Keeps players, scores, notifications and reports in PostgreSQL, borrowing pooled connections
 * through WithConnection and turning failures into StorageError. Construction migrates the schema
 * before a pooled connection is opened, because preparing the statements needs the tables. Score
 * uploads pass from UpdateScore through the batcher to CommitScores, which settles a whole batch
 * in one transaction and announces the changed keys on commit. A thread started by
 * WatchOtherWriters hears such announcements on its own connection and hands each key to the
 * caller's callback. Player lookups may use replicas and fall back to the primary; the other calls
 * go to the primary.
 */
#include "backend/PostgresStorage.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <map>
#include <set>

namespace eggfall::backend {
namespace {

// The prepared statements spell this channel name out in their SQL, so a change here must be made
// there too or the listener hears nothing.
constexpr const char* kChannel = "eggfall_scores";
constexpr std::int64_t kMigrationLock = 0x6567676661;  // one lock id for this schema

// The entry at index i takes the schema from version i to i + 1. A database that has passed an
// entry does not run it again, so schema changes go in new entries at the end.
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
    // Group commit of score uploads ($1 ids, $2 scores, $3 reached_seq values,
    // one per distinct player). Rows are locked in id order, the order every
    // process sends, so two processes' batches do not deadlock.
    {"next_seqs", "SELECT nextval('eggfall_reached_seq') FROM generate_series(1, $1::integer)"},
    {"raise_batch",
     "UPDATE players p SET score = t.score, reached_seq = t.seq, updated_at = now() "
     "FROM unnest($1::text[], $2::integer[], $3::bigint[]) AS t(id, score, seq) "
     "WHERE p.id = t.id AND p.score < t.score RETURNING p.pid, p.score, p.reached_seq, p.id"},
    {"find_batch",
     "SELECT pid, score, reached_seq, id FROM players WHERE id = ANY($1::text[]) ORDER BY id"},
    {"insert_batch",
     "INSERT INTO players (id, score, reached_seq) "
     "SELECT id, score, seq FROM unnest($1::text[], $2::integer[], $3::bigint[]) "
     "AS t(id, score, seq) ORDER BY id ON CONFLICT (id) DO NOTHING "
     "RETURNING pid, score, reached_seq, id"},
    {"notify", "SELECT pg_notify('eggfall_scores', $1)"},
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

// Relies on the column order pid, score, reached_seq at the start of each row. A statement whose
// rows come here must keep those three first.
PlayerKey KeyOf(const pqxx::row& row) {
  return {static_cast<std::uint32_t>(row[0].as<std::int64_t>()), row[1].as<std::int32_t>(),
          row[2].as<std::int64_t>()};
}

// Needs id, first_name and last_name in columns 3 to 5, which "find" and "by_pids" select; the
// batch statements stop at id.
Player PlayerOf(const pqxx::row& row) {
  return {KeyOf(row), row[3].as<std::string>(), row[4].as<std::string>(), row[5].as<std::string>()};
}

// A PostgreSQL array literal of texts, sent as one bound parameter: every
// element is quoted, with the two characters that are special inside quotes
// escaped, so no id can end an element early.
std::string TextArray(const std::vector<std::string_view>& texts) {
  // For example, the ids ab and c"d become {"ab","c\"d"}, and an empty list becomes {}, a valid
  // array with no elements.
  std::string array = "{";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    array += i ? ",\"" : "\"";
    for (char c : texts[i]) {
      // The backslash must be escaped as well as the quote, or an id ending in one would escape
      // its own closing quote.
      if (c == '"' || c == '\\') {
        array += '\\';
      }
      array += c;
    }
    array += '"';
  }
  return array + "}";
}

// The values 3 and 5 become {3,5}. Digits and signs have no special meaning in an array literal,
// so no quoting is needed.
template <typename Integer>
std::string IntegerArray(const std::vector<Integer>& values) {
  std::string array = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      array += ',';
    }
    array += std::to_string(values[i]);
  }
  return array + "}";
}

// Notification payloads are capped at 8000 bytes; a batch's changes go out as
// "pid,score,reached_seq" entries separated by ';', in as few as fit.
constexpr std::size_t kPayloadBytes = 7900;

// Connection errors can carry the connection string; keep only the server's
// reason, which libpq puts after the host details.
[[noreturn]] void Rethrow(const std::exception& error) {
  throw StorageError(std::string("PostgreSQL: ") + error.what());
}

// Turns a notification payload into calls of the callback, one per well-formed entry. The calls
// run on the thread that is reading notifications from the connection.
class ScoreReceiver : public pqxx::notification_receiver {
 public:
  ScoreReceiver(pqxx::connection_base& connection,
                const std::function<void(const PlayerKey&)>& changed)
      : pqxx::notification_receiver(connection, kChannel), changed_(changed) {}

  void operator()(const std::string& payload, int) override {
    const char* at = payload.data();
    const char* end = payload.data() + payload.size();
    while (at < end) {
      // "7,120,45;9,80,46" is cut at the semicolon into two entries. A payload from a single-row
      // insert has no semicolon, so the search returns the end and the whole text is one entry.
      const char* entryEnd = std::find(at, end, ';');
      ApplyEntry(at, entryEnd);
      // After the last entry this steps beyond the end, which stops the loop.
      at = entryEnd + 1;
    }
  }

 private:
  // One "pid,score,reached_seq"; anything else is ignored.
  void ApplyEntry(const char* at, const char* end) {
    PlayerKey key;
    std::int64_t pid = 0;
    auto first = std::from_chars(at, end, pid);
    // A number has to be followed by a comma. The test against the end comes first, so the
    // character is not read when the text stops after the number.
    if (first.ec != std::errc() || first.ptr == end || *first.ptr != ',') {
      return;
    }
    auto second = std::from_chars(first.ptr + 1, end, key.score);
    if (second.ec != std::errc() || second.ptr == end || *second.ptr != ',') {
      return;
    }
    auto third = std::from_chars(second.ptr + 1, end, key.reachedSeq);
    // The third number must use up the entry, so "7,120,45x" is dropped. The pid is read as 64
    // bits and checked against its range before it is narrowed, so a larger value cannot wrap
    // round to another player's key.
    if (third.ec != std::errc() || third.ptr != end || pid <= 0 || pid > 0xfffffffeLL) {
      return;
    }
    key.pid = static_cast<std::uint32_t>(pid);
    changed_(key);
  }

  // Refers to the storage object's own callback rather than a copy, so the receiver has to be
  // destroyed before that member is.
  const std::function<void(const PlayerKey&)>& changed_;
};

}  // namespace

// Idle connections to one server. A connection in use belongs to the call that took it and is
// absent from the list, so the mutex is held just for the push or pop and not while a query runs.
// The pool sets no upper limit: calls that overlap and find it empty each open a connection.
struct PostgresStorage::Pool {
  explicit Pool(std::string uri) : uri(std::move(uri)) {}
  std::string uri;
  std::mutex mutex;
  std::vector<std::unique_ptr<pqxx::connection>> idle;
};

// Brings the schema up to date on the primary, then starts the batcher. Replica pools are merely
// set up here; their connections are opened on first use, so an unreachable replica does not stop
// the start.
PostgresStorage::PostgresStorage(std::string uri, std::vector<std::string> readUris)
    : primary_(std::make_unique<Pool>(std::move(uri))) {
  for (std::string& readUri : readUris) {
    replicas_.push_back(std::make_unique<Pool>(std::move(readUri)));
  }
  try {
    // A plain connection is used instead of Connect, since on a new database the tables named by
    // the prepared statements do not exist yet.
    pqxx::connection connection(primary_->uri);
    const std::string lockId = std::to_string(kMigrationLock);
    int applied = 0;
    {
      // Without a surrounding transaction each statement takes effect at once. The block ends this
      // object before the migrations begin, because a pqxx connection allows one open transaction
      // object at a time.
      pqxx::nontransaction setup(connection);
      setup.exec("SELECT pg_advisory_lock(" + lockId + ")");
      setup.exec("CREATE TABLE IF NOT EXISTS eggfall_schema (version INTEGER NOT NULL)");
      // Adds the version row just when the table is empty, so a database that was set up before
      // keeps its number.
      setup.exec(
          "INSERT INTO eggfall_schema (version) SELECT 0 WHERE NOT EXISTS "
          "(SELECT 1 FROM eggfall_schema)");
      // The version is read while the lock is held. A process that waited for another one's
      // migration therefore sees the new number and has nothing left to apply.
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
      // The step and its version number commit together, so a failure halfway leaves the database
      // at the last complete version. On a new database, step 0 creates the tables and records
      // version 1.
      pqxx::work migrate(connection);
      migrate.exec(kMigrations[step]);
      migrate.exec("UPDATE eggfall_schema SET version = " + std::to_string(step + 1));
      migrate.commit();
    }
    pqxx::nontransaction unlock(connection);
    unlock.exec("SELECT pg_advisory_unlock(" + lockId + ")");
  } catch (const StorageError&) {
    // Passed on as it is, because Rethrow would put a second prefix on a message that is already
    // meant for the caller.
    throw;
  } catch (const std::exception& error) {
    Rethrow(error);
  }
  // Created last, when the tables that CommitScores writes to are in place.
  batcher_ = std::make_unique<ScoreBatcher>(
      [this](std::span<const ScoreUpload> uploads) { return CommitScores(uploads); });
}

PostgresStorage::~PostgresStorage() {
  // Queued uploads are committed before anything else goes away.
  batcher_.reset();
  // The listening thread uses both the receiver and the listener, so it is told to stop and joined
  // before they are released.
  stopping_ = true;
  if (listenThread_.joinable()) {
    listenThread_.join();
  }
  // The receiver is registered with the connection and has to go first.
  receiver_.reset();
  listener_.reset();
}

// Prepared statements belong to one session, so each new connection prepares the full set. One
// that fails to prepare throws here and does not reach the pool.
std::unique_ptr<pqxx::connection> PostgresStorage::Connect(const std::string& uri) {
  auto connection = std::make_unique<pqxx::connection>(uri);
  for (const auto& [name, sql] : kStatements) {
    connection->prepare(name, sql);
  }
  return connection;
}

// Runs work on an idle connection, or on a new one if there is none, and returns its result. Work
// has the connection to itself and must finish its transaction object before it returns, as the
// connection is then offered to other calls.
template <typename Work>
auto PostgresStorage::WithConnection(Pool& pool, Work&& work) {
  std::unique_ptr<pqxx::connection> connection;
  {
    std::lock_guard lock(pool.mutex);
    if (!pool.idle.empty()) {
      // The connection put back most recently is taken first.
      connection = std::move(pool.idle.back());
      pool.idle.pop_back();
    }
  }
  try {
    // An idle connection that is known to be closed is replaced here instead of being handed to
    // work.
    if (!connection || !connection->is_open()) {
      connection = Connect(pool.uri);
    }
    // The result is held while the connection goes back, which a void result would not allow;
    // callbacks with nothing to return give back 0.
    auto result = work(*connection);
    std::lock_guard lock(pool.mutex);
    pool.idle.push_back(std::move(connection));
    return result;
  } catch (const StorageError&) {
    throw;
  } catch (const pqxx::broken_connection& error) {
    Rethrow(error);  // the connection is dropped, the next call opens a new one
  } catch (const std::exception& error) {
    // The statement failed but the connection may be fine; keep it if so.
    if (connection && connection->is_open()) {
      // The lock taken in the try block was released when the exception left it, so locking again
      // here does not deadlock.
      std::lock_guard lock(pool.mutex);
      pool.idle.push_back(std::move(connection));
    }
    Rethrow(error);
  }
}

template <typename Work>
auto PostgresStorage::WithConnection(Work&& work) {
  return WithConnection(*primary_, std::forward<Work>(work));
}

// Work may run twice, first on a replica and then on the primary, so it should only read and must
// not depend on being called once.
template <typename Work>
auto PostgresStorage::WithReadConnection(Work&& work) {
  if (replicas_.empty()) {
    return WithConnection(*primary_, std::forward<Work>(work));
  }
  // Calls take the replicas in turn: with two of them, counter value 5 picks index 1. The counter
  // guards no other data, so relaxed ordering is enough.
  Pool& replica =
      *replicas_[nextReplica_.fetch_add(1, std::memory_order_relaxed) % replicas_.size()];
  try {
    // Work is passed without forwarding, so that it is still intact for the second attempt on the
    // primary.
    return WithConnection(replica, work);
  } catch (const StorageError&) {
    // A replica that is down or failing costs a slower answer, not an error.
    return WithConnection(*primary_, std::forward<Work>(work));
  }
}

// Stores the names and creates the player with score 0 if the id is new. The result is marked as
// changed only for a new player, since a rename leaves the ranking key as it was.
PlayerChange PostgresStorage::Login(std::string_view id, std::string_view firstName,
                                    std::string_view lastName) {
  return WithConnection([&](pqxx::connection& connection) {
    // Each statement commits by itself, so a new player and its notification are out as soon as
    // the insert succeeds.
    pqxx::nontransaction tx(connection);
    // Update first: inserting first would burn a player key on every login.
    for (int attempt = 0; attempt < 3; ++attempt) {
      pqxx::result renamed = tx.exec_prepared("rename", std::string(id), std::string(firstName),
                                              std::string(lastName));
      if (!renamed.empty()) {
        return PlayerChange{KeyOf(renamed[0]), false};
      }
      // No row comes back when another process has inserted the same id since the rename looked.
      // The next attempt's rename then finds that player.
      pqxx::result inserted = tx.exec_prepared("insert", std::string(id), std::string(firstName),
                                               std::string(lastName), 0);
      if (!inserted.empty()) {
        return PlayerChange{KeyOf(inserted[0]), true};
      }
    }
    throw StorageError("login kept conflicting with concurrent writes");
  });
}

// The caller's change comes from the batch that its upload was put in; CommitScores does the
// writing.
PlayerChange PostgresStorage::UpdateScore(std::string_view id, std::int32_t score) {
  return batcher_->Submit({id, score});
}

// Returns one change per upload, in upload order. Take uploads A:50, B:30, A:70 with A stored at
// 60 and B at 40. The batch shrinks to A:70 and B:30, A is raised, and B stays at 40 unchanged.
// Both uploads of A get the same result, score 70 and changed, even though 50 alone would have
// raised nothing.
std::vector<PlayerChange> PostgresStorage::CommitScores(std::span<const ScoreUpload> uploads) {
  // One entry per player with the best score of the batch; the players sorted
  // by id, the lock order of every statement below.
  std::map<std::string_view, std::int32_t> best;
  // The map's keys are views into the uploads, whose ids must stay valid until the function
  // returns.
  for (const ScoreUpload& upload : uploads) {
    auto [at, added] = best.emplace(upload.id, upload.score);
    if (!added) {
      at->second = std::max(at->second, upload.score);
    }
  }
  std::map<std::string, PlayerChange, std::less<>> outcome;
  WithConnection([&](pqxx::connection& connection) {
    outcome.clear();
    // One transaction covers all the rounds, so the batch is stored as a whole or not at all.
    pqxx::work tx(connection);
    std::vector<std::string_view> ids;
    std::vector<std::int32_t> scores;
    for (const auto& [id, score] : best) {
      ids.push_back(id);
      scores.push_back(score);
    }
    // Each statement sees what has committed when it starts, so another
    // process can insert a player between this round's raise and its lookup
    // or insert; such a player is raised on the next round.
    for (int round = 0; round < 3 && !ids.empty(); ++round) {
      std::vector<std::int64_t> seqs;
      // Draws one number for each id still open, whether or not it ends up being used. Unused
      // numbers leave gaps, which do no harm because only their order matters.
      for (const pqxx::row& row : tx.exec_prepared("next_seqs", static_cast<int>(ids.size()))) {
        seqs.push_back(row[0].as<std::int64_t>());
      }
      // The query promises no row order, so sorting makes the numbers rise in the same order as
      // the ids they are paired with.
      std::sort(seqs.begin(), seqs.end());
      const std::string idArray = TextArray(ids);
      for (const pqxx::row& row :
           tx.exec_prepared("raise_batch", idArray, IntegerArray(scores), IntegerArray(seqs))) {
        outcome[row[3].as<std::string>()] = {KeyOf(row), true};
      }
      std::vector<std::string_view> pending;
      // What the raise left alone is either a player who is not stored or one whose score it found
      // high enough; the lookup below tells them apart.
      for (std::string_view id : ids) {
        if (!outcome.contains(id)) {
          pending.push_back(id);
        }
      }
      if (pending.empty()) {
        break;
      }
      std::set<std::string, std::less<>> existing;
      for (const pqxx::row& row : tx.exec_prepared("find_batch", TextArray(pending))) {
        std::string id = row[3].as<std::string>();
        PlayerKey key = KeyOf(row);
        // Lower than the upload: committed after the raise looked, so raise again.
        if (key.score >= best.find(id)->second) {
          outcome.try_emplace(id, PlayerChange{key, false});
        }
        // Recorded even when the score is still too low, which keeps the player out of the insert
        // and leaves it for the next round's raise.
        existing.insert(std::move(id));
      }
      std::vector<std::string_view> newIds;
      std::vector<std::int32_t> newScores;
      std::vector<std::int64_t> newSeqs;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        // Neither settled nor found, so the player is new. Its score and sequence number are taken
        // from the same index to keep the three arrays aligned.
        if (!outcome.contains(ids[i]) && !existing.contains(ids[i])) {
          newIds.push_back(ids[i]);
          newScores.push_back(scores[i]);
          newSeqs.push_back(seqs[i]);
        }
      }
      if (!newIds.empty()) {
        for (const pqxx::row& row :
             tx.exec_prepared("insert_batch", TextArray(newIds), IntegerArray(newScores),
                              IntegerArray(newSeqs))) {
          // An id missing from the returned rows lost to a concurrent insert. It has no outcome
          // yet, so it stays in the list for another round.
          outcome[row[3].as<std::string>()] = {KeyOf(row), true};
        }
      }
      std::vector<std::string_view> nextIds;
      std::vector<std::int32_t> nextScores;
      for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!outcome.contains(ids[i])) {
          nextIds.push_back(ids[i]);
          nextScores.push_back(scores[i]);
        }
      }
      ids = std::move(nextIds);
      scores = std::move(nextScores);
    }
    // The final loop looks up each upload without a check, so each player needs an outcome by now.
    // Throwing leaves the transaction uncommitted and rolls back the rows already raised or
    // inserted.
    if (outcome.size() < best.size()) {
      throw StorageError("score upload kept conflicting with concurrent writes");
    }
    // Every process's rank index hears the batch in one notification, sent on
    // commit, so no index sees a change that did not commit.
    std::string payload;
    for (const auto& [id, change] : outcome) {
      if (!change.changed) {
        continue;
      }
      std::string entry = std::to_string(change.key.pid) + "," + std::to_string(change.key.score) +
                          "," + std::to_string(change.key.reachedSeq);
      // The extra byte is the separator. With 7880 bytes collected, a 20-byte entry would make
      // 7901, so the payload is sent first and the entry begins the next one.
      if (!payload.empty() && payload.size() + 1 + entry.size() > kPayloadBytes) {
        tx.exec_prepared("notify", payload);
        payload.clear();
      }
      payload += (payload.empty() ? "" : ";") + entry;
    }
    if (!payload.empty()) {
      tx.exec_prepared("notify", payload);
    }
    tx.commit();
    return 0;
  });
  std::vector<PlayerChange> changes;
  changes.reserve(uploads.size());
  for (const ScoreUpload& upload : uploads) {
    changes.push_back(outcome.find(upload.id)->second);
  }
  return changes;
}

// An answer of "not found" from a replica is checked against the primary, so a truly unknown id
// costs two queries when replicas are configured.
std::optional<Player> PostgresStorage::FindPlayer(std::string_view id) {
  auto find = [&](pqxx::connection& connection) -> std::optional<Player> {
    pqxx::nontransaction tx(connection);
    pqxx::result found = tx.exec_prepared("find", std::string(id));
    if (found.empty()) {
      return std::nullopt;
    }
    return PlayerOf(found[0]);
  };
  std::optional<Player> player = WithReadConnection(find);
  // A player created moments ago may not have reached the replica yet.
  if (!player && !replicas_.empty()) {
    player = WithConnection(find);
  }
  return player;
}

// Players come back in no set order and unknown pids are left out, so callers should match on the
// key and not on position.
std::vector<Player> PostgresStorage::PlayersByPid(std::span<const std::uint32_t> pids) {
  if (pids.empty()) {
    return {};
  }
  auto fetch = [](std::span<const std::uint32_t> wanted) {
    // The array text is built once and owned by the returned callable, which lets the same query
    // run on a replica and again on the primary.
    return [array = IntegerArray(std::vector<std::uint32_t>(wanted.begin(), wanted.end()))](
               pqxx::connection& connection) {
      pqxx::nontransaction tx(connection);
      std::vector<Player> players;
      for (const pqxx::row& row : tx.exec_prepared("by_pids", array)) {
        players.push_back(PlayerOf(row));
      }
      return players;
    };
  };
  std::vector<Player> players = WithReadConnection(fetch(pids));
  // Three pids and two rows from the replica mean that one may be lagging. A repeated pid also
  // makes the count fall short, in which case the filter below can leave nothing to fetch.
  if (players.size() < pids.size() && !replicas_.empty()) {
    // Rows the replica does not have yet (players created moments ago) come
    // from the primary.
    std::vector<std::uint32_t> missing(pids.begin(), pids.end());
    std::erase_if(missing, [&](std::uint32_t pid) {
      return std::any_of(players.begin(), players.end(),
                         [pid](const Player& player) { return player.key.pid == pid; });
    });
    for (Player& player : WithConnection(fetch(missing))) {
      players.push_back(std::move(player));
    }
  }
  return players;
}

// Reads the primary, because a lagging replica could lack changes that were announced before the
// caller began to listen. The rows are fetched in full before the first visit, and the connection
// stays borrowed until the last.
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
    // Zero rows means that the id was already taken; the stored notification is kept and the
    // caller gets false.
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
      // The unit is stored as its number, so renumbering the enum would change the meaning of
      // existing rows.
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

// Gives the newest reports up to the limit, oldest of them first: with sequence numbers 1 to 5 and
// a limit of 2, the result is 4 and then 5.
std::vector<Report> PostgresStorage::Reports(std::optional<ReportKind> kind, std::size_t limit) {
  return WithConnection([&](pqxx::connection& connection) {
    pqxx::nontransaction tx(connection);
    std::vector<Report> reports;
    std::string kindName = kind ? std::string(ReportKindName(*kind)) : std::string();
    for (const pqxx::row& row :
         tx.exec_prepared("reports", kindName, static_cast<std::int64_t>(limit))) {
      Report report;
      report.seq = row[0].as<std::int64_t>();
      // The table's check constraint admits two kinds, so a row that is not "sent" is "clicked".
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
  // An old receiver is dropped before the assignment below destroys the connection it is
  // registered with.
  receiver_.reset();
  listener_ = std::make_unique<pqxx::connection>(primary_->uri);
  receiver_ = std::make_unique<ScoreReceiver>(*listener_, changed_);
  listener_->get_notifs();
}

void PostgresStorage::WatchOtherWriters(std::function<void(const PlayerKey&)> changed,
                                        std::function<void()> lost) {
  // Both callbacks are set before the thread starts and are not reassigned by it, so the thread
  // reads them without a lock.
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

// Waits for notifications until the destructor sets stopping_, and reconnects after errors. A
// missing listener_ is the sign that the link was lost.
void PostgresStorage::ListenLoop() {
  while (!stopping_) {
    try {
      if (!listener_) {
        // Subscribing comes before the reload, so a change made during the reload is still
        // announced. If the reload throws, the handler drops the connection and the next pass does
        // both again.
        Subscribe();
        // Whatever was sent while the link was down is lost: reload.
        if (lost_) {
          lost_();
        }
      }
      // The wait ends after 200 milliseconds even when nothing arrives, so that stopping_ is
      // checked regularly.
      listener_->await_notification(0, 200000);
    } catch (const std::exception&) {
      receiver_.reset();
      listener_.reset();
      // Pauses for about a second before reconnecting, in short sleeps so that shutdown is not
      // held up for the whole pause.
      for (int i = 0; i < 10 && !stopping_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
}

}  // namespace eggfall::backend

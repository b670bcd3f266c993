/*
 * Numbers score uploads and appends them to a SQLite file on a background thread. Start() queues a
 * batch under fresh positions, Loop() passes queued batches to Write() one transaction at a time,
 * and Wait() takes the oldest off the queue with its outcome. The mutex guards the queue, its
 * counters and the numbering, but not the connection, so After() and Forget() belong before the
 * first Start(), while the thread leaves the connection alone.
 */
#include "SqliteScoreJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "SqliteConnection.h"

namespace eggfall::backend {
namespace {

constexpr const char* kAppend = "INSERT INTO uploads (position, id, score) VALUES (?1, ?2, ?3)";
constexpr const char* kForget = "DELETE FROM uploads WHERE position <= ?1";

}  // namespace

std::unique_ptr<SqliteScoreJournal> SqliteScoreJournal::Open(const std::string& databasePath) {
  const std::string path = databasePath + "-uploads";
  // On a file of its own: closing any other descriptor of a SQLite file
  // would drop the locks SQLite holds on it.
  int lock = ::open((path + "-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) {
    throw StorageError("cannot open the score journal's lock '" + path + "-lock'");
  }
  // LOCK_NB turns a held lock into an immediate nullptr instead of a wait; the storage then
  // commits its scores without a journal.
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return nullptr;
  }
  std::unique_ptr<SqliteStorage::Connection> connection;
  try {
    connection = std::make_unique<SqliteStorage::Connection>(path);
    connection->Execute(
        "CREATE TABLE IF NOT EXISTS uploads (position INTEGER PRIMARY KEY, id TEXT NOT NULL, "
        "score INTEGER NOT NULL)");
  } catch (...) {
    ::close(lock);
    throw;
  }
  // From here the journal owns the descriptor, so a later throw closes it through the destructor.
  // The thread already runs, but it stays off the connection until something is queued.
  std::unique_ptr<SqliteScoreJournal> journal(new SqliteScoreJournal(std::move(connection), lock));
  // max() over an empty table is NULL; coalesce makes it 0, so numbering can begin at 1.
  auto last = journal->connection_->Prepare("SELECT coalesce(max(position), 0) FROM uploads");
  last.Step();
  journal->last_ = last.Integer(0);
  return journal;
}

SqliteScoreJournal::SqliteScoreJournal(std::unique_ptr<SqliteStorage::Connection> connection,
                                       int lock)
    : connection_(std::move(connection)), lock_(lock) {
  thread_ = std::thread([this] { Loop(); });
}

SqliteScoreJournal::~SqliteScoreJournal() {
  {
    std::lock_guard lock(mutex_);
    // Loop() checks this before the queue: an append being written is finished, those still queued
    // are dropped.
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  // Closed before the lock is released, so the next holder never opens the file beside this
  // connection.
  connection_.reset();
  ::close(lock_);
}

std::vector<SqliteScoreJournal::Entry> SqliteScoreJournal::After(std::int64_t position) {
  std::vector<Entry> entries;
  auto select = connection_->Prepare(
      "SELECT position, id, score FROM uploads WHERE position > ?1 ORDER BY position");
  select.Bind(1, position);
  while (select.Step()) {
    entries.push_back(
        {select.Integer(0), select.Text(1), static_cast<std::int32_t>(select.Integer(2))});
  }
  return entries;
}

std::int64_t SqliteScoreJournal::Start(std::span<const ScoreUpload> uploads, std::int64_t floor,
                                       std::int64_t forget) {
  auto append = std::make_shared<Append>();
  append->uploads = uploads;
  std::lock_guard lock(mutex_);
  // Past the database's applied position too: a journal lost or replaced
  // must not number new uploads as if they were applied already. A failed
  // append leaves its positions unused: nothing is ever numbered twice.
  append->first = std::max(last_, floor) + 1;
  append->forget = forget;
  // With last_ 10, floor 12 and three uploads, first is 13 and last_ becomes 15.
  last_ = append->first + static_cast<std::int64_t>(uploads.size()) - 1;
  appends_.push_back(std::move(append));
  changed_.notify_all();
  return last_;
}

void SqliteScoreJournal::Wait() {
  std::unique_lock lock(mutex_);
  if (appends_.empty()) {
    throw StorageError("score journal: nothing started to wait for");
  }
  std::shared_ptr<Append> oldest = appends_.front();
  changed_.wait(lock, [&] { return oldest->finished; });
  appends_.pop_front();
  // The popped append was a written one, so the count shrinks with the queue. With two queued and
  // one written, this leaves index 0 as the next to write.
  --written_;
  if (oldest->failure) {
    std::rethrow_exception(oldest->failure);
  }
}

void SqliteScoreJournal::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || written_ < appends_.size(); });
    if (stopping_) {
      return;
    }
    std::shared_ptr<Append> append = appends_[written_];
    // Released during the flush so that Start() can queue the next batch. Wait() may meanwhile pop
    // the front and shift the indexes, which is why the append is held by pointer.
    lock.unlock();
    std::exception_ptr failure;
    try {
      Write(*append);
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    append->failure = failure;
    append->finished = true;
    ++written_;
    // Wakes Wait(), which shares this condition variable with the loop.
    changed_.notify_all();
  }
}

void SqliteScoreJournal::Write(const Append& append) {
  std::int64_t position = append.first - 1;
  connection_->Transaction([&] {
    for (const ScoreUpload& upload : append.uploads) {
      auto row = connection_->Prepare(kAppend);
      row.Bind(1, ++position).Bind(2, upload.id).Bind(3, std::int64_t{upload.score});
      row.Step();
    }
    // The delete joins the append's own commit, and is skipped when the mark has not moved.
    if (append.forget > forgotten_) {
      auto drop = connection_->Prepare(kForget);
      drop.Bind(1, append.forget);
      drop.Step();
    }
    return 0;
  });
  // Reached only after the commit; a failed one leaves the old mark, so the next append tries the
  // delete again.
  forgotten_ = std::max(forgotten_, append.forget);
}

void SqliteScoreJournal::GuardWrites(std::function<void()> onFull,
                                     std::function<void()> beforeWrite) {
  connection_->onFull = std::move(onFull);
  connection_->beforeWrite = std::move(beforeWrite);
}

void SqliteScoreJournal::Forget(std::int64_t position) {
  connection_->Transaction([&] {
    auto drop = connection_->Prepare(kForget);
    drop.Bind(1, position);
    drop.Step();
    return 0;
  });
  forgotten_ = std::max(forgotten_, position);
  std::lock_guard lock(mutex_);
  // Keeps new positions above the forgotten ones even when the table is now empty.
  last_ = std::max(last_, position);
}

}  // namespace eggfall::backend

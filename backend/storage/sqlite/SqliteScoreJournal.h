#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "SqliteStorage.h"

namespace eggfall::backend {

// Score uploads as they arrive, in a small SQLite file of its own beside the
// database ("<database>-uploads", in WAL mode with synchronous=FULL), so
// that making a batch durable flushes the few pages the batch appends here
// instead of every page of the database it changes (a raised score changes
// a page among tens of thousands, and a batch of them a different page
// each). The database then takes the same batch in a commit that does not
// wait for the disk; the storage records there the last position it applied
// and, when it opens, applies again what the journal holds past it (what a
// power cut took from the database). Entries are forgotten once the
// database's own flush covers them.
//
// One process writes a journal: the one holding its lock ("<database>-
// uploads-lock"; a server serving the database). Another process opening the same database (an
// operator's command beside a running server) gets no journal: it must
// neither replay nor forget what the server has not applied yet.
class SqliteScoreJournal {
 public:
  struct Entry {
    std::int64_t position = 0;
    std::string id;
    std::int32_t score = 0;
  };

  // The journal of the database at `databasePath`, created if missing; nullptr
  // when another process holds it. Throws StorageError if it cannot be opened.
  static std::unique_ptr<SqliteScoreJournal> Open(const std::string& databasePath);
  ~SqliteScoreJournal();
  SqliteScoreJournal(const SqliteScoreJournal&) = delete;
  SqliteScoreJournal& operator=(const SqliteScoreJournal&) = delete;

  // What the journal holds past `position`, oldest first.
  std::vector<Entry> After(std::int64_t position);

  // Queues `uploads` for appending, on the journal's own thread, at
  // consecutive positions after every position handed out so far and after
  // `floor`, forgetting the entries at or below `forget`; returns the
  // position the last upload gets. Appends are made in the order they are
  // started, each in a commit of its own, so a second batch can be started
  // while the first one is still being flushed. `uploads` must live until the
  // Wait() that returns its outcome. The caller meanwhile applies the same
  // uploads to the database, so the journal's flush and that work overlap.
  std::int64_t Start(std::span<const ScoreUpload> uploads, std::int64_t floor, std::int64_t forget);
  // Returns once the oldest started append not yet waited for is on the
  // disk; rethrows its failure (which fails that append alone).
  void Wait();

  // A full disk met by the journal's writes is told to `onFull`; each of
  // its write transactions first calls `beforeWrite`, which may refuse it.
  // Before the first Start().
  void GuardWrites(std::function<void()> onFull, std::function<void()> beforeWrite);

  // Forgets the entries at or below `position`, durably.
  void Forget(std::int64_t position);

 private:
  struct Append {
    std::span<const ScoreUpload> uploads;
    std::int64_t first = 0;
    std::int64_t forget = 0;
    bool finished = false;
    std::exception_ptr failure;
  };

  SqliteScoreJournal(std::unique_ptr<SqliteStorage::Connection> connection, int lock);
  void Loop();
  void Write(const Append& append);

  std::unique_ptr<SqliteStorage::Connection> connection_;
  int lock_;
  std::int64_t last_ = 0;       // the last position handed out
  std::int64_t forgotten_ = 0;  // entries at or below it are gone

  // Appends started and not yet waited for, oldest first; the thread writes
  // them in that order, `written_` of them so far.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Append>> appends_;
  std::size_t written_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace eggfall::backend

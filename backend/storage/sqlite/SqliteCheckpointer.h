#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "SqliteStorage.h"

struct sqlite3;

namespace eggfall::backend {

// Copies the WAL back into the database file on a thread and connection of
// its own, so that a commit never waits for it. SQLite's automatic
// checkpoint runs inside the commit that crosses its threshold: that commit
// then writes a thousand pages back into the file and waits for the file's
// flush, tens of milliseconds in which no upload is answered. Here the writer
// only reports the WAL's length after each commit (`Watch`) and this thread
// runs passive checkpoints, which block neither the writer nor the readers,
// and flushes the file after each. Before each it flushes the WAL, which
// makes every commit so far durable, those that did not wait for a flush
// too (see SqliteScoreJournal).
//
// A passive checkpoint beside a busy writer never quite catches up, and
// SQLite restarts the WAL from its beginning only once everything in it has
// been copied back, so under steady load the WAL would grow without end.
// Past `restartFrames` the thread therefore runs passive checkpoints until
// little is left (each copies what came during the last), then a restarting
// one, which holds the writer back while it copies that little and waits
// for the readers to leave the WAL; the next commit then writes from the
// WAL's beginning. That bounds the WAL's size.
class SqliteCheckpointer {
 public:
  struct Thresholds {
    // Frames written since the last checkpoint that wake the thread: 32 MB
    // of 4 KB pages, copied back in one go. A page changed many times in
    // that while is written back once: the fewer checkpoints, the fewer
    // random writes into the file (at 1M players the file has about 21,000
    // pages, so a checkpoint of 8,000 frames writes back about 6,600).
    int checkpointFrames = 8000;
    // The WAL's length (frames) past which it is restarted: 128 MB.
    int restartFrames = 32000;
    // Frames a restart may leave to copy while the writer waits.
    int restartRest = 256;
  };

  // Called before the WAL is flushed; returns a mark of what has been
  // committed so far (the score journal's applied position).
  using Mark = std::function<std::int64_t()>;

  // `writeMutex` is held by every write transaction on the file.
  SqliteCheckpointer(const std::string& path, std::mutex& writeMutex, Thresholds thresholds,
                     Mark mark = {});
  // Stops the thread; a checkpoint under way is finished first.
  ~SqliteCheckpointer();
  SqliteCheckpointer(const SqliteCheckpointer&) = delete;
  SqliteCheckpointer& operator=(const SqliteCheckpointer&) = delete;

  // Takes over the checkpoints of `writer` (its automatic checkpoint is
  // replaced): after each of its commits the thread hears the WAL's length.
  void Watch(sqlite3* writer);

  // Bounds the WAL to `bytes` besides the thresholds (the room left on a
  // tight disk): past it the WAL is copied back and truncated.
  void SetWalBound(std::uint64_t bytes);

  // The mark taken before the last flush of the WAL: everything committed
  // up to it is on the disk, even commits that did not wait for a flush.
  std::int64_t FlushedMark() const { return flushedMark_.load(); }

 private:
  static int Committed(void* self, sqlite3* db, const char* name, int frames);
  void Loop();
  // Frames committed since the last checkpoint; under mutex_.
  int Pending() const;
  // Whether the WAL is past its bound from the disk's room; under mutex_.
  bool PastRoom() const;
  // Runs one checkpoint; returns the WAL's length it saw, -1 if it failed.
  int Checkpoint(int mode);

  const Thresholds thresholds_;
  std::mutex& writeMutex_;
  // Flushes the WAL; false if it could not.
  bool FlushWal();

  std::unique_ptr<SqliteStorage::Connection> connection_;
  const std::string walPath_;
  int file_;      // the database file, for flushing what a checkpoint copied
  int wal_ = -1;  // the WAL, opened at its first flush
  const Mark mark_;
  std::atomic<std::int64_t> flushedMark_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  int frames_ = 0;   // the WAL's length after the last commit
  int covered_ = 0;  // the WAL's length the last checkpoint saw
  int roomFrames_;   // the WAL's bound from the disk's room
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace eggfall::backend

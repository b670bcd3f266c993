#include "SqliteCheckpointer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "SqliteConnection.h"

namespace eggfall::backend {
namespace {

// A restarting checkpoint waits for the readers still reading from the WAL
// in short steps: SQLite's own busy timeout sleeps a millisecond, then two,
// then five, far longer than a read takes, and the writer waits meanwhile.
int WaitBriefly(void*, int attempts) {
  std::this_thread::sleep_for(std::chrono::microseconds(100));
  return attempts < 100000;  // 10 s, as the busy timeout
}

// Writes a file's changed pages out a megabyte at a time, then flushes the
// disk's cache. The score journal's flush of a few kilobytes, which uploads'
// answers wait for, otherwise queued behind tens of megabytes written here
// at once (measured: uploads went from about 21,000 to 27,000-30,000 a
// second at 1M players with the steps).
bool FlushInSteps(int fd) {
  constexpr off_t kStep = 1 << 20;
  struct stat info {};
  if (::fstat(fd, &info) == 0) {
    for (off_t at = 0; at < info.st_size; at += kStep) {
      ::sync_file_range(
          fd, at, kStep,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    }
  }
  return ::fdatasync(fd) == 0;
}

}  // namespace

SqliteCheckpointer::SqliteCheckpointer(const std::string& path, std::mutex& writeMutex,
                                       Thresholds thresholds, Mark mark)
    : thresholds_(thresholds),
      writeMutex_(writeMutex),
      connection_(std::make_unique<SqliteStorage::Connection>(path)),
      walPath_(path + "-wal"),
      file_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)),
      mark_(std::move(mark)),
      roomFrames_(thresholds.restartFrames) {
  sqlite3_busy_handler(connection_->db_, &WaitBriefly, nullptr);
  thread_ = std::thread([this] { Loop(); });
}

SqliteCheckpointer::~SqliteCheckpointer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  for (int fd : {file_, wal_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

void SqliteCheckpointer::Watch(sqlite3* writer) {
  sqlite3_wal_hook(writer, &Committed, this);
}

int SqliteCheckpointer::Committed(void* self, sqlite3*, const char*, int frames) {
  auto& checkpointer = *static_cast<SqliteCheckpointer*>(self);
  bool wake = false;
  {
    std::lock_guard lock(checkpointer.mutex_);
    checkpointer.frames_ = frames;
    wake = checkpointer.Pending() >= checkpointer.thresholds_.checkpointFrames ||
           checkpointer.PastRoom();
  }
  if (wake) {
    checkpointer.wake_.notify_one();
  }
  return SQLITE_OK;
}

void SqliteCheckpointer::SetWalBound(std::uint64_t bytes) {
  // A frame is a page and its 24-byte header.
  constexpr std::uint64_t kFrameBytes = 4096 + 24;
  std::uint64_t frames = bytes / kFrameBytes;
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    roomFrames_ = static_cast<int>(std::min<std::uint64_t>(frames, thresholds_.restartFrames));
    wake = PastRoom();
  }
  if (wake) {
    wake_.notify_one();
  }
}

bool SqliteCheckpointer::PastRoom() const {
  // A WAL that small is never worth a truncation, and a bound of nothing
  // (writes are waiting) must not spin the thread.
  return roomFrames_ < thresholds_.restartFrames && frames_ > thresholds_.restartRest &&
         frames_ >= roomFrames_;
}

int SqliteCheckpointer::Pending() const {
  // A WAL shorter than the last checkpoint saw has been restarted since.
  return frames_ >= covered_ ? frames_ - covered_ : frames_;
}

void SqliteCheckpointer::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(
        lock, [&] { return stopping_ || Pending() >= thresholds_.checkpointFrames || PastRoom(); });
    if (stopping_) {
      return;
    }
    lock.unlock();
    if (mark_) {
      std::int64_t mark = mark_();
      if (FlushWal()) {
        flushedMark_ = mark;
      }
    }
    int seen = Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
    lock.lock();
    covered_ = seen >= 0 ? seen : frames_;
    bool tight = PastRoom();
    if (frames_ < thresholds_.restartFrames && !tight) {
      continue;
    }
    // Again, to copy what was committed during the last one, until what the
    // restart copies while the writer waits is little; then the restart.
    for (int round = 0; round < 4 && Pending() > thresholds_.restartRest; ++round) {
      lock.unlock();
      FlushWal();
      seen = Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
      lock.lock();
      covered_ = seen >= 0 ? seen : frames_;
    }
    lock.unlock();
    {
      // Every write holds this lock for its whole transaction, so the restart
      // does not wait for the writer nor the writer spin on SQLite's lock:
      // the writer simply sleeps until the restart is done.
      std::lock_guard write(writeMutex_);
      FlushWal();
      // On a tight disk the WAL's space goes back to it too.
      Checkpoint(tight ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_RESTART);
    }
    lock.lock();
    // The next commit reports the WAL's new length.
    covered_ = 0;
    frames_ = 0;
  }
}

int SqliteCheckpointer::Checkpoint(int mode) {
  int log = 0;
  int copied = 0;
  // Passive: copies what no reader still needs, takes no lock the writer or
  // a reader waits on. Restart: takes the writer's lock, copies the rest and
  // waits until no reader reads from the WAL, so the next commit writes from
  // its beginning. A failure (the disk, or SQLITE_BUSY past the timeout)
  // leaves the WAL as it is, for the next round.
  int rc = sqlite3_wal_checkpoint_v2(connection_->db_, nullptr, mode, &log, &copied);
  if (rc != SQLITE_OK) {
    return -1;
  }
  // SQLite flushes the database file only when a checkpoint reaches the end
  // of the WAL (a restart always does), which a passive one beside a busy
  // writer rarely does: all it copied would then be flushed by the restart,
  // with the writer waiting. Flushed here instead. (Until then the WAL still
  // holds every copied page, so nothing depends on this flush but the
  // restart's length.)
  if (mode == SQLITE_CHECKPOINT_PASSIVE && copied > 0 && file_ >= 0) {
    FlushInSteps(file_);
  }
  return log;
}

bool SqliteCheckpointer::FlushWal() {
  // SQLite keeps the WAL while any connection is open, so one descriptor
  // serves for the whole run; it never takes locks on the WAL itself, so
  // this descriptor cannot drop any. (The checkpoint below flushes the WAL
  // too, but only when it has pages to copy.)
  if (wal_ < 0) {
    wal_ = ::open(walPath_.c_str(), O_RDONLY | O_CLOEXEC);
  }
  return wal_ >= 0 && FlushInSteps(wal_);
}

}  // namespace eggfall::backend

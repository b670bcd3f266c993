/*
 * Holds a database's writes back while its disk is full and lets them resume once space returns.
 * Full() sets the atomic full_ and wakes the thread, and CheckWritable() throws from then on. Only
 * Loop() clears full_, after giving back the reserve file, emptying the WAL through a hook and
 * allocating the reserve again. Before Start() has run, Full() does nothing.
 */
#include "SqliteDiskGuard.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "backend/storage/Storage.h"

namespace eggfall::backend {
namespace {

// How often the free space is looked at: while writes wait, the longest a
// freed disk waits for them to resume.
constexpr std::chrono::milliseconds kLookEvery{250};

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // "game.db" gives ".", "/game.db" gives "/" and "/data/game.db" gives "/data".
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Megabytes(std::uint64_t bytes) {
  // Adding half a megabyte rounds to the nearest: 1572864 bytes read as 2 MB, 500000 as 0 MB.
  return std::to_string((bytes + (1 << 19)) >> 20) + " MB";
}

}  // namespace

SqliteDiskGuard::SqliteDiskGuard(const std::string& databasePath, std::uint64_t reserveBytes)
    : folder_(FolderOf(databasePath)),
      reservePath_(databasePath + "-reserve"),
      reserveBytes_(reserveBytes) {
  if (reserveBytes_ > 0) {
    GiveBackReserve();
  }
}

SqliteDiskGuard::~SqliteDiskGuard() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) {
    thread_.join();
  }
}

std::optional<std::uint64_t> SqliteDiskGuard::FreeBytes(const std::string& path) {
  struct statvfs disk {};
  if (::statvfs(path.c_str(), &disk) != 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

void SqliteDiskGuard::CheckRoomToOpen() const {
  constexpr std::uint64_t kLeastToOpen = 1 << 20;
  auto free = FreeBytes(folder_);
  if (free && *free < kLeastToOpen) {
    throw StorageFull("the disk holding the database is full: " + std::to_string(*free) +
                      " bytes free in " + folder_ + ", at least " + Megabytes(kLeastToOpen) +
                      " needed to open it");
  }
}

bool SqliteDiskGuard::MakeReserve() {
  if (reserveBytes_ == 0) {
    return true;
  }
  int fd = ::open(reservePath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  // Allocated for real: a sparse file would give nothing back.
  int error = ::posix_fallocate(fd, 0, static_cast<off_t>(reserveBytes_));
  bool made = error == 0 && ::fdatasync(fd) == 0;
  // A failed allocation may have taken part of the space, so it is returned.
  if (!made) {
    (void)::ftruncate(fd, 0);
  }
  ::close(fd);
  return made;
}

void SqliteDiskGuard::GiveBackReserve() {
  int fd = ::open(reservePath_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)::ftruncate(fd, 0);
    ::close(fd);
  }
}

void SqliteDiskGuard::Start(Hooks hooks) {
  hooks_ = std::move(hooks);
  if (!MakeReserve()) {
    // Set directly, since Full() is ignored until started_ is true.
    full_ = true;
  }
  started_ = true;
  thread_ = std::thread([this] { Loop(); });
}

void SqliteDiskGuard::Full() {
  // The exchange lets only the first of several failing writers wake the thread. No lock is taken,
  // so a missed wake-up costs at most one kLookEvery.
  if (!started_ || full_.exchange(true)) {
    return;
  }
  wake_.notify_all();
}

void SqliteDiskGuard::CheckWritable() const {
  if (full_) {
    throw StorageFull("the disk is full: writes wait for space");
  }
}

std::optional<std::string> SqliteDiskGuard::WriteFailure() const {
  if (full_) {
    return "disk full";
  }
  return std::nullopt;
}

void SqliteDiskGuard::Loop() {
  std::unique_lock lock(mutex_);
  bool emptied = false;
  bool told = false;
  while (!stopping_) {
    wake_.wait_for(lock, kLookEvery);
    if (stopping_) {
      return;
    }
    // The disk calls and hooks run unlocked, so the destructor can set stopping_ meanwhile; its
    // join still waits for this round.
    lock.unlock();
    std::uint64_t free = FreeBytes(folder_).value_or(0);
    if (!full_) {
      // Half of what is left, so the WAL alone never takes the last of it.
      hooks_.walBound(free / 2);
      lock.lock();
      continue;
    }
    if (reserveBytes_ > 0) {
      GiveBackReserve();
    }
    // A failed try is repeated next round; after a success the WAL is left alone until writes have
    // resumed.
    if (!emptied) {
      hooks_.walBound(0);
      emptied = hooks_.emptyWal();
    }
    if (emptied && !told) {
      hooks_.note("error", "disk_full",
                  "writes wait for space; the WAL is emptied, " +
                      Megabytes(FreeBytes(folder_).value_or(0)) + " free on " + folder_);
      told = true;
    }
    // Measured again, as the steps above may have freed space. A 64 MB reserve needs 128 MB free,
    // which leaves about 64 MB once it is made.
    free = FreeBytes(folder_).value_or(0);
    // Room for the reserve and as much again (at least a megabyte), or
    // the first writes would fill the disk again at once.
    if (emptied && free >= std::max<std::uint64_t>(2 * reserveBytes_, 1 << 20) && MakeReserve()) {
      // The bound is raised from 0 before full_ is cleared, and from a new reading, because the
      // reserve now takes its share.
      hooks_.walBound(FreeBytes(folder_).value_or(0) / 2);
      full_ = false;
      emptied = false;
      told = false;
      hooks_.note("info", "disk_space_returned", Megabytes(free) + " free; writes resume");
    }
    lock.lock();
  }
}

}  // namespace eggfall::backend

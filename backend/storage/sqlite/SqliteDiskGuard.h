#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace eggfall::backend {

// What keeps a SQLite database serving through a full disk. It holds a
// reserve beside the database ("<database>-reserve", allocated, not a sparse
// file): when a write finds the disk full, the reserve is given back, so the
// checkpoint that empties the WAL (`emptyWal`) has the room it needs to copy
// the WAL's pages into the database, and the WAL's own space returns. Writes
// are refused meanwhile (CheckWritable throws StorageFull), so nothing takes
// that room again; reads go on. Once the disk has room for the reserve and
// as much again, the reserve is made again and writes resume.
//
// While the disk is tight, the WAL is also bounded by the room left
// (`walBound`, told every quarter second): a WAL that may not grow past half
// of the free space never fills the disk by itself.
class SqliteDiskGuard {
 public:
  struct Hooks {
    // Copies the WAL into the database and truncates it; false when it
    // could not yet (tried again a moment later).
    std::function<bool()> emptyWal;
    // The WAL's bound in bytes, from the free space.
    std::function<void(std::uint64_t bytes)> walBound;
    // Notes for the server's log: level, event, detail.
    std::function<void(const char*, const char*, const std::string&)> note;
  };

  // Gives back a reserve an earlier run left, so the opening (a WAL's
  // recovery, the journal's replay) has its room. Start() makes it again.
  SqliteDiskGuard(const std::string& databasePath, std::uint64_t reserveBytes);
  ~SqliteDiskGuard();
  SqliteDiskGuard(const SqliteDiskGuard&) = delete;
  SqliteDiskGuard& operator=(const SqliteDiskGuard&) = delete;

  // Throws StorageFull when the disk has too little room to open the
  // database at all (a WAL's recovery needs some).
  void CheckRoomToOpen() const;

  // Makes the reserve and starts watching; without the room for it the
  // database starts with its writes waiting for space.
  void Start(Hooks hooks);

  // A write found the disk full (any thread; never blocks).
  void Full();
  // Throws StorageFull while writes wait for space.
  void CheckWritable() const;
  // Why writes are refused, or nothing while they are not.
  std::optional<std::string> WriteFailure() const;

  // Bytes an unprivileged writer may still use on the disk holding `path`.
  static std::optional<std::uint64_t> FreeBytes(const std::string& path);

 private:
  bool MakeReserve();
  void GiveBackReserve();
  void Loop();

  const std::string folder_;
  const std::string reservePath_;
  const std::uint64_t reserveBytes_;
  Hooks hooks_;
  std::atomic<bool> full_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool started_ = false;
  std::thread thread_;
};

}  // namespace eggfall::backend

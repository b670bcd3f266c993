#pragma once

#include <memory>
#include <string>

#include "backend/storage/StoreLock.h"

namespace eggfall::backend {

// One server per SQLite file: the rank index and the single writer assume
// nobody else writes. An exclusive lock on the file, which goes with the
// process however it ends. The operator's commands open the file without it.
class SqliteFileLock : public StoreLock {
 public:
  // Creates the file when it is missing and takes the lock; also takes group
  // and others' access away from a file an older version created open.
  // Throws StorageError when the file cannot be opened or another server holds
  // the lock.
  static std::unique_ptr<SqliteFileLock> Take(const std::string& path);
  ~SqliteFileLock() override;

  SqliteFileLock(const SqliteFileLock&) = delete;
  SqliteFileLock& operator=(const SqliteFileLock&) = delete;

 private:
  explicit SqliteFileLock(int fd) : fd_(fd) {}

  int fd_;
};

}  // namespace eggfall::backend

/*
 * Takes an exclusive flock on the database file and ties it to the life of one object, whose
 * destructor closes the descriptor and so lets go of the lock.
 */
#include "SqliteFileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backend/storage/Storage.h"

namespace eggfall::backend {

std::unique_ptr<SqliteFileLock> SqliteFileLock::Take(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    throw StorageError("cannot open '" + path + "'");
  }
  // LOCK_NB makes a held lock fail at once instead of waiting.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    throw StorageError("another server is already serving '" + path + "'");
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    fchmod(fd, 0600);
  }
  return std::unique_ptr<SqliteFileLock>(new SqliteFileLock(fd));
}

SqliteFileLock::~SqliteFileLock() {
  close(fd_);
}

}  // namespace eggfall::backend

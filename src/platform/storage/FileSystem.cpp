/*
 * Implements the game's file operations on POSIX calls and std::filesystem, turning failures into
 * a sentence with the path and the reason. A write goes to a temporary sibling, is flushed and
 * closed, and only then renamed over the target. Replacing a file and keeping a copy both end by
 * handing the path to one process-wide hook, which therefore has to be set before the first change
 * it is meant to see.
 */
#include "platform/storage/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace eggfall {

namespace {

// The error number is a parameter because a close or unlink on the failure path may already have
// changed errno.
std::string Reason(std::string_view what, const std::string& path, int error) {
  std::string text(what);
  text += " ";
  text += path;
  text += ": ";
  text += std::strerror(error);
  return text;
}

// Writes everything, resuming after interrupted or partial writes.
bool WriteAll(int fd, std::string_view bytes, int& error) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // write may accept less than it was given: if 4096 of 10000 bytes go out, the pointer moves on
  // by 4096 and 5904 remain for the next round. Empty input skips the loop and counts as success.
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      error = errno;
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string ParentOf(const std::string& path) {
  std::string parent = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent, which cannot be opened or listed, so the current folder
  // stands in for it.
  return parent.empty() ? std::string(".") : parent;
}

// "20261223T170512.345Z": names made of it sort in time order.
std::string UtcStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%dT%H%M%S", &utc);
  char buffer[48];
  // The milliseconds are padded to three digits to keep text order equal to time order; unpadded,
  // ".7Z" would sort after ".10Z".
  std::snprintf(buffer, sizeof buffer, "%s.%03dZ", date, static_cast<int>(millis));
  return buffer;
}

}  // namespace

std::optional<std::string> FileSystem::KeepCopyBeside(const std::string& path,
                                                      std::string_view label, int keepNewest,
                                                      std::string& keptAt) {
  namespace fs = std::filesystem;
  const std::string prefix = fs::path(path).filename().string() + "." + std::string(label) + "-";
  std::error_code ec;
  auto listCopies = [&] {
    std::vector<std::string> copies;
    // A folder that cannot be opened sets ec and yields no entries, so the list is then empty.
    for (const auto& entry : fs::directory_iterator(ParentOf(path), ec)) {
      const std::string name = entry.path().filename().string();
      if (name.compare(0, prefix.size(), prefix) == 0 && entry.is_regular_file(ec))
        copies.push_back(entry.path().string());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
  };

  // The name order is the time order, so the newest copy always sorts last:
  // one made in the same millisecond as the last (or after the clock went
  // back) is named after it.
  std::string target = path + "." + std::string(label) + "-" + UtcStamp();
  const std::vector<std::string> before = listCopies();
  // A second copy of "saves/gamedata.txt" within the stamp "...345Z" becomes "...345Z.1" and a
  // third "...345Z.1.1"; each extends the one before and so sorts behind it.
  if (!before.empty() && target <= before.back())
    target = before.back() + ".1";
  // With copy_options::none an existing target is an error and is not overwritten.
  if (!fs::copy_file(path, target, fs::copy_options::none, ec) || ec)
    return "cannot copy " + path + " to " + target + ": " +
           (ec ? ec.message() : std::string("a file is in the way"));
  keptAt = target;
  Changed(target);

  // Listed again so that the copy just made is counted.
  const std::vector<std::string> copies = listCopies();
  // At least one is kept, so a keepNewest of 0 does not delete the copy whose path was just handed
  // out.
  const std::size_t keep = static_cast<std::size_t>(std::max(keepNewest, 1));
  // With five copies and keep at 3 this removes indexes 0 and 1, the oldest. Subtracting keep from
  // the size instead would wrap around when there are fewer copies than that.
  for (std::size_t i = 0; i + keep < copies.size(); ++i)
    fs::remove(copies[i], ec);
  return std::nullopt;
}

namespace {
std::function<void(const std::string&)>& ChangeHook() {
  // Built on first use, so it is ready even for a call made during another file's static
  // initialisation.
  static std::function<void(const std::string&)> hook;
  return hook;
}
}  // namespace

void FileSystem::OnChange(std::function<void(const std::string&)> hook) {
  ChangeHook() = std::move(hook);
}

void FileSystem::Changed(const std::string& path) {
  // Calling an empty std::function throws, hence the test.
  if (ChangeHook())
    ChangeHook()(path);
}

std::string FileSystem::Join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // "data" and "data/" both give "data/name", while an empty folder gives the plain relative
  // "name" and not "/name".
  if (!joined.empty() && joined.back() != '/')
    joined += '/';
  joined += name;
  return joined;
}

bool FileSystem::DirectoryExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool FileSystem::FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::optional<std::string> FileSystem::CreateDirectory(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec)
    return "cannot create folder " + path + ": " + ec.message();
  if (!DirectoryExists(path))
    return "cannot create folder " + path + ": a file is in the way";
  return std::nullopt;
}

std::optional<std::string> FileSystem::ReadFile(const std::string& path, std::string& out,
                                                std::size_t maxBytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return Reason("cannot open", path, errno);
  struct stat info {};
  // Asking the open descriptor and not the path makes the type and size checks apply to the very
  // file read below, even if the path is replaced meanwhile.
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return Reason("cannot read", path, error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return "cannot read " + path + ": not a regular file";
  }
  if (static_cast<std::size_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return "cannot read " + path + ": " + std::to_string(info.st_size) +
           " bytes is more than the " + std::to_string(maxBytes) + " a save may hold";
  }
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      int error = errno;
      ::close(fd);
      return Reason("cannot read", path, error);
    }
    if (n == 0)
      break;
    content.append(buffer, static_cast<std::size_t>(n));
    // The file may grow after the size check above, so the limit is tested again as it is read.
    // Exactly maxBytes passes; beyond that, at most one extra buffer is held before giving up.
    if (content.size() > maxBytes) {
      ::close(fd);
      return "cannot read " + path + ": it grew past " + std::to_string(maxBytes) + " bytes";
    }
  }
  ::close(fd);
  // The caller's string is touched only here, so a failed read leaves it as it was.
  out = std::move(content);
  return std::nullopt;
}

std::string FileSystem::TemporaryPathFor(const std::string& path) {
  return path + ".tmp";
}

std::optional<std::string> FileSystem::WriteFileAtomic(const std::string& path,
                                                       std::string_view bytes) {
  const std::string temporary = TemporaryPathFor(path);
  // O_TRUNC discards whatever an interrupted earlier write left under the temporary name.
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return Reason("cannot create", temporary, errno);

  int error = 0;
  bool ok = WriteAll(fd, bytes, error);
  // The data must reach the disk before the rename, or a power loss could leave the final name
  // pointing at incomplete content.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  // close can report a late write error, so it counts as a failure too; an earlier error is kept
  // because it is the first cause.
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    return Reason("cannot write", temporary, error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
    return Reason("cannot replace", path, error);
  }

  // The new content is in place; flushing the folder makes the rename itself
  // durable. A folder that cannot be flushed (some file systems refuse) still
  // holds the complete new file, so this is not a failure.
  const std::string folder = ParentOf(path);
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  // Reached only after the rename, so the hook finds the new content at the path, and failed
  // writes do not call it.
  Changed(path);
  return std::nullopt;
}

}  // namespace eggfall

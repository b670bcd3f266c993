/*
 * Turns parsed options into checked values and an open storage for the commands. A helper that
 * fails writes the reason to `err` and returns an empty optional or a null pointer, so its caller
 * only has to pick an exit status. OpenFromOptions starts from DatabaseLocation, which may read a
 * file through ReadSecretFile, and LimitOption builds on IntegerOption.
 */
#include "CommandLineOptions.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include "backend/storage/OpenStorage.h"
#include "backend/storage/RedactPassword.h"
#include "server/protocol/IntegerText.h"

namespace eggfall::backend {

std::optional<std::int32_t> IntegerOption(const Options& options, const std::string& name,
                                          std::ostream& err) {
  auto text = options.Get(name);
  if (!text) {
    return std::nullopt;
  }
  auto value = ParseCanonicalInteger(*text);
  if (!value) {
    err << "eggfall-server: " << name << " must be a decimal integer, got '" << *text << "'\n";
  }
  return value;
}

std::optional<std::size_t> LimitOption(const Options& options, std::size_t fallback,
                                       std::ostream& err) {
  // Absence is checked first because IntegerOption returns nothing both for a missing option and
  // for a malformed one; only the missing one may become `fallback`.
  if (!options.Has("--limit")) {
    return fallback;
  }
  auto value = IntegerOption(options, "--limit", err);
  // `--limit 0` parses but stops here, and the bound of 1 keeps a negative number from turning
  // huge in the cast to size_t.
  if (!value || *value < 1) {
    err << "eggfall-server: --limit must be a positive integer\n";
    return std::nullopt;
  }
  return static_cast<std::size_t>(*value);
}

std::optional<std::string> ReadSecretFile(const std::string& path, const std::string& what,
                                          std::ostream& err) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    err << "eggfall-server: cannot read " << what << " '" << path << "'\n";
    return std::nullopt;
  }
  // Mode 0640 leaves 0040 under this mask and is refused, 0600 leaves 0; the test comes before the
  // contents are read.
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    err << "eggfall-server: " << what << " '" << path << "' is open to group or others (mode "
        << mode << "); make it readable by its owner only (chmod 600)\n";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << "eggfall-server: cannot read " << what << " '" << path << "'\n";
    return std::nullopt;
  }
  std::ostringstream content;
  content << in.rdbuf();
  std::string secret = content.str();
  // Strips every trailing line break, so "abc\r\n" becomes "abc"; spaces stay, and a file of line
  // breaks alone gives an empty string, not a failure.
  while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) {
    secret.pop_back();
  }
  return secret;
}

std::optional<std::string> DatabaseLocation(const Options& options, std::ostream& err) {
  if (auto database = options.Get("--database")) {
    return database;
  }
  if (auto file = options.Get("--database-file")) {
    auto location = ReadSecretFile(*file, "database file", err);
    // Without a line break find returns npos and substr keeps the whole text.
    if (location) {
      location = location->substr(0, location->find('\n'));
    }
    // A named file settles the matter: if it cannot be read, the environment is not tried.
    return location;
  }
  if (const char* fromEnvironment = std::getenv("EGGFALL_DATABASE_URL");
      fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return std::string(fromEnvironment);
  }
  err << "eggfall-server: --database DB is required (sqlite:PATH or postgresql://...; or "
         "--database-file FILE or EGGFALL_DATABASE_URL)\n";
  return std::nullopt;
}

std::unique_ptr<Storage> OpenFromOptions(const Options& options, std::ostream& err,
                                         int* failureStatus, std::uint64_t diskReserveBytes) {
  if (failureStatus != nullptr) {
    *failureStatus = 1;
  }
  auto database = DatabaseLocation(options, err);
  if (!database) {
    return nullptr;
  }
  // The connection strings may carry passwords; none reaches the terminal.
  auto redacted = [&](const std::exception& error) {
    std::string message = RedactPassword(error.what(), *database);
    for (const std::string& replica : options.All("--read-database"))
      message = RedactPassword(std::move(message), replica);
    return message;
  };
  // The two disk handlers fall through to the status assignment below, while the general one
  // returns early and leaves 1. It must stay last, or it would catch the disk faults too.
  try {
    return OpenStorage(*database, options.All("--read-database"), diskReserveBytes);
  } catch (const StorageFull& error) {
    err << "eggfall-server: the disk is full, cannot open the database: " << redacted(error)
        << "\nFree some space on it, then start again.\n";
  } catch (const StorageUnreadable& error) {
    err << "eggfall-server: the database cannot be read: " << redacted(error)
        << "\nCheck the disk and the file's permissions, then start again.\n";
  } catch (const std::exception& error) {
    err << "eggfall-server: cannot open the database: " << redacted(error) << "\n";
    return nullptr;
  }
  if (failureStatus != nullptr) {
    *failureStatus = kDiskFaultStatus;
  }
  return nullptr;
}

}  // namespace eggfall::backend

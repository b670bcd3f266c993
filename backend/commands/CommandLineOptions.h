#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/storage/Storage.h"

namespace eggfall::backend {

// The parsed command line: the command words ("serve", "notifications add")
// and the options given, by name. Repeatable options collect every value in
// `lists`; others appear once.
struct Options {
  std::vector<std::string> words;
  std::map<std::string, std::string> values;
  std::map<std::string, std::vector<std::string>> lists;
  std::string error;

  std::vector<std::string> All(const std::string& name) const {
    auto found = lists.find(name);
    return found == lists.end() ? std::vector<std::string>() : found->second;
  }

  std::optional<std::string> Get(const std::string& name) const {
    auto found = values.find(name);
    return found == values.end() ? std::nullopt : std::optional(found->second);
  }
  bool Has(const std::string& name) const { return values.count(name) != 0; }
};

// The integer value of option `name`, if given. A value that is not a
// canonical decimal integer is reported on `err` and yields nothing.
std::optional<std::int32_t> IntegerOption(const Options& options, const std::string& name,
                                          std::ostream& err);

// The listing commands' --limit: `fallback` when absent; nothing (with the
// reason on `err`) when it is not a positive integer.
std::optional<std::size_t> LimitOption(const Options& options, std::size_t fallback,
                                       std::ostream& err);

// The database location: --database, else the first line of --database-file,
// else EGGFALL_DATABASE_URL. Nothing, with the reason on `err`, when none is
// given or the file cannot be read.
std::optional<std::string> DatabaseLocation(const Options& options, std::ostream& err);

// The exit status of a start refused because the disk holding the database
// is full or cannot be read: distinct, so a service manager can tell it from
// a crash and not restart it in a loop.
inline constexpr int kDiskFaultStatus = 74;

// The storage named by the database location (and --read-database); nothing,
// with the reason on `err`, if it is missing or cannot be opened, and then
// `*failureStatus` (when given) is kDiskFaultStatus for a full or unreadable
// disk and 1 otherwise. `diskReserveBytes`: the room a SQLite database keeps
// for a full disk; only the serving process keeps one (0: none).
std::unique_ptr<Storage> OpenFromOptions(const Options& options, std::ostream& err,
                                         int* failureStatus = nullptr,
                                         std::uint64_t diskReserveBytes = 0);

// Reads a secret from `path`, refusing a file that group or others may read
// (as ssh does with keys); a trailing line break is not part of it.
std::optional<std::string> ReadSecretFile(const std::string& path, const std::string& what,
                                          std::ostream& err);

}  // namespace eggfall::backend

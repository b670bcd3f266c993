#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Storage.h"
#include "StoreLock.h"

namespace eggfall::backend {

// Opens the database named by `location`: "sqlite:PATH" for the embedded
// engine, or a "postgresql://" (or "postgres://") connection URI. Throws
// StorageError when it cannot be opened, std::invalid_argument when the form is
// neither. `readLocations` are PostgreSQL read replicas for the leaderboard's
// names; they need a PostgreSQL `location`. `diskReserveBytes`: the room a
// SQLite database keeps beside it for getting out of a full disk (the
// serving process's; none by default).
std::unique_ptr<Storage> OpenStorage(const std::string& location,
                                     std::vector<std::string> readLocations = {},
                                     std::uint64_t diskReserveBytes = 0);

// What a server must know of the engine behind `location` before it opens it.
struct StoreTraits {
  // The engine's name, for the operator's messages.
  std::string engine;
  // Reads come from memory and a local file, quick enough for the I/O threads;
  // over a network every storage call goes to the workers.
  bool quickReads = false;
  // The most threads that may verify runs against one store; 0: no bound.
  int maxVerifyThreads = 0;
};
StoreTraits StoreTraitsOf(const std::string& location);

// Keeps other servers off `location` while the result lives, for an engine
// that allows one server per store; nothing for the others. Throws
// StorageError when another server holds the store or its file cannot be
// opened. Take it before opening the store for serving, and drop it after
// closing the store.
std::unique_ptr<StoreLock> LockForServing(const std::string& location);

}  // namespace eggfall::backend

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Storage.h"

namespace eggfall::backend {

// Opens the database named by `location`: "sqlite:PATH" for the embedded
// engine, or a "postgresql://" (or "postgres://") connection URI. Throws
// StorageError when it cannot be opened, std::invalid_argument when the form is
// neither. `readLocations` are PostgreSQL read replicas for the leaderboard's
// names; they need a PostgreSQL `location`.
std::unique_ptr<Storage> OpenStorage(const std::string& location,
                                     std::vector<std::string> readLocations = {});

}  // namespace eggfall::backend

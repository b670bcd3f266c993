#pragma once

#include "SqliteConnection.h"

namespace eggfall::backend {

// Brings the schema of the database behind `writer` up to the version this
// server knows, one step per write transaction; the database's user_version
// counts the steps that have run. Throws StorageError if the database is
// newer than this server.
void MigrateSqliteSchema(SqliteStorage::Connection& writer);

}  // namespace eggfall::backend

#pragma once

#include <pqxx/connection>

namespace eggfall::backend {

// Brings the PostgreSQL schema on `connection` up to the version this server
// knows, one step per transaction, recording the version in eggfall_schema.
// Runs under a session advisory lock, so processes starting together do not
// race. Throws StorageError if the database is newer than this server;
// pqxx errors pass through.
void MigratePostgresSchema(pqxx::connection& connection);

}  // namespace eggfall::backend

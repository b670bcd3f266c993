#pragma once

#include <pqxx/connection>

namespace eggfall::backend {

// Prepares on `connection` every named statement PostgresStorage executes.
// Values are always bound parameters, never part of the text.
void PreparePostgresStatements(pqxx::connection& connection);

// The statements of run tickets and proven runs (PostgresRuns.cpp); called by
// PreparePostgresStatements.
void PreparePostgresRunStatements(pqxx::connection& connection);

}  // namespace eggfall::backend

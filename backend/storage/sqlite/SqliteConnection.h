#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "SqliteStorage.h"

namespace eggfall::backend {

// What SqliteStorage's source files share: the connection class, and the
// template that runs work on a pooled read connection.

// One SQLite handle with its prepared statements, used by one thread at a time.
class SqliteStorage::Connection {
 public:
  explicit Connection(const std::string& path) {
    int rc =
        sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw StorageUnreadable("cannot open SQLite database '" + path + "': " + message);
    }
    sqlite3_busy_timeout(db_, 10000);
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=FULL");
    Execute("PRAGMA foreign_keys=ON");
    // Reads of a large board stay in the page cache shared through the mapping
    // instead of every pooled connection keeping its own copy (without it, a
    // page at 1M players took twice the CPU and uploads slowed down too). The
    // writer's fdatasync cleans each dirty page once per mapping of the file,
    // so the number of read connections matters: reads are answered on the
    // few I/O threads, which keeps the pool, and the mappings, small.
    Execute("PRAGMA mmap_size=1073741824");
  }
  ~Connection() {
    for (auto& [sql, statement] : statements_) {
      sqlite3_finalize(statement);
    }
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      sqlite3_free(error);
      Fail();
    }
  }

  // The last call's failure as an exception; a full disk is told to
  // `onFull` first and thrown as StorageFull.
  [[noreturn]] void Fail() {
    std::string message = std::string("SQLite: ") + sqlite3_errmsg(db_);
    if (sqlite3_errcode(db_) == SQLITE_FULL) {
      if (onFull) {
        onFull();
      }
      throw StorageFull(message);
    }
    switch (sqlite3_errcode(db_)) {
      case SQLITE_IOERR:
      case SQLITE_CANTOPEN:
      case SQLITE_NOTADB:
      case SQLITE_CORRUPT:
        throw StorageUnreadable(message);
      default:
        throw StorageError(message);
    }
  }

  // A statement bound to values; reset when it goes out of scope so the next
  // use starts clean.
  class Statement {
   public:
    Statement(Connection& connection, sqlite3_stmt* statement)
        : connection_(connection), statement_(statement) {}
    ~Statement() {
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
    Statement& Bind(int index, std::string_view text) {
      // An empty view may have no data pointer, which SQLite would bind as NULL.
      Check(sqlite3_bind_text(statement_, index, text.empty() ? "" : text.data(),
                              static_cast<int>(text.size()), SQLITE_TRANSIENT));
      return *this;
    }
    Statement& BindBlob(int index, std::string_view bytes) {
      Check(sqlite3_bind_blob(statement_, index, bytes.empty() ? "" : bytes.data(),
                              static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
      return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
      Check(sqlite3_bind_int64(statement_, index, value));
      return *this;
    }
    // True while there is a row to read.
    bool Step() {
      int rc = sqlite3_step(statement_);
      if (rc == SQLITE_ROW) {
        return true;
      }
      if (rc == SQLITE_DONE) {
        return false;
      }
      connection_.Fail();
    }
    std::int64_t Integer(int column) { return sqlite3_column_int64(statement_, column); }
    bool IsNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::string Blob(int column) {
      const void* bytes = sqlite3_column_blob(statement_, column);
      return bytes ? std::string(static_cast<const char*>(bytes),
                                 sqlite3_column_bytes(statement_, column))
                   : std::string();
    }
    std::string Text(int column) {
      const unsigned char* text = sqlite3_column_text(statement_, column);
      return text ? std::string(reinterpret_cast<const char*>(text),
                                sqlite3_column_bytes(statement_, column))
                  : std::string();
    }

   private:
    void Check(int rc) {
      if (rc != SQLITE_OK) {
        connection_.Fail();
      }
    }
    Connection& connection_;
    sqlite3_stmt* statement_;
  };

  Statement Prepare(const char* sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
          SQLITE_OK) {
        Fail();
      }
      found = statements_.emplace(sql, statement).first;
    }
    return Statement(*this, found->second);
  }

  // Runs `work` inside one write transaction, rolled back if it throws.
  template <typename Work>
  auto Transaction(Work&& work) {
    if (beforeWrite) {
      beforeWrite();
    }
    Execute("BEGIN IMMEDIATE");
    try {
      auto result = work();
      Execute("COMMIT");
      return result;
    } catch (...) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  sqlite3* db_ = nullptr;
  // Told when a write finds the disk full.
  std::function<void()> onFull;
  // Called before each write transaction; throws to refuse it.
  std::function<void()> beforeWrite;

 private:
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

template <typename Work>
auto SqliteStorage::Read(Work&& work) {
  auto connection = Acquire();
  // A connection that failed mid-read is dropped rather than reused.
  auto result = work(*connection);
  Release(std::move(connection));
  return result;
}

}  // namespace eggfall::backend

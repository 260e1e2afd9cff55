#pragma once

#include <array>
#include <string>

#include "board/store_connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace board {

// One open handle on the board's SQLite file, its statements prepared once.
class SqliteConnection : public StoreConnection {
 public:
  // Opens the file, creating it when missing, with its write-ahead log on.
  explicit SqliteConnection(const std::string& path);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  Dialect dialect() const override { return Dialect::Sqlite; }
  std::unique_ptr<StoreTransaction> begin(Access access) override;
  // Each migration's BEGIN IMMEDIATE already keeps the others out: nothing more is taken.
  void excludingOtherMigrations(const std::function<void()>& migrate) override { migrate(); }

  // A statement without parameters, its rows ignored: transactions, pragmas and migrations.
  void run(const std::string& text);
  sqlite3_stmt* statement(Statement which);
  [[noreturn]] void fail() const;
  int changes() const;

 private:
  void useWriteAheadLog();

  sqlite3* db_ = nullptr;
  std::array<sqlite3_stmt*, kStatementCount> statements_{};
};

}  // namespace board

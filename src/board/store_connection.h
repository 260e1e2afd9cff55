#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "board/board_store.h"
#include "board/store_schema.h"

namespace board {

// What the board's rules need of a database, so that they are written once for both: a
// connection's transactions, its prepared statements and the dialect of its SQL. A failure of
// the database leaves these as the database's own exception; the store turns it into
// StoreUnavailable.

// The database undid a transaction to settle a conflict with another one (a deadlock, a
// serialization failure): nothing of it was kept, and the same work run again may well succeed.
class StoreConflict : public StoreUnavailable {
 public:
  using StoreUnavailable::StoreUnavailable;
};

// Bytes bound as the database's binary type rather than as text.
struct StoreBytes {
  std::string_view bytes;
};

// A value bound to one of a statement's parameters; nullptr is NULL.
using StoreValue = std::variant<std::int64_t, std::string_view, StoreBytes, std::nullptr_t>;

inline StoreValue textOrNull(const std::optional<std::string>& text) {
  if (text) return std::string_view(*text);
  return nullptr;
}

// A row a statement answered, its columns counted from 0.
class StoreRow {
 public:
  virtual std::int64_t integer(int column) const = 0;
  virtual std::optional<std::string> text(int column) const = 0;  // nullopt for NULL
  virtual std::string bytes(int column) const = 0;

 protected:
  ~StoreRow() = default;
};

using EachRow = std::function<void(const StoreRow&)>;

// A transaction, rolled back when it ends uncommitted.
class StoreTransaction {
 public:
  virtual ~StoreTransaction() = default;
  // A statement without parameters, its rows ignored: a migration's.
  virtual void execute(const std::string& sql) = 0;
  // Runs `statement` with `values` bound to its parameters in order, handing every row it answers
  // to `eachRow`. Returns how many rows it inserted or changed.
  std::size_t run(Statement statement, std::initializer_list<StoreValue> values,
                  const EachRow& eachRow = {}) {
    return runPrepared(statement, std::span(values.begin(), values.size()), eachRow);
  }
  virtual void commit() = 0;

 protected:
  virtual std::size_t runPrepared(Statement statement, std::span<const StoreValue> values,
                                  const EachRow& eachRow) = 0;
};

class StoreConnection {
 public:
  enum class Access { Read, Write };

  virtual ~StoreConnection() = default;
  virtual Dialect dialect() const = 0;
  virtual std::unique_ptr<StoreTransaction> begin(Access access) = 0;
  // Runs `migrate` while no other process migrates the same database.
  virtual void excludingOtherMigrations(const std::function<void()>& migrate) = 0;
};

}  // namespace board

#include "board/postgres_connection.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace board {

namespace {

// The advisory lock every board process takes to migrate, so only one applies a migration.
constexpr std::int64_t kMigrationLock = 0x4d6f6c4472616b65;  // "MolDrake"

class PostgresRow : public StoreRow {
 public:
  explicit PostgresRow(const pqxx::row& row) : row_(row) {}

  std::int64_t integer(int column) const override { return row_[column].as<std::int64_t>(); }
  std::optional<std::string> text(int column) const override {
    if (row_[column].is_null()) return std::nullopt;
    return row_[column].as<std::string>();
  }
  std::string bytes(int column) const override { return pqxx::binarystring(row_[column]).str(); }

 private:
  const pqxx::row& row_;
};

using Texts = std::vector<std::optional<std::string>>;

// Parameters other than bytes go as text, NULL as none.
Texts textsOf(std::span<const StoreValue> values) {
  Texts texts;
  for (const StoreValue& value : values) {
    texts.push_back(std::visit(
        [](const auto& v) -> std::optional<std::string> {
          using Value = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<Value, std::int64_t>) {
            return std::to_string(v);
          } else if constexpr (std::is_same_v<Value, std::string_view>) {
            return std::string(v);
          } else if constexpr (std::is_same_v<Value, StoreBytes>) {
            throw std::logic_error("a statement with bytes in more than one parameter");
          } else {
            return std::nullopt;
          }
        },
        value));
  }
  return texts;
}

// The library takes a list of parameters of one type, binary or text, but a list can stand
// beside single values: the values before the bytes, the bytes, the values after them.
pqxx::result execPrepared(pqxx::transaction_base& transaction, const char* name,
                          std::span<const StoreValue> values) {
  const auto bytesAt = std::find_if(values.begin(), values.end(), [](const StoreValue& value) {
    return std::holds_alternative<StoreBytes>(value);
  });
  const Texts before = textsOf({values.begin(), bytesAt});
  if (bytesAt == values.end()) {
    return transaction.exec_prepared(name, pqxx::prepare::make_dynamic_params(before));
  }
  const std::string_view bytes = std::get<StoreBytes>(*bytesAt).bytes;
  const Texts after = textsOf({bytesAt + 1, values.end()});
  return transaction.exec_prepared(name, pqxx::prepare::make_dynamic_params(before),
                                   pqxx::binarystring(bytes.data(), bytes.size()),
                                   pqxx::prepare::make_dynamic_params(after));
}

// A write in pqxx::work, a read in a read-only transaction; either rolled back unless committed.
class PostgresTransaction : public StoreTransaction {
 public:
  PostgresTransaction(pqxx::connection& connection, StoreConnection::Access access) {
    if (access == StoreConnection::Access::Write) {
      transaction_ = std::make_unique<pqxx::work>(connection);
    } else {
      transaction_ = std::make_unique<pqxx::read_transaction>(connection);
    }
  }

  void execute(const std::string& sql) override { transaction_->exec(sql); }
  void commit() override { transaction_->commit(); }

 protected:
  std::size_t runPrepared(Statement statement, std::span<const StoreValue> values,
                          const EachRow& eachRow) override {
    const pqxx::result rows = execPrepared(*transaction_, statementName(statement), values);
    if (eachRow) {
      for (const pqxx::row& row : rows) eachRow(PostgresRow(row));
    }
    return rows.affected_rows();
  }

 private:
  std::unique_ptr<pqxx::transaction_base> transaction_;
};

void setMigrationLock(pqxx::connection& connection, const char* function) {
  pqxx::nontransaction session(connection);
  session.exec_params(std::string("SELECT ") + function + "($1)", kMigrationLock);
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url) : connection_(url) {
  for (std::size_t i = 0; i < kStatementCount; ++i) {
    const auto statement = static_cast<Statement>(i);
    connection_.prepare(statementName(statement), statementIn(statement, Dialect::Postgres));
  }
}

std::unique_ptr<StoreTransaction> PostgresConnection::begin(Access access) {
  return std::make_unique<PostgresTransaction>(connection_, access);
}

void PostgresConnection::excludingOtherMigrations(const std::function<void()>& migrate) {
  setMigrationLock(connection_, "pg_advisory_lock");
  try {
    migrate();
  } catch (...) {
    try {
      setMigrationLock(connection_, "pg_advisory_unlock");
    } catch (const pqxx::failure&) {
      // A session that broke has let its lock go with it.
    }
    throw;
  }
  setMigrationLock(connection_, "pg_advisory_unlock");
}

}  // namespace board

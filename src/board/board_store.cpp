/*
 * Turns a database URL into an open store: the scheme at its front picks the SQLite or the
 * PostgreSQL class, and any other URL throws, its text passed through redactedUrl first.
 */
#include "board/board_store.h"

#include <string_view>

#include "board/postgres_store.h"
#include "board/sqlite_store.h"
#include "board/store_url.h"

namespace board {

namespace {

constexpr std::string_view kSqliteScheme = "sqlite:";
constexpr std::string_view kPostgresSchemes[] = {"postgresql://", "postgres://"};

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::unique_ptr<BoardStore> openStore(const std::string& url) {
  if (startsWith(url, kSqliteScheme)) {
    std::string path = url.substr(kSqliteScheme.size());
    if (path.empty()) throw std::invalid_argument("the board database sqlite: names no file");
    return std::make_unique<SqliteStore>(std::move(path));
  }
  for (std::string_view scheme : kPostgresSchemes) {
    // Unlike the SQLite store, which gets the path after the scheme, this one gets the whole URL,
    // scheme included.
    if (startsWith(url, scheme)) return std::make_unique<PostgresStore>(url);
  }
  throw std::invalid_argument("the board database \"" + redactedUrl(url) +
                              "\" is neither sqlite:PATH nor postgresql://...");
}

}  // namespace board

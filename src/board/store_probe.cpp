#include "board/store_probe.h"

#include <memory>
#include <mutex>

#include "board/board_store.h"
#include "board/postgres_connection.h"
#include "board/sqlite_connection.h"

namespace board {

namespace {

// Writes nothing, yet the database must take a write for it: the tapes' rows are never empty.
constexpr const char* kProbeWrite = "DELETE FROM tapes WHERE digest = ''";

// One connection, opened when first needed and again after any failure; one probe at a time.
class Probe {
 public:
  using Open = std::function<std::unique_ptr<StoreConnection>()>;
  explicit Probe(Open open) : open_(std::move(open)) {}

  void operator()() {
    const std::lock_guard lock(mutex_);
    try {
      if (!connection_) connection_ = open_();
      connection_->begin(StoreConnection::Access::Write)->execute(kProbeWrite);
    } catch (const StoreUnavailable&) {
      connection_.reset();
      throw;
    } catch (const std::exception& failure) {
      connection_.reset();
      throw StoreUnavailable(std::string("the board database: ") + failure.what());
    }
  }

 private:
  Open open_;
  std::mutex mutex_;
  std::unique_ptr<StoreConnection> connection_;
};

}  // namespace

std::function<void()> storeWriteProbe(const std::string& url) {
  Probe::Open open;
  if (url.rfind("sqlite:", 0) == 0) {
    const std::string path = url.substr(7);
    open = [path] { return std::make_unique<SqliteConnection>(path); };
  } else if (url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0) {
    open = [url] { return std::make_unique<PostgresConnection>(url); };
  } else {
    return {};
  }
  auto probe = std::make_shared<Probe>(std::move(open));
  return [probe] { (*probe)(); };
}

}  // namespace board

#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace board {

// A few open connections to one database, lent to one caller at a time. A caller that finds all
// of them lent waits for one to come back. A connection the caller found broken is discarded, not
// returned, and the next caller opens a fresh one.
template <class Connection>
class ConnectionPool {
 public:
  using Open = std::function<std::unique_ptr<Connection>()>;

  ConnectionPool(Open open, std::size_t maxOpen) : open_(std::move(open)), maxOpen_(maxOpen) {}
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  class Lease {
   public:
    Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
        : pool_(&pool), connection_(std::move(connection)) {}
    Lease(Lease&& other) noexcept : pool_(other.pool_), connection_(std::move(other.connection_)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
      if (connection_) pool_->giveBack(std::move(connection_));
    }
    Connection& operator*() const { return *connection_; }
    Connection* operator->() const { return connection_.get(); }
    void discard() {
      connection_.reset();
      pool_->forget();
    }

   private:
    ConnectionPool* pool_;
    std::unique_ptr<Connection> connection_;
  };

  Lease acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    idleOrRoom_.wait(lock, [this] { return !idle_.empty() || openCount_ < maxOpen_; });
    if (!idle_.empty()) {
      std::unique_ptr<Connection> connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
    ++openCount_;
    lock.unlock();
    try {
      return Lease(*this, open_());
    } catch (...) {
      forget();
      throw;
    }
  }

 private:
  void giveBack(std::unique_ptr<Connection> connection) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      idle_.push_back(std::move(connection));
    }
    idleOrRoom_.notify_one();
  }
  void forget() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --openCount_;
    }
    idleOrRoom_.notify_one();
  }

  Open open_;
  std::size_t maxOpen_;
  std::mutex mutex_;
  std::condition_variable idleOrRoom_;
  std::vector<std::unique_ptr<Connection>> idle_;
  std::size_t openCount_ = 0;
};

}  // namespace board

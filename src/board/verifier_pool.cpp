/*
 * Runs the verifier on a fixed set of threads fed from one queue, oldest tape first. trySubmit
 * wraps a tape in a task and returns its future; a worker runs the task outside the lock, which
 * carries the verdict or an exception to that future. The mutex guards the queue, the busy count
 * and the ending flag.
 */
#include "board/verifier_pool.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace board {

VerifierPool::VerifierPool(Verifier verifier, std::size_t workers, std::size_t queueLength)
    : verifier_(std::move(verifier)), queueLength_(queueLength) {
  // With no worker, accepted tapes would never get a verdict.
  workers = std::max<std::size_t>(workers, 1);
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

VerifierPool::~VerifierPool() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::optional<std::future<verify::Verdict>> VerifierPool::trySubmit(std::string tape) {
  std::packaged_task<verify::Verdict()> task(
      [this, bytes = std::make_shared<const std::string>(std::move(tape))] {
        return verifier_(*bytes);
      });
  std::future<verify::Verdict> verdict = task.get_future();
  {
    const std::lock_guard lock(mutex_);
    // Queued and running tapes count together, so a tape waiting for an idle worker to wake uses
    // no queue place: two workers and a queue of three hold five, and the sixth is refused.
    if (queue_.size() + busy_ >= workers_.size() + queueLength_) return std::nullopt;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return verdict;
}

std::size_t VerifierPool::busyWorkers() const {
  const std::lock_guard lock(mutex_);
  return busy_;
}

std::size_t VerifierPool::waiting() const {
  const std::lock_guard lock(mutex_);
  return queue_.size();
}

void VerifierPool::work() {
  for (;;) {
    std::packaged_task<verify::Verdict()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      // Reached with an empty queue only when ending, so queued tapes are finished first.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      ++busy_;
    }
    task();
    const std::lock_guard lock(mutex_);
    --busy_;
  }
}

}  // namespace board

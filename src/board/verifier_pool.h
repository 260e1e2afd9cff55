#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "verify/tape_verdict.h"

namespace board {

// A fixed number of workers replaying tapes, with a queue of bounded length in front of them: a
// tape that finds the queue full is refused at once rather than kept waiting without end.
class VerifierPool {
 public:
  using Verifier = std::function<verify::Verdict(std::string_view tape)>;

  VerifierPool(Verifier verifier, std::size_t workers, std::size_t queueLength);
  // Verifies what is queued already, then ends the workers.
  ~VerifierPool();
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  // The verdict to come, or nothing when every worker is busy and `queueLength` tapes wait
  // already.
  std::optional<std::future<verify::Verdict>> trySubmit(std::string tape);
  std::size_t waiting() const;
  std::size_t busyWorkers() const;
  std::size_t queueLength() const { return queueLength_; }

 private:
  void work();

  Verifier verifier_;
  std::size_t queueLength_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<verify::Verdict()>> queue_;
  std::size_t busy_ = 0;  // workers verifying a tape
  bool ending_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace board

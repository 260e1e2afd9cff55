#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tapes {

// The digests of data files' bytes, kept between the replays of one process. A replay checks each
// data file it reads against the tape's digest, and a verifier's replays read the same four files
// again and again: comparing the bytes with those digested before costs a small part of digesting
// them anew (the digest is a chain of steps, each waiting on the one before). Shared by threads.
class DataDigests {
 public:
  // fnv1a64 of `bytes`, the file `name` as read.
  std::uint64_t of(std::string_view name, const std::string& bytes);

 private:
  struct Kept {
    std::string bytes;
    std::uint64_t digest = 0;
  };

  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<const Kept>, std::less<>> kept_;
};

}  // namespace tapes

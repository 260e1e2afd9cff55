/*
 * Remembers, for each file name, the bytes last digested and their digest, and hands that digest
 * back when the same bytes come again.
 */
#include "tapes/data_digests.h"

#include <utility>

#include "tapes/tape_format.h"

namespace tapes {

std::uint64_t DataDigests::of(std::string_view name, const std::string& bytes) {
  std::shared_ptr<const Kept> kept;
  {
    const std::lock_guard lock(mutex_);
    const auto found = kept_.find(name);
    if (found != kept_.end()) kept = found->second;
  }
  // Compared outside the lock: the shared pointer keeps this entry alive even if another thread
  // replaces it.
  if (kept && kept->bytes == bytes) return kept->digest;
  auto fresh = std::make_shared<const Kept>(Kept{bytes, fnv1a64(bytes)});
  const std::uint64_t digest = fresh->digest;
  const std::lock_guard lock(mutex_);
  kept_.insert_or_assign(std::string(name), std::move(fresh));
  return digest;
}

}  // namespace tapes

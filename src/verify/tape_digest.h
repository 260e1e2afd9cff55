#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace verify {

// `bytes` as lowercase hex digits, two a byte, in their order.
std::string lowerHex(std::string_view bytes);

// A number as 16 lowercase hex digits, the most significant first.
std::string hex64(std::uint64_t value);

// A SHA-256 taken piece by piece, so that what is digested need not be held whole.
class Sha256 {
 public:
  Sha256();
  void add(std::string_view bytes);
  // The digest of all that was added, as 64 lowercase hex digits; nothing may be added after.
  std::string finish();

 private:
  std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
};

// The SHA-256 of `bytes` as 64 lowercase hex digits.
std::string tapeDigest(std::string_view bytes);

}  // namespace verify

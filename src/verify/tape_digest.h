#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace verify {

// `bytes` as lowercase hex digits, two a byte, in their order.
std::string lowerHex(std::string_view bytes);

// A number as 16 lowercase hex digits, the most significant first.
std::string hex64(std::uint64_t value);

// The SHA-256 of `bytes` as 64 lowercase hex digits.
std::string tapeDigest(std::string_view bytes);

}  // namespace verify

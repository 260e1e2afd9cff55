#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "verify/tape_digest.h"

namespace verify {

std::string lowerHex(std::string_view bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0f];
  }
  return text;
}

std::string hex64(std::uint64_t value) {
  std::string bytes(8, '\0');
  for (std::size_t i = 8; i-- > 0; value >>= 8) bytes[i] = static_cast<char>(value & 0xff);
  return lowerHex(bytes);
}

namespace {

[[noreturn]] void noSha256() {
  throw std::runtime_error("SHA-256 is not to be had from libcrypto");
}

// Fetched once for the process: fetched anew for each digest (as EVP_sha256() is), the lookup costs
// more than digesting a run's key, and takes a lock every worker waits on.
const EVP_MD* sha256() {
  static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return method;
}

}  // namespace

std::string tapeDigest(std::string_view bytes) {
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                   EVP_MD_CTX_free);
  const EVP_MD* method = sha256();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!context || method == nullptr || EVP_DigestInit_ex(context.get(), method, nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    noSha256();
  }
  return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace verify

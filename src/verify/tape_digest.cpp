#if defined(_WIN32)
// Windows' own SHA-256 (CNG): nothing to cross-build and ship for one digest.
#include <windows.h>

#include <bcrypt.h>  // after windows.h, which it needs
#else
#include <openssl/evp.h>
#endif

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
  throw std::runtime_error("SHA-256 is not to be had from the system's cryptography");
}

}  // namespace

#if defined(_WIN32)

namespace {

constexpr std::size_t kSha256Size = 32;

// Opened once for the process and never closed: the provider is shared by every digest.
BCRYPT_ALG_HANDLE sha256() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) {
      return BCRYPT_ALG_HANDLE{nullptr};
    }
    return opened;
  }();
  return provider;
}

}  // namespace

std::string tapeDigest(std::string_view bytes) {
  unsigned char digest[kSha256Size];
  const BCRYPT_ALG_HANDLE provider = sha256();
  // A tape is far below 4 GiB (ULONG), as the reader's bound keeps it.
  if (provider == nullptr || bytes.size() > 0xffffffffu ||
      BCryptHash(provider, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                 static_cast<ULONG>(bytes.size()), digest, kSha256Size) < 0) {
    noSha256();
  }
  return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), kSha256Size));
}

#else

namespace {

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

#endif

}  // namespace verify

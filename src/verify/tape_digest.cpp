/*
 * Hashes a byte string through libcrypto's EVP calls and spells the result as lowercase hex.
 */
#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

#include "verify/tape_verdict.h"

namespace verify {

std::string tapeDigest(std::string_view bytes) {
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(),
                                                                   EVP_MD_CTX_free);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A null context is caught first, so no EVP call receives one.
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
    throw std::runtime_error("SHA-256 is not to be had from libcrypto");
  }
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * length);
  // The high half of a byte goes first: 0x3a becomes "3a", and SHA-256's 32 bytes become 64
  // characters.
  for (unsigned int i = 0; i < length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 0x0f];
  }
  return text;
}

}  // namespace verify

#include <openssl/evp.h>

#include <array>
#include <string>
#include <string_view>

#include "orvo/internal/gpu/builder.h"

namespace orvo::gpu {

std::string SourceSum(std::string_view text) {
  // Sources checked out on Windows carry CR LF; the digest must not change
  // with the line endings of a checkout.
  std::string normal;
  normal.reserve(text.size());
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    normal.push_back(text[i]);
  }
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_Digest(normal.data(), normal.size(), digest.data(), &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * length);
  for (unsigned int i = 0; i < length; i++) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

}  // namespace orvo::gpu

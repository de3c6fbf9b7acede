/*
 * Builds UUID texts from 16 bytes, either random or hashed from a name space and a name. Both ways
 * overwrite the version and variant bits before the shared formatter adds hyphens, and no state is
 * kept between calls.
 */
#include "base/uuid.h"

#include <openssl/evp.h>

#include <array>

#include "base/ascii.h"
#include "base/random.h"

namespace base {

namespace {

// 16 bytes as lower-case hex groups 8-4-4-4-12.
std::string uuidText(std::string_view b) {
  std::string hex = HexLower(b);
  return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
         hex.substr(16, 4) + '-' + hex.substr(20);
}

// The 16 bytes of a UUID's text; all zero for a text that is not one.
std::array<unsigned char, 16> uuidBytes(std::string_view text) {
  std::array<unsigned char, 16> out{};
  size_t n = 0;
  int high = -1;
  for (char c : text) {
    if (c == '-') continue;
    // Rejects a digit that comes after 16 full bytes; hyphens are skipped wherever they stand.
    if (!IsHexDigit(c) || n == out.size()) return {};
    int d = HexValue(c);
    if (high < 0) {
      high = d;
      continue;
    }
    // Joins two digits: '6' and 'b' give 6 << 4 | 11 = 0x6B.
    out[n++] = static_cast<unsigned char>(high << 4 | d);
    high = -1;
  }
  // Catches short texts and a leftover single digit.
  if (n != out.size() || high >= 0) return {};
  return out;
}

}  // namespace

Result<std::string> NewUUIDv4() {
  Result<std::string> bytes = RandomBytes(16);
  if (!bytes) return bytes;
  std::string& b = *bytes;
  // Keeps the low four bits: 0xAB becomes 0x4B.
  b[6] = static_cast<char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<char>((b[8] & 0x3F) | 0x80);
  return uuidText(b);
}

std::string NameUUIDv5(std::string_view space, std::string_view name) {
  std::array<unsigned char, 16> ns = uuidBytes(space);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
  // The space must be hashed before the name; the order changes the result.
  EVP_DigestUpdate(ctx, ns.data(), ns.size());
  EVP_DigestUpdate(ctx, name.data(), name.size());
  EVP_DigestFinal_ex(ctx, digest.data(), &length);
  EVP_MD_CTX_free(ctx);
  digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x50);
  digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
  // SHA-1 gives 20 bytes, of which the first 16 are used.
  return uuidText(std::string_view(reinterpret_cast<const char*>(digest.data()), 16));
}

}  // namespace base

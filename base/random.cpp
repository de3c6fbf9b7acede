/*
 * Draws bytes from OpenSSL and maps them onto base32 letters; the text functions build on
 * RandomBytes and pass its error on unchanged.
 */
#include "base/random.h"

#include <openssl/err.h>
#include <openssl/rand.h>

#include <climits>

namespace base {

Result<std::string> RandomBytes(size_t n) {
  // RAND_bytes takes its count as an int, so a larger size must be refused before the cast below.
  if (n > static_cast<size_t>(INT_MAX)) return Fail(Error::New("random: request too large"));
  std::string out(n, '\0');
  if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(n)) != 1) {
    char reason[256];
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    return Fail(Errorf("random: {}", reason));
  }
  return out;
}

Result<std::string> RandomBase32(size_t n) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  Result<std::string> bytes = RandomBytes(n);
  if (!bytes) return bytes;
  // 256 is a multiple of 32, so every character is equally likely.
  for (char& c : *bytes) c = kAlphabet[static_cast<unsigned char>(c) % 32];
  return bytes;
}

// Each character carries 5 bits, so 26 of them give 130.
Result<std::string> RandomText() { return RandomBase32(26); }

}  // namespace base

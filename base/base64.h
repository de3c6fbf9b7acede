#pragma once

// Base64 (RFC 4648) in the four forms the system exchanges: the standard and
// the URL-safe alphabet, each padded with '=' or raw (unpadded).
//
//   std::string text = base64::Encode(bytes, base64::kStd);
//   base::Result<std::string> back = base64::Decode(text, base64::kStd);
//
// Decoding is strict about the form: a padded encoding requires the padding
// and a raw one refuses any '='; a character outside the alphabet fails. As Go's
// decoders do, carriage returns and line feeds anywhere are skipped, and the
// unused low bits of the last character are not checked.
// Thread contract: pure functions, safe anywhere.

#include <string>
#include <string_view>

#include "base/error.h"

namespace base::base64 {

enum class Alphabet { Standard, URL };
enum class Padding { Padded, Raw };

struct Encoding {
  Alphabet alphabet;
  Padding padding;
};

inline constexpr Encoding kStd{Alphabet::Standard, Padding::Padded};
inline constexpr Encoding kRawStd{Alphabet::Standard, Padding::Raw};
inline constexpr Encoding kURL{Alphabet::URL, Padding::Padded};
inline constexpr Encoding kRawURL{Alphabet::URL, Padding::Raw};

std::string Encode(std::string_view bytes, Encoding encoding);
// The bytes, or ErrCorrupt detailed as "illegal base64 data at input byte N"
// with the offset Go's decoder reports (the offending character, the start of
// an unfinished group, or the input's length when padding is cut short).
[[nodiscard]] Result<std::string> Decode(std::string_view text, Encoding encoding);

BASE_DEFINE_ERROR(ErrCorrupt, "illegal base64 data");

}  // namespace base::base64

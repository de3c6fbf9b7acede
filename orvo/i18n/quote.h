#pragma once

// Quoting for error texts: the argument in double quotes with escapes, as
// "%q" reads in this package's messages ("i18n: \"12.\" is not a decimal
// number"). Private to orvo/i18n.

#include <string>
#include <string_view>

namespace orvo::i18n::detail {

// `text` in double quotes; quotes, backslashes, control and other
// non-printable characters and invalid UTF-8 bytes are escaped, printable
// Unicode is kept as it is.
std::string quote(std::string_view text);

}  // namespace orvo::i18n::detail

namespace orvo::i18n {
using detail::quote;
}  // namespace orvo::i18n

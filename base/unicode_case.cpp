/*
 * Lowers UTF-8 text through one shared ICU case map, first into a buffer of estimated size and, if
 * that is too small, into one of the reported size.
 */
#include "base/unicode_case.h"

#include <unicode/ucasemap.h>

namespace base {
namespace {

// The root locale's case map, made once; ICU's mapping calls only read it.
const UCaseMap* rootCaseMap() {
  static const UCaseMap* map = [] {
    UErrorCode status = U_ZERO_ERROR;
    return ucasemap_open("", 0, &status);
  }();
  return map;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  if (text.empty()) return {};
  // Lowering can lengthen a text, so 10 bytes get room for 23.
  std::string out(text.size() + text.size() / 2 + 8, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucasemap_utf8ToLower(rootCaseMap(), out.data(), static_cast<int32_t>(out.size()),
                                   text.data(), static_cast<int32_t>(text.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.assign(static_cast<size_t>(n), '\0');
    // ICU calls return at once when status already holds a failure, so the second try needs it
    // reset.
    status = U_ZERO_ERROR;
    n = ucasemap_utf8ToLower(rootCaseMap(), out.data(), static_cast<int32_t>(out.size()),
                             text.data(), static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return std::string(text);
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace base

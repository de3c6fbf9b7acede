/*
 * Turns a UTF-16 count into a byte offset, stopping negatives before the cast to size_t makes them
 * huge.
 */
#include "orvo/internal/platform/text_input.h"

#include "base/utf8.h"

namespace orvo::platform {

int UTF16ByteOffset(std::string_view text, int units) {
  if (units <= 0) return 0;
  return static_cast<int>(base::ByteOffsetOfUTF16(text, static_cast<size_t>(units)));
}

}  // namespace orvo::platform

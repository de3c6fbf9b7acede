/*
 * Makes the shared gate and page table on first use, and strips markdown marks in one pass over
 * the text.
 */
#include "apps/mac/views/shared_values.h"

#include "apps/mac/internal/features/english/page.h"
#include "apps/mac/internal/features/features.h"

namespace kuvo::mac {

std::binary_semaphore& thumbnailGate() {
  // Never deleted, so a thread still decoding at exit finds a live gate.
  static auto* gate = new std::binary_semaphore(1);
  return *gate;
}

const std::vector<features::Feature>& featurePages() {
  static const auto* pages = new std::vector<features::Feature>{features::english::Entry()};
  return *pages;
}

std::string stripMarkdownMarks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    std::string_view rest = text.substr(i);
    // A single "*" or "_" falls through and is copied.
    if (rest.starts_with("**") || rest.starts_with("__")) {
      i += 2;
      continue;
    }
    if (rest[0] == '`') {
      ++i;
      continue;
    }
    out += text[i];
    ++i;
  }
  return out;
}

}  // namespace kuvo::mac

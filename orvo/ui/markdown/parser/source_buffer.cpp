/*
 * Keeps the source in one contiguous block that either grows at its end or is rebuilt whole.
 */
#include "orvo/ui/markdown/parser/source_buffer.h"

#include <algorithm>
#include <cstring>

namespace orvo::markdown::parser::detail {

void sourceBuffer::append(std::string_view text) {
  if (text.empty()) return;
  if (cap_ - len_ < text.size()) {
    // At least 512 bytes; a full 512-byte buffer given 10 more grows to 10 + 1024 = 1034.
    std::size_t cap = std::max<std::size_t>(512, text.size() + 2 * std::max(cap_, len_));
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (len_ > 0) std::memcpy(grown.get(), data_.get(), len_);
    if (data_) retired_.push_back(std::move(data_));
    data_ = std::move(grown);
    cap_ = cap;
  }
  // The text may be a view of this buffer, because the old block is retired, not freed, before
  // this copy.
  std::memcpy(data_.get() + len_, text.data(), text.size());
  len_ += text.size();
}

void sourceBuffer::replace(std::string_view prefix, std::string_view middle,
                           std::string_view suffix) {
  std::size_t n = prefix.size() + middle.size() + suffix.size();
  auto fresh = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(n, 1));
  char* p = fresh.get();
  if (!prefix.empty()) std::memcpy(p, prefix.data(), prefix.size());
  if (!middle.empty()) std::memcpy(p + prefix.size(), middle.data(), middle.size());
  if (!suffix.empty()) std::memcpy(p + prefix.size() + middle.size(), suffix.data(), suffix.size());
  // The old block is released only after the three pieces are copied, so they may point into it.
  data_ = std::move(fresh);
  len_ = n;
  cap_ = std::max<std::size_t>(n, 1);
  retired_.clear();
}

}  // namespace orvo::markdown::parser::detail

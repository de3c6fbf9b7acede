#pragma once

// The byte storage of a Document's source. Appends never move bytes that are
// already there: when the buffer must grow, the old one is retired and kept
// until the next replace, so views handed out earlier stay valid. Private to
// the parser package.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace orvo::markdown::parser::detail {

class sourceBuffer {
 public:
  std::string_view view() const { return {data_.get(), len_}; }
  // Adds text at the end, growing geometrically.
  void append(std::string_view text);
  // Makes the source prefix + middle + suffix, dropping all old storage.
  void replace(std::string_view prefix, std::string_view middle, std::string_view suffix);

 private:
  std::unique_ptr<char[]> data_;
  std::size_t len_ = 0;
  std::size_t cap_ = 0;
  std::vector<std::unique_ptr<char[]>> retired_;
};

}  // namespace orvo::markdown::parser::detail

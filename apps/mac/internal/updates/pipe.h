#pragma once

// An in-memory pipe joining a reading task and a writing task: a write
// returns once the reader has taken all of its bytes (or the reading end is
// closed), so nothing is buffered beyond the writer's own buffer. Either end
// may be closed with an error, which the other end then sees.
//
// Thread contract: one writer and one reader, on different threads.

#include <condition_variable>
#include <mutex>
#include <span>
#include <string_view>

#include "base/error.h"

namespace kuvo::updates {

class Pipe {
 public:
  // Blocks until every byte was read; the reading end's error when it was
  // closed first.
  [[nodiscard]] base::Result<void> Write(std::string_view bytes);
  // Later reads see err, or the end (0) when err is null.
  void CloseWrite(base::Error err);

  // Blocks until bytes arrive or the writing end is closed.
  [[nodiscard]] base::Result<size_t> Read(std::span<char> buffer);
  // Pending and later writes fail with err.
  void CloseRead(base::Error err);

 private:
  std::mutex mu_;  // guards everything below
  std::condition_variable changed_;
  std::string_view pending_;
  bool write_closed_ = false;
  base::Error write_err_;
  bool read_closed_ = false;
  base::Error read_err_;
};

}  // namespace kuvo::updates

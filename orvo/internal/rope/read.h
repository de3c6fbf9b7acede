#pragma once

// Reading a rope's bytes back out: into a string, piece by piece, or to a
// byte-stream writer. Ranges are byte offsets on rune boundaries.
// Thread contract: pure functions over immutable nodes; the callback and the
// writer run on the calling thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/rope/forward.h"

namespace orvo::rope {

// The error WriteTo reports when a writer takes fewer bytes than it was given
// without saying why.
BASE_DEFINE_ERROR(ErrShortWrite, "short write");

// How many bytes a write took and why it stopped (null error when all went well).
struct WriteResult {
  int64_t count = 0;
  base::Error err;
};

// A byte-stream sink.
class Writer {
 public:
  virtual ~Writer() = default;
  // Takes bytes; reports how many it took and its error.
  virtual WriteResult Write(std::string_view bytes) = 0;
};

// Appends the bytes [start, end) of root (clamped to the text) to buffer.
void Read(const Rope& root, int start, int end, std::string& buffer);
// Hands the text of [start, end) to fn in order, one piece per leaf; stops as
// soon as fn returns false. The pieces are valid only during the call.
void Chunks(const Rope& root, int start, int end, const std::function<bool(std::string_view)>& fn);
// Writes the whole text to writer, stopping at the first error or short write.
// Returns the bytes written and that error.
WriteResult WriteTo(const Rope& root, Writer& writer);

}  // namespace orvo::rope

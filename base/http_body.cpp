#include "base/http_body.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace base {

namespace {

constexpr size_t kReadPiece = 32 * 1024;

class BytesBody final : public HttpBodySource {
 public:
  explicit BytesBody(std::string bytes) : bytes_(std::move(bytes)) {}

  Result<size_t> Read(std::span<char> buffer) override {
    const size_t count = std::min(buffer.size(), bytes_.size() - offset_);
    std::memcpy(buffer.data(), bytes_.data() + offset_, count);
    offset_ += count;
    return count;
  }
  std::optional<int64_t> Length() const override { return static_cast<int64_t>(bytes_.size()); }
  bool Rewind() override {
    offset_ = 0;
    return true;
  }

 private:
  std::string bytes_;
  size_t offset_ = 0;
};

// Reads until the end or until `stop` bytes are held; a read never asks for
// more than `stop`, so nothing beyond it is taken from the connection.
Result<std::string> readUntil(HttpBody& body, size_t stop) {
  std::string bytes;
  while (bytes.size() < stop) {
    const size_t held = bytes.size();
    const size_t want = std::min(kReadPiece, stop - held);
    // The read fills the new room itself, so it is not zeroed first: on a
    // large body that pass costs as much as the copy.
    Result<size_t> count = size_t{0};
    bytes.resize_and_overwrite(held + want, [&](char* data, size_t) {
      count = body.Read(std::span<char>(data + held, want));
      return held + (count ? std::min(*count, want) : 0);
    });
    if (!count) return Fail(count.error());
    if (*count == 0) break;
  }
  return bytes;
}

}  // namespace

std::unique_ptr<HttpBodySource> NewBytesBody(std::string bytes) {
  return std::make_unique<BytesBody>(std::move(bytes));
}

Result<std::string> ReadAll(HttpBody& body, size_t limit) {
  const size_t stop = limit == std::numeric_limits<size_t>::max() ? limit : limit + 1;
  Result<std::string> bytes = readUntil(body, stop);
  if (bytes && bytes->size() > limit) {
    return Fail(WithDetail(ErrHttpBodyTooLarge(), fmt::format("more than {} bytes", limit)));
  }
  return bytes;
}

Result<std::string> ReadUpTo(HttpBody& body, size_t limit) { return readUntil(body, limit); }

}  // namespace base

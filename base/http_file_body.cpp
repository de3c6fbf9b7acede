#include "base/http_file_body.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/os_error.h"

namespace base {

namespace {

class FileBody final : public HttpBodySource {
 public:
  FileBody(File file, int64_t length) : file_(std::move(file)), length_(length) {}

  Result<size_t> Read(std::span<char> buffer) override {
    ssize_t got;
    do {
      got = ::read(file_.fd(), buffer.data(), buffer.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) return Fail(NewOSError("read", file_.path(), errno));
    return static_cast<size_t>(got);
  }
  std::optional<int64_t> Length() const override { return length_; }
  bool Rewind() override { return ::lseek(file_.fd(), 0, SEEK_SET) == 0; }

 private:
  File file_;
  int64_t length_;
};

}  // namespace

std::unique_ptr<HttpBodySource> NewFileBody(File file, int64_t length) {
  return std::make_unique<FileBody>(std::move(file), length);
}

}  // namespace base

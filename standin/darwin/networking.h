#pragma once

// Foundation's networking records as the stand-in keeps them: NSURLRequest
// (and NSMutableURLRequest) with a method, header fields and a body as data
// or as an NSInputStream, NSHTTPURLResponse, and the input stream itself,
// which tests can make fail part-way.
//
//   Id stream = NewInputStream(bytes, /*failAfter=*/1000);  // +1
//   Id request = NewUrlRequest("orvo://app/x", "POST", {{"X-A", "1"}}, 0, stream);  // +1
//
// Thread contract: a stream belongs to one thread at a time; the records are
// plain property bags.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "standin/darwin/object.h"
#include "standin/darwin/types.h"

namespace standin::darwin {

class InputStreamObject : public Object {
 public:
  void Set(std::vector<std::uint8_t> bytes, std::optional<std::size_t> failAfter) {
    bytes_ = std::move(bytes);
    failAfter_ = failAfter;
  }
  bool IsOpen() const { return open_; }
  bool WasClosed() const { return closed_; }
  // read:maxLength: — the bytes copied, 0 at the end, -1 once the failure
  // point is reached.
  std::int64_t Read(std::uint8_t* buffer, std::uint64_t max);
  void Open() { open_ = true; }
  void Close() {
    open_ = false;
    closed_ = true;
  }
  bool Failed() const { return failed_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::optional<std::size_t> failAfter_;
  std::size_t pos_ = 0;
  bool open_ = false;
  bool closed_ = false;
  bool failed_ = false;
};

// An input stream of bytes (+1); with failAfter, reading past that many bytes
// fails with an error whose description is "The stream failed".
Id NewInputStream(std::span<const std::uint8_t> bytes,
                  std::optional<std::size_t> failAfter = std::nullopt);

// A request (+1). An empty method leaves HTTPMethod nil; body and stream may
// be nil and are retained.
Id NewUrlRequest(std::string_view url, std::string_view method,
                 const std::vector<std::pair<std::string, std::string>>& headers, Id body,
                 Id stream);

}  // namespace standin::darwin

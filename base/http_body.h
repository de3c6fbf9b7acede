#pragma once

// The bodies of HTTP exchanges, moved in pieces so that neither an upload nor a
// long reply (an event stream, a download) has to sit in memory whole.
//
// HttpBodySource is what a request sends: the transport pulls bytes from it as
// the connection takes them. HttpBody is a reply body: the caller pulls bytes
// from it as they arrive, and the connection waits while the caller is slow.
//
//   request.body = base::NewBytesBody(json);            // a body already in memory
//   base::Result<std::string> text = base::ReadAll(*reply.body, 1 << 20);
//
// Thread contract: one source or body is used by one thread at a time; a
// source is handed to the transport with its request and read on the
// transport's thread from then on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "base/error.h"

namespace base {

// ReadAll met more bytes than its limit.
BASE_DEFINE_ERROR(ErrHttpBodyTooLarge, "http: reply body too large");
// Read was called after Close.
BASE_DEFINE_ERROR(ErrHttpBodyClosed, "http: read on closed body");

// The bytes a request sends.
class HttpBodySource {
 public:
  virtual ~HttpBodySource() = default;

  // Copies the next bytes into `buffer` and returns how many, at most
  // buffer.size(); 0 means the end. A failure aborts the exchange with it.
  // Transports may call this on their own I/O thread, so it must not wait on
  // anything slow (memory and local files are fine, a network peer is not).
  virtual Result<size_t> Read(std::span<char> buffer) = 0;
  // How many bytes Read gives in all, or nullopt when not known beforehand
  // (the body then goes out chunked). A source that gives fewer or more bytes
  // than it announced fails the exchange with ErrHttpInvalidRequest.
  virtual std::optional<int64_t> Length() const = 0;
  // Starts over at the first byte so that a transport can send the body again
  // (a reused connection found dead before the reply). False when it cannot;
  // the exchange then fails instead of being retried.
  virtual bool Rewind() { return false; }
};

// A rewindable source over bytes held in memory.
std::unique_ptr<HttpBodySource> NewBytesBody(std::string bytes);

// A reply body, read in pieces as it arrives.
class HttpBody {
 public:
  // Implementations close the body when they are destroyed.
  virtual ~HttpBody() = default;

  // Waits until at least one byte has arrived, the body has ended, or the
  // exchange has failed; copies up to buffer.size() bytes and returns how
  // many. 0 means the end of the body (or an empty buffer). Bytes that arrived
  // before a broken connection are handed out before its failure; once the
  // request's context ends, Read fails with the context's error (wrapped) at
  // once, unless the whole body had already arrived.
  virtual Result<size_t> Read(std::span<char> buffer) = 0;
  // Abandons the rest of the body and ends the exchange; later reads fail with
  // ErrHttpBodyClosed. Idempotent; never fails.
  virtual void Close() = 0;
};

// Reads `body` to its end. A body of more than `limit` bytes fails with
// ErrHttpBodyTooLarge as soon as byte limit + 1 arrives; the rest is not read.
[[nodiscard]] Result<std::string> ReadAll(HttpBody& body, size_t limit);
// Reads at most `limit` bytes, fewer when the body ends first; whatever lies
// beyond stays unread. For error replies whose text is only a hint.
[[nodiscard]] Result<std::string> ReadUpTo(HttpBody& body, size_t limit);

}  // namespace base

// The socket half of the client: one request per connection to Orca's local
// runtime, described by its metadata file.

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "apps/mac/internal/orcacli/client.h"
#include "base/ascii.h"
#include "base/files.h"
#include "base/json.h"
#include "base/random.h"

namespace kuvo::orcacli {
namespace {

// In bytes, 4,194,304. It is tested between reads, so the buffer can pass it by up to one chunk of
// 16,384 bytes before a line is given up.
constexpr size_t kMaxReplyLine = 4 << 20;
constexpr size_t kMaxMetadata = 1 << 20;

// After readMetadata has succeeded, token and socket are not empty.
struct Metadata {
  // May be empty. A reply that names a runtime is then turned away, since no name equals the empty
  // one.
  std::string runtimeID;
  std::string token;
  std::string socket;
};

// A missing member and one of another type both read as empty, so callers need only the one test.
std::string stringMember(const base::Json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The endpoint of the first transport of kind "unix" with an endpoint.
std::string unixEndpoint(const base::Json& doc) {
  // The pointers lead into `doc`, which the caller keeps alive throughout.
  std::vector<const base::Json*> transports;
  if (auto list = doc.find("transports"); list != doc.end() && !list->is_null()) {
    // A "transports" of the wrong type does not lead on to the single "transport"; that one counts
    // only when the list is missing or null.
    if (!list->is_array()) return "";
    for (const base::Json& transport : *list) transports.push_back(&transport);
  } else if (auto one = doc.find("transport"); one != doc.end()) {
    transports.push_back(&*one);
  }
  for (const base::Json* transport : transports) {
    if (!transport->is_object()) continue;
    const std::string endpoint = stringMember(*transport, "endpoint");
    if (stringMember(*transport, "kind") == "unix" && !endpoint.empty()) return endpoint;
  }
  return "";
}

// Each failure here, a missing file included, is ErrSocketUnavailable, the error after which a
// read may still go through the command line.
base::Result<Metadata> readMetadata(const std::string& path) {
  base::Result<std::string> text = base::ReadFileCapped(path, kMaxMetadata);
  if (!text) return base::Fail(ErrSocketUnavailable());
  base::Result<base::Json> doc = base::ParseJSON(*text);
  if (!doc || !doc->is_object()) return base::Fail(ErrSocketUnavailable());
  Metadata meta{.runtimeID = stringMember(*doc, "runtimeId"),
                .token = stringMember(*doc, "authToken"),
                .socket = unixEndpoint(*doc)};
  if (meta.token.empty() || meta.socket.empty()) return base::Fail(ErrSocketUnavailable());
  return meta;
}

// A connected socket whose waits end when the context does: the context's
// end writes to an event descriptor that every wait also watches, which makes
// a blocked read or write return at once.
class Connection {
 public:
  static base::Result<std::unique_ptr<Connection>> Dial(const base::Context& ctx,
                                                        const std::string& path) {
    sockaddr_un address{};
    // Room must be left for the closing zero byte, which the zeroed address provides. On Linux the
    // array has 108 bytes, so the longest path is 107.
    if (path.size() >= sizeof(address.sun_path)) return base::Fail(ErrSocketUnavailable());
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // From here on the destructor closes the descriptors on every early return. The constructor is
    // private, which rules out make_unique.
    auto conn = std::unique_ptr<Connection>(new Connection(ctx));
    if (conn->fd_ < 0 || conn->wake_->fd < 0) return base::Fail(ErrSocketUnavailable());
    // The socket does not block, so a connect still under way reports EINPROGRESS and its outcome
    // is fetched below.
    if (::connect(conn->fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 &&
        errno != EINPROGRESS)
      return base::Fail(ErrSocketUnavailable());
    if (!conn->wait(POLLOUT)) return base::Fail(ErrSocketUnavailable());
    int soError = 0;
    socklen_t len = sizeof(soError);
    // Becoming writable only says that the attempt is over; SO_ERROR says whether it worked.
    if (::getsockopt(conn->fd_, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0)
      return base::Fail(ErrSocketUnavailable());
    return conn;
  }

  ~Connection() {
    // The watch is ended first. A callback that is still running holds its own share of the wake
    // descriptor, which closes with its last holder, so it cannot write to a number that has been
    // reused.
    if (stopWatch_) stopWatch_();
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool WriteAll(std::string_view data) {
    while (!data.empty()) {
      // Without MSG_NOSIGNAL a runtime that has closed its end would kill the process with
      // SIGPIPE. A send may take only part of the data; the rest goes in the next round.
      const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n > 0) {
        data.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait(POLLOUT)) continue;
      return false;
    }
    return true;
  }

  // The next line without its line feed; none at the end of the stream, on a
  // failure or an over-long line (`failed` tells the two apart).
  std::optional<std::string> ReadLine(bool& failed) {
    failed = false;
    for (;;) {
      // One receive can bring several lines, so the buffer is searched before the socket is read.
      // With "a\nb\nc" buffered this returns "a" and leaves "b\nc" for the next call.
      if (size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      if (buffer_.size() > kMaxReplyLine) {
        failed = true;
        return std::nullopt;
      }
      char chunk[16384];
      const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
      if (n > 0) {
        buffer_.append(chunk, static_cast<size_t>(n));
        continue;
      }
      // End of the stream: `failed` stays false, and bytes without a closing line feed are
      // dropped.
      if (n == 0) return std::nullopt;
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait(POLLIN)) continue;
      failed = true;
      return std::nullopt;
    }
  }

 private:
  struct Wake {
    int fd = -1;
    ~Wake() {
      if (fd >= 0) ::close(fd);
    }
  };

  explicit Connection(const base::Context& ctx)
      : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)),
        wake_(std::make_shared<Wake>()) {
    wake_->fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The callback captures the shared Wake and not `this`, so it does not depend on the
    // Connection still being there.
    stopWatch_ = ctx.AfterDone([wake = wake_] {
      // An event descriptor takes its value as exactly eight bytes.
      const uint64_t one = 1;
      (void)!::write(wake->fd, &one, sizeof(one));
    });
  }

  // Waits until the socket is ready for `events`; false when the context
  // ended first or the wait failed.
  bool wait(short events) {
    for (;;) {
      // There is no time limit here; a silent runtime is waited for until the context ends.
      pollfd fds[2] = {{.fd = fd_, .events = events, .revents = 0},
                       {.fd = wake_->fd, .events = POLLIN, .revents = 0}};
      const int n = ::poll(fds, 2, -1);
      if (n < 0 && errno == EINTR) continue;
      // The context is looked at before the socket and wins when both are ready. The event is
      // never read back, so after the context's end each later wait fails at once too.
      if (n < 0 || fds[1].revents != 0) return false;
      // This includes an error or a hang-up; the send or receive that follows reports it.
      if (fds[0].revents != 0) return true;
    }
  }

  int fd_;
  std::shared_ptr<Wake> wake_;
  std::function<bool()> stopWatch_;
  std::string buffer_;
};

// One request to the runtime; the reply's "result".
base::Result<base::Json> runtimeCall(const base::Context& ctx, const std::string& metadataPath,
                                     std::string_view method, base::Json params) {
  base::Result<Metadata> meta = readMetadata(metadataPath);
  if (!meta) return base::Fail(meta.error());
  if (ctx.Done()) return base::Fail(ctx.Err());
  base::Result<std::unique_ptr<Connection>> conn = Connection::Dial(ctx, meta->socket);
  // Dial reports a cancelled wait as ErrSocketUnavailable, so the context is asked again;
  // otherwise a cancelled call would look like one that may fall back.
  if (!conn) return base::Fail(ctx.Done() ? ctx.Err() : conn.error());
  base::Result<std::string> random = base::RandomBytes(16);
  if (!random) return base::Fail(ErrSocketUnavailable());
  // 16 random bytes become 32 hexadecimal digits, which the reply has to repeat.
  const std::string id = base::HexLower(*random);
  base::Json request = base::Json::object();
  request["id"] = id;
  request["authToken"] = meta->token;
  request["method"] = std::string(method);
  request["params"] = std::move(params);
  base::Result<std::string> line = base::EncodeJSON(request);
  if (!line || !(*conn)->WriteAll(*line + "\n"))
    return base::Fail(ctx.Done() ? ctx.Err() : ErrSocketUnavailable());
  for (;;) {
    bool failed = false;
    std::optional<std::string> text = (*conn)->ReadLine(failed);
    if (!text) {
      if (ctx.Done()) return base::Fail(ctx.Err());
      return base::Fail(failed ? ErrSocketUnavailable() : ErrRuntimeRefused());
    }
    // Blank lines and keepalives are skipped however many come, so only the context bounds this
    // loop.
    if (base::TrimASCIISpace(*text).empty()) continue;
    base::Result<base::Json> reply = base::ParseJSON(*text);
    if (!reply || !reply->is_object()) return base::Fail(ErrSocketUnavailable());
    if (reply->contains("_keepalive")) continue;
    // `contains` comes first, so that "ok" is there when it is indexed.
    if (stringMember(*reply, "id") != id || !reply->contains("ok") || !(*reply)["ok"].is_boolean())
      return base::Fail(ErrSocketUnavailable());
    if (auto metaMember = reply->find("_meta");
        metaMember != reply->end() && metaMember->is_object()) {
      const std::string runtime = stringMember(*metaMember, "runtimeId");
      if (!runtime.empty() && runtime != meta->runtimeID) return base::Fail(ErrSocketUnavailable());
    }
    if (!(*reply)["ok"].get<bool>()) return base::Fail(ErrRuntimeRefused());
    auto result = reply->find("result");
    // A success without a result is a JSON null, which readRuntime turns down because it is not an
    // object.
    if (result == reply->end()) return base::Json();
    return *result;
  }
}

}  // namespace

base::Result<std::vector<std::string>> Client::readRuntime(const base::Context& ctx,
                                                           std::string_view handle) const {
  base::Json params = base::Json::object();
  params["terminal"] = std::string(handle);
  params["screen"] = true;
  params["limit"] = 20;
  base::Result<base::Json> result = runtimeCall(ctx, Metadata, "terminal.read", std::move(params));
  if (!result) return base::Fail(result.error());
  if (!result->is_object()) return base::Fail(ErrSocketUnavailable());
  auto terminal = result->find("terminal");
  if (terminal == result->end() || !terminal->is_object())
    return base::Fail(ErrSocketUnavailable());
  auto tail = terminal->find("tail");
  // An answer that is not the screen counts as a refusal and ends the read, whereas a malformed
  // one, here and below, leaves the command line open.
  if (tail == terminal->end() || stringMember(*terminal, "source") != "screen")
    return base::Fail(ErrRuntimeRefused());
  if (!tail->is_array()) return base::Fail(ErrSocketUnavailable());
  std::vector<std::string> lines;
  for (const base::Json& line : *tail) {
    // One entry that is not a string discards the whole reply, so no partial screen is returned.
    if (!line.is_string()) return base::Fail(ErrSocketUnavailable());
    lines.push_back(line.get<std::string>());
  }
  // The limit was only asked for: however many lines came are handed on, in the runtime's order.
  return lines;
}

}  // namespace kuvo::orcacli

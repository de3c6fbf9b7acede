// The libcurl transport.
//
// [SECTION] Exchange: the state of one request shared by the I/O thread and the caller
// [SECTION] Request checks and transfer set-up
// [SECTION] libcurl callbacks (I/O thread)
// [SECTION] CurlEngine: the I/O thread over one multi handle
// [SECTION] CurlBody and CurlTransport: the caller's side
//
// All libcurl calls on a handle that has been handed to the engine happen on
// its I/O thread, which drives the multi handle. Callers talk to it through a
// command queue and curl_multi_wakeup. A reply body is buffered per exchange
// up to a bound; when the bound is reached the write callback pauses the
// transfer and the reader resumes it once it has drained half of the buffer.

#include "base/http_curl.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/context.h"
#include "base/http_failure_words.h"

namespace base {

namespace {

// The longest the I/O thread sleeps when libcurl has no timer due. Work
// arrives through curl_multi_wakeup, so this only bounds a lost wakeup.
constexpr int kIdleWaitMs = 1000;
// A smaller reply buffer would pause the connection on every piece.
constexpr size_t kMinBufferSize = 16 * 1024;
// The most libcurl receives per read from a connection; its own default is 16
// KiB, a system call (and often a wait on the sockets) per 16 KiB of a large
// reply.
constexpr size_t kMaxReceiveSize = 512 * 1024;

void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      Fatal("http: libcurl failed to initialise");
    }
  });
}

class CurlEngine;

// ===========================================================================
// [SECTION] Exchange
// ===========================================================================

struct Exchange : std::enable_shared_from_this<Exchange> {
  // Fixed before the exchange reaches the I/O thread.
  std::string label;
  std::weak_ptr<CurlEngine> engine;
  Duration replyHeaderTimeout{0};
  Clock* clock = nullptr;
  size_t bufferSize = 0;

  // Owned by the I/O thread once the exchange has been handed over.
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::unique_ptr<HttpBodySource> source;
  std::optional<int64_t> sourceLength;
  int64_t sent = 0;
  std::shared_ptr<Timer> headerTimer;
  char errorText[CURL_ERROR_SIZE] = {};
  std::vector<HttpHeaders::Entry> headerLines;  // of the reply being received
  bool unannounced = false;  // reply bytes arrived since the reader was last woken

  // mu is a leaf lock: nobody calls into libcurl, a context, a clock or the
  // engine while holding it. It guards the fields below, except that the I/O
  // thread, their only writer, writes status and reads headersDone without
  // it before publishing the headers.
  std::mutex mu;
  std::condition_variable changed;
  bool headersDone = false;
  int status = 0;       // a 1xx reply is replaced by the next one
  HttpHeaders headers;  // filled when headersDone is set
  std::string buffer;   // reply bytes not yet read start at readOffset
  size_t readOffset = 0;
  // The buffer of a reader waiting with nothing buffered: reply bytes go
  // straight into it, saving a copy. Unset whenever the reader is not waiting.
  std::span<char> waitingReader;
  size_t handedOver = 0;          // bytes put into waitingReader
  bool paused = false;            // the write callback paused the transfer
  bool finished = false;          // the whole body arrived
  Error failure;                  // handed to the reader after the buffered bytes
  bool closed = false;            // the reader closed the body
  std::function<bool()> unwatch;  // stops watching the request's context

  size_t buffered() const { return buffer.size() - readOffset; }

  // Records `err` unless the exchange already ended. With kDrop the
  // bytes not yet read are discarded, so the reader sees the failure at once.
  enum class Buffered { kKeep, kDrop };
  bool Fail(Error err, Buffered buffered) {
    std::lock_guard lock(mu);
    if (finished || failure || closed) return false;
    failure = std::move(err);
    if (buffered == Buffered::kDrop) {
      buffer.clear();
      readOffset = 0;
      handedOver = 0;
    }
    changed.notify_all();
    return true;
  }

  std::function<bool()> TakeUnwatch() {
    std::lock_guard lock(mu);
    return std::exchange(unwatch, nullptr);
  }
};

Error invalidRequest(std::string_view why) { return WithDetail(ErrHttpInvalidRequest(), why); }

TransportErrorKind kindOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
      return TransportErrorKind::kDns;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY:
      return TransportErrorKind::kProxy;
    case CURLE_COULDNT_CONNECT:
      return TransportErrorKind::kConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return TransportErrorKind::kTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return TransportErrorKind::kTls;
    case CURLE_SEND_ERROR:
    case CURLE_SEND_FAIL_REWIND:
      return TransportErrorKind::kSend;
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
      return TransportErrorKind::kReceive;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_RANGE_ERROR:
      return TransportErrorKind::kProtocol;
    default:
      return TransportErrorKind::kOther;
  }
}

// What the finished transfer tells of its fault. libcurl keeps the system's
// error number of a failed connect only; for a send or a receive its text
// names it.
TransportFault faultOf(const Exchange& exchange, CURLcode code, std::string_view detail) {
  TransportFault fault{.curlCode = code};
  long osError = 0;
  if (curl_easy_getinfo(exchange.easy, CURLINFO_OS_ERRNO, &osError) == CURLE_OK) {
    fault.osError = static_cast<int>(osError);
  }
  if (fault.osError == 0) fault.osError = ErrnoNamedIn(detail);
  const char* scheme = nullptr;
  // A failed transfer reports no connect time, but it counts the
  // connection it made.
  long connections = 0;
  curl_off_t secured = 0;
  if (curl_easy_getinfo(exchange.easy, CURLINFO_SCHEME, &scheme) == CURLE_OK && scheme != nullptr &&
      EqualFoldASCII(scheme, "https") &&
      curl_easy_getinfo(exchange.easy, CURLINFO_NUM_CONNECTS, &connections) == CURLE_OK &&
      curl_easy_getinfo(exchange.easy, CURLINFO_APPCONNECT_TIME_T, &secured) == CURLE_OK) {
    fault.inHandshake = connections > 0 && secured == 0;
  }
  return fault;
}

Error transportFailure(const Exchange& exchange, CURLcode code) {
  std::string detail =
      exchange.errorText[0] != '\0' ? exchange.errorText : curl_easy_strerror(code);
  std::string message =
      TransportFailureText(exchange.label, faultOf(exchange, code, detail), detail);
  return Error::WithPayload(TransportError{kindOf(code), std::move(detail)}, std::move(message));
}

Error headerTimeoutFailure(const Exchange& exchange) {
  Error err =
      WithDetail(ErrHttpHeaderTimeout(), fmt::format("{}: {}", exchange.label, kTimeoutWords));
  return Error::WithPayload(
      TransportError{TransportErrorKind::kTimeout, "no reply headers in time"}, err.Message(), err);
}

// ===========================================================================
// [SECTION] Request checks and transfer set-up
// ===========================================================================

// Header values may hold any visible byte, spaces and tabs, never a line
// break or another control byte: those would let a value forge headers.
bool isFieldValue(std::string_view text) {
  return std::ranges::none_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
  });
}

bool isLoopbackHost(std::string_view host) {
  const bool ipv4 =
      std::ranges::all_of(host, [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
  return host == "localhost" || (ipv4 && host.starts_with("127.")) || host == "[::1]" ||
         host == "::1";
}

struct UrlFacts {
  bool loopback = false;
};

Result<UrlFacts> checkUrl(const std::string& url) {
  if (std::ranges::any_of(url, [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) == 0x7f;
      })) {
    return Fail(invalidRequest("URL holds spaces or control bytes"));
  }
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
  if (!parsed) Fatal("http: out of memory");
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return Fail(invalidRequest("malformed URL"));
  }
  auto part = [&](CURLUPart which) {
    char* text = nullptr;
    std::string value;
    if (curl_url_get(parsed.get(), which, &text, 0) == CURLUE_OK && text != nullptr) value = text;
    curl_free(text);
    return value;
  };
  const std::string scheme = part(CURLUPART_SCHEME);
  if (scheme != "http" && scheme != "https") return Fail(invalidRequest("URL is not http(s)"));
  return UrlFacts{.loopback = isLoopbackHost(part(CURLUPART_HOST))};
}

bool isFramingHeader(std::string_view name) {
  return HeaderNameEquals(name, "Content-Length") || HeaderNameEquals(name, "Transfer-Encoding");
}

void appendLine(curl_slist** list, const std::string& line) {
  curl_slist* grown = curl_slist_append(*list, line.c_str());
  if (grown == nullptr) Fatal("http: out of memory");
  *list = grown;
}

void appendHeader(curl_slist** list, std::string_view name, std::string_view value) {
  // libcurl sends "Name;" as a header with an empty value; "Name:" would
  // instead remove a header of its own.
  std::string line(name);
  if (value.empty()) {
    line.append(";");
  } else {
    line.append(": ").append(value);
  }
  appendLine(list, line);
}

// ===========================================================================
// [SECTION] libcurl callbacks (I/O thread)
// ===========================================================================

void armHeaderTimer(Exchange& exchange);

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  // Status and header lines are only written here, on the I/O thread; the
  // caller sees them once headersDone is set under the lock.
  if (exchange.headersDone) return length;  // trailers after a chunked body
  if (line.starts_with("HTTP/")) {
    // A new status line: the headers of an interim 1xx reply are dropped.
    const size_t space = line.find(' ');
    int status = 0;
    if (space != std::string_view::npos) {
      const std::string_view code = line.substr(space + 1, 3);
      std::from_chars(code.data(), code.data() + code.size(), status);
    }
    exchange.status = status;
    exchange.headerLines.clear();
  } else if (line.empty()) {
    if (exchange.status < 200) return length;
    // The limit ends before the caller can see the headers.
    if (exchange.headerTimer) std::exchange(exchange.headerTimer, nullptr)->Stop();
    std::lock_guard lock(exchange.mu);
    for (auto& [name, value] : exchange.headerLines) {
      exchange.headers.Add(std::move(name), std::move(value));
    }
    exchange.headerLines.clear();
    exchange.headersDone = true;
    exchange.changed.notify_all();
  } else if (line.front() == ' ' || line.front() == '\t') {
    // An obsolete folded continuation of the previous header line.
    if (!exchange.headerLines.empty()) {
      exchange.headerLines.back().second.append(" ").append(trimmed(line));
    }
  } else {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    exchange.headerLines.emplace_back(std::string(line.substr(0, colon)),
                                      std::string(trimmed(line.substr(colon + 1))));
  }
  return length;
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  std::lock_guard lock(exchange.mu);
  if (exchange.failure || exchange.closed) return 0;  // aborts the transfer
  if (exchange.buffered() >= exchange.bufferSize) {
    exchange.paused = true;
    return CURL_WRITEFUNC_PAUSE;  // libcurl keeps this piece and offers it again on resume
  }
  size_t taken = 0;
  if (exchange.buffered() == 0 && exchange.handedOver < exchange.waitingReader.size()) {
    taken = std::min(length, exchange.waitingReader.size() - exchange.handedOver);
    std::memcpy(exchange.waitingReader.data() + exchange.handedOver, data, taken);
    exchange.handedOver += taken;
  }
  if (taken < length) {
    if (exchange.readOffset >= exchange.buffered()) {
      exchange.buffer.erase(0, exchange.readOffset);
      exchange.readOffset = 0;
    }
    exchange.buffer.append(data + taken, length - taken);
  }
  // The reader is woken once per turn of the I/O thread (CurlEngine::announce),
  // not once per piece: libcurl hands a large read over in 16 KiB pieces.
  exchange.unannounced = true;
  return length;
}

size_t onRead(char* data, size_t size, size_t count, void* user) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  {
    std::lock_guard lock(exchange.mu);
    if (exchange.failure || exchange.closed) return CURL_READFUNC_ABORT;
  }
  size_t room = size * count;
  if (exchange.sourceLength) {
    room = std::min(room, static_cast<size_t>(*exchange.sourceLength - exchange.sent));
  }
  if (room == 0) {
    armHeaderTimer(exchange);
    return 0;
  }
  Result<size_t> got = exchange.source->Read(std::span<char>(data, room));
  if (!got) {
    exchange.Fail(Wrap(got.error(), fmt::format("http: {}: read request body", exchange.label)),
                  Exchange::Buffered::kKeep);
    return CURL_READFUNC_ABORT;
  }
  if (*got > room) Fatal("http: a body source returned more bytes than its buffer holds");
  exchange.sent += static_cast<int64_t>(*got);
  const bool lengthReached = exchange.sourceLength && exchange.sent == *exchange.sourceLength;
  if (*got == 0 && exchange.sourceLength && !lengthReached) {
    exchange.Fail(invalidRequest("request body shorter than its length"),
                  Exchange::Buffered::kKeep);
    return CURL_READFUNC_ABORT;
  }
  if (lengthReached) {
    // A source that has more to give than it announced would desynchronise
    // the connection; look one byte further before calling the body sent.
    char extra = 0;
    Result<size_t> more = exchange.source->Read(std::span<char>(&extra, 1));
    if (!more || *more != 0) {
      Error err =
          more ? invalidRequest("request body longer than its length")
               : Wrap(more.error(), fmt::format("http: {}: read request body", exchange.label));
      exchange.Fail(std::move(err), Exchange::Buffered::kKeep);
      return CURL_READFUNC_ABORT;
    }
  }
  if (*got == 0 || lengthReached) armHeaderTimer(exchange);
  return *got;
}

int onSeek(void* user, curl_off_t offset, int origin) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  if (origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
  if (!exchange.source || !exchange.source->Rewind()) return CURL_SEEKFUNC_CANTSEEK;
  exchange.sent = 0;
  if (exchange.headerTimer) std::exchange(exchange.headerTimer, nullptr)->Stop();
  return CURL_SEEKFUNC_OK;
}

// Called once a connection is ready, right before the request goes out.
int onRequestStart(void* user, char*, char*, int, int) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  if (!exchange.source || exchange.sourceLength == 0) armHeaderTimer(exchange);
  return CURL_PREREQFUNC_OK;
}

// ===========================================================================
// [SECTION] CurlEngine
// ===========================================================================

class CurlEngine : public std::enable_shared_from_this<CurlEngine> {
 public:
  explicit CurlEngine(const CurlTransportOptions& options) : options_(options) {
    initCurl();
    multi_ = curl_multi_init();
    if (multi_ == nullptr) Fatal("http: libcurl could not make a multi handle");
    thread_ = std::thread([this] { run(); });
  }

  ~CurlEngine() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
  }

  const CurlTransportOptions& options() const { return options_; }

  // Hands a configured exchange to the I/O thread.
  void Start(std::shared_ptr<Exchange> exchange) { post(Command::kStart, std::move(exchange)); }
  // Lets a paused transfer deliver again.
  void Resume(std::shared_ptr<Exchange> exchange) { post(Command::kResume, std::move(exchange)); }
  // Ends the transfer; its failure (if any) has been recorded already.
  void Abort(std::shared_ptr<Exchange> exchange) { post(Command::kAbort, std::move(exchange)); }

 private:
  enum class Command { kStart, kResume, kAbort };
  struct Order {
    Command command;
    std::shared_ptr<Exchange> exchange;
  };

  void post(Command command, std::shared_ptr<Exchange> exchange) {
    {
      std::lock_guard lock(mu_);
      orders_.push_back({command, std::move(exchange)});
    }
    curl_multi_wakeup(multi_);
  }

  void run() {
    for (;;) {
      std::vector<Order> orders;
      {
        std::lock_guard lock(mu_);
        if (stopping_) break;
        orders.swap(orders_);
      }
      for (Order& order : orders) apply(order);
      int running = 0;
      curl_multi_perform(multi_, &running);
      collectFinished();
      announce();
      if (options_.counts != nullptr) ++options_.counts->waits;
      curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    }
    shutDown();
  }

  void apply(const Order& order) {
    Exchange& exchange = *order.exchange;
    switch (order.command) {
      case Command::kStart:
        if (curl_multi_add_handle(multi_, exchange.easy) != CURLM_OK) {
          exchange.Fail(invalidRequest("transfer refused"), Exchange::Buffered::kKeep);
          retire(order.exchange);
          return;
        }
        active_.emplace(exchange.easy, order.exchange);
        return;
      case Command::kResume:
        if (exchange.easy != nullptr) curl_easy_pause(exchange.easy, CURLPAUSE_CONT);
        return;
      case Command::kAbort:
        retire(order.exchange);
        return;
    }
  }

  void collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const CURLcode code = message->data.result;
      auto found = active_.find(message->easy_handle);
      if (found == active_.end()) continue;
      std::shared_ptr<Exchange> exchange = found->second;
      {
        std::lock_guard lock(exchange->mu);
        if (!exchange->failure && !exchange->closed) {
          if (code != CURLE_OK) {
            exchange->failure = transportFailure(*exchange, code);
          } else if (!exchange->headersDone) {
            exchange->failure = Error::WithPayload(
                TransportError{TransportErrorKind::kProtocol, "reply ended before its headers"},
                fmt::format("http: {}: {}: reply ended before its headers", exchange->label,
                            kEndOfStreamWords));
          } else {
            exchange->finished = true;
          }
        }
        exchange->changed.notify_all();
      }
      retire(exchange);
    }
  }

  // Wakes the readers of the exchanges that received bytes in this turn. The
  // bytes were added under each exchange's lock, so a reader that checks after
  // this cannot miss them.
  void announce() {
    for (const auto& [easy, exchange] : active_) {
      if (!exchange->unannounced) continue;
      exchange->unannounced = false;
      exchange->changed.notify_all();
      if (options_.counts != nullptr) ++options_.counts->deliveries;
    }
  }

  // Takes the transfer out of libcurl and releases what only the transfer
  // needed. Safe to repeat.
  void retire(const std::shared_ptr<Exchange>& exchange) {
    if (exchange->easy == nullptr) return;
    active_.erase(exchange->easy);
    curl_multi_remove_handle(multi_, exchange->easy);
    curl_easy_cleanup(exchange->easy);
    exchange->easy = nullptr;
    curl_slist_free_all(exchange->headerList);
    exchange->headerList = nullptr;
    if (exchange->headerTimer) std::exchange(exchange->headerTimer, nullptr)->Stop();
    exchange->source.reset();
    if (std::function<bool()> unwatch = exchange->TakeUnwatch()) unwatch();
  }

  // Only reached when nobody holds the engine any more, so nobody waits on
  // these exchanges; they are failed for form's sake and released.
  void shutDown() {
    std::vector<std::shared_ptr<Exchange>> left;
    for (const auto& [easy, exchange] : active_) left.push_back(exchange);
    {
      std::lock_guard lock(mu_);
      for (Order& order : orders_) left.push_back(std::move(order.exchange));
      orders_.clear();
    }
    for (const std::shared_ptr<Exchange>& exchange : left) {
      exchange->Fail(Errorf("http: {}: transport shut down", exchange->label),
                     Exchange::Buffered::kDrop);
      retire(exchange);
    }
  }

  const CurlTransportOptions options_;
  CURLM* multi_ = nullptr;

  std::mutex mu_;  // a leaf lock over orders_ and stopping_
  std::vector<Order> orders_;
  bool stopping_ = false;

  // I/O thread only.
  std::unordered_map<CURL*, std::shared_ptr<Exchange>> active_;

  std::thread thread_;  // last, so that it starts after every other member exists
};

void armHeaderTimer(Exchange& exchange) {
  if (exchange.replyHeaderTimeout <= Duration::zero() || exchange.headerTimer) return;
  {
    std::lock_guard lock(exchange.mu);
    if (exchange.headersDone) return;
  }
  std::weak_ptr<Exchange> weak = exchange.weak_from_this();
  exchange.headerTimer = exchange.clock->AfterFunc(exchange.replyHeaderTimeout, [weak] {
    std::shared_ptr<Exchange> exchange = weak.lock();
    if (!exchange) return;
    {
      std::lock_guard lock(exchange->mu);
      if (exchange->headersDone) return;
    }
    if (!exchange->Fail(headerTimeoutFailure(*exchange), Exchange::Buffered::kKeep)) return;
    if (std::shared_ptr<CurlEngine> engine = exchange->engine.lock()) engine->Abort(exchange);
  });
}

// ===========================================================================
// [SECTION] CurlBody and CurlTransport
// ===========================================================================

class CurlBody final : public HttpBody {
 public:
  CurlBody(std::shared_ptr<CurlEngine> engine, std::shared_ptr<Exchange> exchange)
      : engine_(std::move(engine)), exchange_(std::move(exchange)) {}
  ~CurlBody() override { Close(); }

  Result<size_t> Read(std::span<char> buffer) override {
    Exchange& exchange = *exchange_;
    bool resume = false;
    size_t count = 0;
    {
      std::unique_lock lock(exchange.mu);
      if (exchange.closed) return Fail(ErrHttpBodyClosed());
      if (buffer.empty()) return size_t{0};
      if (exchange.buffered() == 0 && !exchange.finished && !exchange.failure) {
        exchange.waitingReader = buffer;
        exchange.handedOver = 0;
        exchange.changed.wait(lock, [&] {
          return exchange.handedOver > 0 || exchange.buffered() > 0 || exchange.finished ||
                 exchange.failure;
        });
        exchange.waitingReader = {};
        // The bytes handed over come before any buffered after them.
        if (const size_t handed = std::exchange(exchange.handedOver, 0); handed > 0) {
          return handed;
        }
      }
      if (exchange.buffered() == 0) {
        if (exchange.failure) return Fail(exchange.failure);
        return size_t{0};
      }
      count = std::min(buffer.size(), exchange.buffered());
      std::memcpy(buffer.data(), exchange.buffer.data() + exchange.readOffset, count);
      exchange.readOffset += count;
      if (exchange.buffered() == 0) {
        exchange.buffer.clear();
        exchange.readOffset = 0;
      }
      if (exchange.paused && exchange.buffered() <= exchange.bufferSize / 2) {
        exchange.paused = false;
        resume = true;
      }
    }
    if (resume) engine_->Resume(exchange_);
    return count;
  }

  void Close() override {
    Exchange& exchange = *exchange_;
    bool abort = false;
    std::function<bool()> unwatch;
    {
      std::lock_guard lock(exchange.mu);
      if (exchange.closed) return;
      exchange.closed = true;
      exchange.buffer.clear();
      exchange.readOffset = 0;
      abort = !exchange.finished;
      unwatch = std::exchange(exchange.unwatch, nullptr);
      exchange.changed.notify_all();
    }
    if (unwatch) unwatch();
    if (abort) engine_->Abort(exchange_);
  }

 private:
  std::shared_ptr<CurlEngine> engine_;
  std::shared_ptr<Exchange> exchange_;
};

class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(const CurlTransportOptions& options)
      : engine_(std::make_shared<CurlEngine>(options)) {}

  Result<HttpResponse> RoundTrip(const Context& ctx, HttpRequest request) override {
    std::shared_ptr<CurlEngine> engine = engine_;
    auto exchange = std::make_shared<Exchange>();
    exchange->label = RequestLabel(request.method, request.url);
    if (ctx.Done()) return Fail(Wrap(ctx.Err(), "http: " + exchange->label));
    if (Result<void> ready = configure(*exchange, request, *engine); !ready) {
      curl_easy_cleanup(exchange->easy);
      curl_slist_free_all(exchange->headerList);
      return Fail(ready.error());
    }

    engine->Start(exchange);
    std::function<bool()> unwatch =
        ctx.AfterDone([weak = std::weak_ptr<Exchange>(exchange), ctx, label = exchange->label] {
          std::shared_ptr<Exchange> exchange = weak.lock();
          if (!exchange) return;
          if (!exchange->Fail(Wrap(ctx.Err(), "http: " + label), Exchange::Buffered::kDrop)) return;
          if (std::shared_ptr<CurlEngine> engine = exchange->engine.lock()) engine->Abort(exchange);
        });

    std::unique_lock lock(exchange->mu);
    exchange->unwatch = std::move(unwatch);
    exchange->changed.wait(
        lock, [&] { return exchange->headersDone || exchange->failure || exchange->finished; });
    if (!exchange->headersDone) {
      Error failure = exchange->failure;
      unwatch = std::exchange(exchange->unwatch, nullptr);
      lock.unlock();
      if (unwatch) unwatch();
      return Fail(std::move(failure));
    }
    HttpResponse reply;
    reply.status = exchange->status;
    reply.headers = std::move(exchange->headers);
    reply.contentLength = ContentLengthOf(reply.headers);
    lock.unlock();
    reply.body = std::make_unique<CurlBody>(std::move(engine), std::move(exchange));
    return reply;
  }

 private:
  static Result<void> configure(Exchange& exchange, HttpRequest& request, CurlEngine& engine) {
    if (!IsHTTPToken(request.method)) return Fail(invalidRequest("bad method"));
    Result<UrlFacts> url = checkUrl(request.url);
    if (!url) return Fail(url.error());
    for (const auto& [name, value] : request.headers.entries()) {
      if (!IsHTTPToken(name)) return Fail(invalidRequest("bad header name"));
      if (!isFieldValue(value)) return Fail(invalidRequest(fmt::format("bad value of {}", name)));
    }
    const bool head = request.method == "HEAD";
    if (head && request.body) return Fail(invalidRequest("a HEAD request has no body"));
    if (!request.body &&
        (request.method == "POST" || request.method == "PUT" || request.method == "PATCH")) {
      request.body = NewBytesBody("");
    }
    if (request.body) {
      exchange.sourceLength = request.body->Length();
      if (exchange.sourceLength && *exchange.sourceLength < 0) {
        return Fail(invalidRequest("negative body length"));
      }
    }

    const CurlTransportOptions& options = engine.options();
    exchange.engine = engine.weak_from_this();
    exchange.replyHeaderTimeout = options.replyHeaderTimeout;
    exchange.clock = options.clock != nullptr ? options.clock : &RealClock();
    exchange.bufferSize = std::max(options.bufferSize, kMinBufferSize);
    exchange.source = std::move(request.body);

    CURL* easy = curl_easy_init();
    if (easy == nullptr) Fatal("http: libcurl could not make a transfer");
    exchange.easy = easy;

    for (const auto& [name, value] : request.headers.entries()) {
      if (!isFramingHeader(name)) appendHeader(&exchange.headerList, name, value);
    }
    // Only what the caller asked for goes out: no default "Accept", and no
    // "Expect: 100-continue" round trip before a body.
    // A body of unknown length goes out chunked, which libcurl chooses itself.
    if (!request.headers.Has("Accept")) appendLine(&exchange.headerList, "Accept:");
    if (exchange.source && !request.headers.Has("Expect")) {
      appendLine(&exchange.headerList, "Expect:");
    }

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, exchange.errorText);
    if (options.connectTimeout > Duration::zero()) {
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             options.connectTimeout)
                                             .count()));
    }
    // A proxy from the environment never applies to this machine's own
    // services.
    if (url->loopback) {
      curl_easy_setopt(easy, CURLOPT_PROXY, "");
    } else if (options.proxy) {
      curl_easy_setopt(easy, CURLOPT_PROXY, options.proxy->c_str());
      // An explicit choice: the environment's no_proxy has no say either.
      if (!options.proxy->empty()) curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    }
    if (!options.extraCAFile.empty()) {
      // libcurl takes one bundle; the system's roots stay trusted through
      // the system's certificate folder (CURLOPT_CAPATH), still in use.
      curl_easy_setopt(easy, CURLOPT_CAINFO, options.extraCAFile.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, exchange.headerList);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite);
    curl_easy_setopt(
        easy, CURLOPT_BUFFERSIZE,
        static_cast<long>(std::clamp(exchange.bufferSize / 2, kMinBufferSize, kMaxReceiveSize)));
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange);
    if (exchange.replyHeaderTimeout > Duration::zero()) {
      curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, onRequestStart);
      curl_easy_setopt(easy, CURLOPT_PREREQDATA, &exchange);
    }
    if (head) {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (exchange.source) {
      curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE,
                       static_cast<curl_off_t>(exchange.sourceLength.value_or(-1)));
      curl_easy_setopt(easy, CURLOPT_READFUNCTION, onRead);
      curl_easy_setopt(easy, CURLOPT_READDATA, &exchange);
      curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, onSeek);
      curl_easy_setopt(easy, CURLOPT_SEEKDATA, &exchange);
    } else if (request.method != "GET") {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    return Ok();
  }

  std::shared_ptr<CurlEngine> engine_;
};

}  // namespace

std::shared_ptr<HttpTransport> NewCurlTransport(CurlTransportOptions options) {
  return std::make_shared<CurlTransport>(options);
}

}  // namespace base

/*
 * Runs each request through a replaceable transport and, when a time limit is set, under a context
 * derived from the caller's. That derived context has to outlive the call, so a successful reply
 * gets its body wrapped, and the wrapper cancels the context on close. A failure, in the call or
 * in a later read, is compared against both contexts to tell the client's limit from the caller's
 * own ending.
 */
#include "base/http.h"

#include <algorithm>
#include <utility>

#include "base/context.h"

namespace base {

namespace {

// True when the client's own limit, not the caller's context, ended `timed`.
bool clientTimedOut(const Context& caller, const Context& timed) {
  return timed.Done() && !caller.Done() && Is(timed.Err(), ErrDeadlineExceeded());
}

// Keeps the client's time limit running while the caller reads the body and
// releases it when the body is closed.
class TimeLimitedBody final : public HttpBody {
 public:
  TimeLimitedBody(std::unique_ptr<HttpBody> inner, Context caller, Context timed, CancelFunc cancel,
                  std::string label)
      : inner_(std::move(inner)),
        caller_(std::move(caller)),
        timed_(std::move(timed)),
        cancel_(std::move(cancel)),
        label_(std::move(label)) {}
  ~TimeLimitedBody() override { Close(); }

  Result<size_t> Read(std::span<char> buffer) override {
    Result<size_t> count = inner_->Read(buffer);
    // Checked only after a failed read, so bytes or an end that still arrive once the limit has
    // passed go through unchanged.
    if (!count && clientTimedOut(caller_, timed_)) {
      return Fail(WithDetail(ErrHttpTimeout(), label_));
    }
    return count;
  }

  void Close() override {
    inner_->Close();
    if (!cancel_) return;
    // Emptied before the call, so a repeated Close, such as the destructor's after an explicit
    // one, does not cancel twice.
    CancelFunc cancel = std::exchange(cancel_, nullptr);
    cancel();
  }

 private:
  std::unique_ptr<HttpBody> inner_;
  Context caller_;
  Context timed_;
  CancelFunc cancel_;
  std::string label_;
};

}  // namespace

const Error& ErrHttpTimeout() {
  // Never deleted, so the reference stays valid even while static objects are destroyed at exit.
  static const Error* timeout =
      new Error(Error::Wrapping("http: request timed out", ErrDeadlineExceeded()));
  return *timeout;
}

int64_t ContentLengthOf(const HttpHeaders& headers) {
  if (!headers.Has("Content-Length")) return -1;
  const std::string_view text = headers.Get("Content-Length");
  // At most 18 digits, so the value always fits.
  if (text.empty() || text.size() > 18) return -1;
  int64_t length = 0;
  for (char c : text) {
    // Signs, spaces and lists such as "5, 5" all give -1.
    if (c < '0' || c > '9') return -1;
    length = length * 10 + (c - '0');
  }
  return length;
}

std::string RequestLabel(std::string_view method, std::string_view url) {
  const size_t cut = url.find_first_of("?#");
  if (cut != std::string_view::npos) url = url.substr(0, cut);
  std::string label(method);
  label.append(" ");
  // The label goes into error texts and logs, so a password in the user
  // information is masked there: "bob:***@host".
  const size_t scheme_end = url.find("://");
  if (scheme_end != std::string_view::npos) {
    const size_t start = scheme_end + 3;
    const size_t authority_end = std::min(url.find('/', start), url.size());
    const std::string_view authority = url.substr(start, authority_end - start);
    const size_t at = authority.rfind('@');
    // Without an '@' the searched part is empty, so the colon before a port is not taken for a
    // password's.
    const size_t colon = authority.substr(0, at == std::string_view::npos ? 0 : at).find(':');
    if (at != std::string_view::npos && colon != std::string_view::npos) {
      label.append(url.substr(0, start + colon + 1)).append("***");
      url.remove_prefix(start + at);
    }
  }
  label.append(url);
  return label;
}

HttpClient::HttpClient(std::shared_ptr<HttpTransport> transport, HttpClientOptions options)
    : options_(std::move(options)) {
  SetTransport(std::move(transport));
}

void HttpClient::SetTransport(std::shared_ptr<HttpTransport> transport) {
  if (!transport) Fatal("http: HttpClient needs a transport");
  transport_ = std::move(transport);
}

Result<HttpResponse> HttpClient::Do(const Context& ctx, HttpRequest request) const {
  if (!options_.userAgent.empty() && !request.headers.Has("User-Agent")) {
    request.headers.Set("User-Agent", options_.userAgent);
  }
  // A zero or negative limit returns the transport's reply as it is, with no wrapper around its
  // body.
  if (options_.timeout <= Duration::zero()) return transport_->RoundTrip(ctx, std::move(request));

  // Built before the request is moved into the transport, since both outcomes below need it.
  std::string label = RequestLabel(request.method, request.url);
  auto [timed, cancel] = WithTimeout(ctx, options_.timeout, options_.clock);
  Result<HttpResponse> reply = transport_->RoundTrip(timed, std::move(request));
  if (!reply) {
    Error err = clientTimedOut(ctx, timed) ? WithDetail(ErrHttpTimeout(), label) : reply.error();
    cancel();
    return Fail(std::move(err));
  }
  reply->body = std::make_unique<TimeLimitedBody>(std::move(reply->body), ctx, std::move(timed),
                                                  std::move(cancel), std::move(label));
  return reply;
}

}  // namespace base

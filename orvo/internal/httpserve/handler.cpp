#include "orvo/internal/httpserve/handler.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/http_body.h"
#include "base/quote.h"

namespace orvo::httpserve {

namespace {

// The token characters of RFC 9110 section 5.6.2.
bool isTokenChar(char c) {
  if (base::IsAlpha(c) || base::IsDigit(c)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s) { return !s.empty() && std::ranges::all_of(s, isTokenChar); }

class emptyBody final : public base::HttpBody {
 public:
  base::Result<size_t> Read(std::span<char>) override { return size_t{0}; }
  void Close() override {}
};

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  if (!isToken(name)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? base::ToUpperASCII(c) : base::ToLowerASCII(c);
    upper = c == '-';
  }
  return out;
}

Header::Header(const Map& fields) {
  for (const auto& [name, values] : fields)
    for (const std::string& value : values) Add(name, value);
}

std::string Header::Get(std::string_view name) const {
  auto it = fields_.find(CanonicalHeaderKey(name));
  if (it == fields_.end() || it->second.empty()) return "";
  return it->second.front();
}

bool Header::Has(std::string_view name) const { return fields_.contains(CanonicalHeaderKey(name)); }

const std::vector<std::string>& Header::Values(std::string_view name) const {
  static const std::vector<std::string> kNone;
  auto it = fields_.find(CanonicalHeaderKey(name));
  return it == fields_.end() ? kNone : it->second;
}

void Header::Set(std::string_view name, std::string value) {
  fields_[CanonicalHeaderKey(name)] = {std::move(value)};
}

void Header::Add(std::string_view name, std::string value) {
  fields_[CanonicalHeaderKey(name)].push_back(std::move(value));
}

void Header::Del(std::string_view name) { fields_.erase(CanonicalHeaderKey(name)); }

base::Result<Request> NewRequest(base::Context ctx, std::string_view method, std::string_view url,
                                 std::shared_ptr<base::HttpBody> body) {
  if (!isToken(method))
    return base::Fail(base::Errorf("net/http: invalid method {}", base::Quote(method)));
  base::Result<base::URL> u = base::ParseURL(url);
  if (!u) return base::Fail(u.error());
  Request r;
  r.Context = std::move(ctx);
  r.Method = std::string(method);
  r.RawURL = std::string(url);
  r.RequestURI = u->Opaque.empty() ? u->RawPath : u->Opaque;
  if (r.RequestURI.empty()) r.RequestURI = "/";
  if (u->HasQuery) r.RequestURI += "?" + u->RawQuery;
  r.URL = std::move(*u);
  r.Body = body != nullptr ? std::move(body) : std::make_shared<emptyBody>();
  return r;
}

void Error(ResponseWriter& w, std::string_view text, int status) {
  Header& h = w.Header();
  h.Del("Content-Length");
  h.Set("Content-Type", "text/plain; charset=utf-8");
  h.Set("X-Content-Type-Options", "nosniff");
  w.WriteHeader(status);
  w.Write(std::string(text) + "\n");
}

void NotFound(ResponseWriter& w) { Error(w, "404 page not found", 404); }

}  // namespace orvo::httpserve

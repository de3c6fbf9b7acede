/*
 * Holds the header map, the request builder and the plain-text error answers that handlers share.
 * Each header access passes its name through the same canonical form, so lookups ignore case as
 * long as nothing writes to the map directly. NewRequest checks the method and the URL before it
 * fills anything in, so a caller gets either a complete request or an error.
 */
#include "orvo/internal/httpserve/handler.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/http_body.h"
#include "base/http_headers.h"
#include "base/quote.h"

namespace orvo::httpserve {

namespace {

class emptyBody final : public base::HttpBody {
 public:
  // Yields zero bytes without an error, so handlers can read a body without testing for null.
  base::Result<size_t> Read(std::span<char>) override { return size_t{0}; }
  void Close() override {}
};

}  // namespace

Header::Header(const Map& fields) {
  // Add rather than Set, so names that differ only in case pool their values. A name with an empty
  // list creates no field.
  for (const auto& [name, values] : fields)
    for (const std::string& value : values) Add(name, value);
}

std::string Header::Get(std::string_view name) const {
  auto it = fields_.find(base::CanonicalHeaderKey(name));
  if (it == fields_.end() || it->second.empty()) return "";
  return it->second.front();
}

bool Header::Has(std::string_view name) const {
  // Tells a field with an empty value from an absent one, which Get cannot.
  return fields_.contains(base::CanonicalHeaderKey(name));
}

const std::vector<std::string>& Header::Values(std::string_view name) const {
  // Static, so the reference returned for an absent field stays valid after the call.
  static const std::vector<std::string> kNone;
  auto it = fields_.find(base::CanonicalHeaderKey(name));
  return it == fields_.end() ? kNone : it->second;
}

void Header::Set(std::string_view name, std::string value) {
  fields_[base::CanonicalHeaderKey(name)] = {std::move(value)};
}

void Header::Add(std::string_view name, std::string value) {
  fields_[base::CanonicalHeaderKey(name)].push_back(std::move(value));
}

void Header::Del(std::string_view name) { fields_.erase(base::CanonicalHeaderKey(name)); }

base::Result<Request> NewRequest(base::Context ctx, std::string_view method, std::string_view url,
                                 std::shared_ptr<base::HttpBody> body) {
  if (!base::IsHTTPToken(method))
    return base::Fail(base::Errorf("net/http: invalid method {}", base::Quote(method)));
  base::Result<base::URL> u = base::ParseURL(url);
  if (!u) return base::Fail(u.error());
  Request r;
  r.Context = std::move(ctx);
  r.Method = std::string(method);
  r.RawURL = std::string(url);
  r.RequestURI = u->Opaque.empty() ? u->RawPath : u->Opaque;
  if (r.RequestURI.empty()) r.RequestURI = "/";
  // The flag decides, not the text, so a query that is present but empty still leaves its "?".
  if (u->HasQuery) r.RequestURI += "?" + u->RawQuery;
  // Moved only now, because the lines above still read from it.
  r.URL = std::move(*u);
  r.Body = body != nullptr ? std::move(body) : std::make_shared<emptyBody>();
  return r;
}

void Error(ResponseWriter& w, std::string_view text, int status) {
  Header& h = w.Header();
  // A length set earlier for another body would not match the error text.
  h.Del("Content-Length");
  h.Set("Content-Type", "text/plain; charset=utf-8");
  h.Set("X-Content-Type-Options", "nosniff");
  // Comes after the header changes, since later ones are not sent.
  w.WriteHeader(status);
  w.Write(std::string(text) + "\n");
}

void NotFound(ResponseWriter& w) { Error(w, "404 page not found", 404); }

}  // namespace orvo::httpserve

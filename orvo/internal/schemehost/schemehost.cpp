#include "orvo/internal/schemehost/schemehost.h"

#include "base/ascii.h"
#include "base/url.h"

namespace orvo::schemehost {

namespace {

constexpr std::string_view kSuffix = ".localhost";

bool validLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label)
    if (!(base::IsDigit(c) || (c >= 'a' && c <= 'z') || c == '-')) return false;
  return true;
}

}  // namespace

bool validHost(std::string_view h) {
  if (h.empty() || h.size() > 253) return false;
  for (;;) {
    size_t dot = h.find('.');
    if (!validLabel(h.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    h.remove_prefix(dot + 1);
  }
}

std::optional<SchemeHost> AppHost(std::string_view host, const SchemePredicate& isAppScheme) {
  std::string lower = base::ToLowerASCII(host);
  if (lower.size() <= kSuffix.size() || !std::string_view(lower).ends_with(kSuffix))
    return std::nullopt;
  std::string_view part = std::string_view(lower).substr(0, lower.size() - kSuffix.size());
  for (size_t start = 0;;) {
    std::string_view candidate = part.substr(start);
    if (isAppScheme(candidate)) {
      if (start == 0) return SchemeHost{.Scheme = std::string(candidate), .Host = "localhost"};
      std::string labels(part.substr(0, start - 1));
      if (!validHost(labels)) return std::nullopt;
      return SchemeHost{.Scheme = std::string(candidate), .Host = std::move(labels)};
    }
    size_t dot = part.find('.', start);
    if (dot == std::string_view::npos) return std::nullopt;
    start = dot + 1;
  }
}

std::string AppOrigin(std::string_view origin, const SchemePredicate& isAppScheme) {
  base::Result<base::URL> u = base::ParseURL(origin);
  if (!u || u->Scheme != "http" || u->HasUser || !u->Port().empty() ||
      !(u->Path.empty() || u->Path == "/"))
    return std::string(origin);
  std::optional<SchemeHost> mapped = AppHost(u->Hostname(), isAppScheme);
  if (!mapped) return std::string(origin);
  return mapped->Scheme + "://" + mapped->Host;
}

}  // namespace orvo::schemehost

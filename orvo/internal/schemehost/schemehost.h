#pragma once

// Origins of the form http://<scheme>.localhost stand for the application's
// URL schemes: a page served by an engine that cannot register custom
// schemes reaches "docs://localhost" as "http://docs.localhost", and
// "http://a.b.docs.localhost" as "docs://a.b". These map such origins and
// hosts back to the scheme they stand for; the caller says which schemes are
// the application's.
//
//   schemehost::AppHost("Docs.LocalHost", isAppScheme)  // {"docs", "localhost", true}
//
// Thread contract: pure functions (the predicate is called on the caller's
// thread).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::schemehost {

using SchemePredicate = std::function<bool(std::string_view scheme)>;

// The origin mapped to its application scheme ("docs://localhost"), or the
// origin unchanged when it is not a plain http origin on such a host.
std::string AppOrigin(std::string_view origin, const SchemePredicate& isAppScheme);

struct SchemeHost {
  std::string Scheme;
  std::string Host;
};

// The scheme and host a "<labels>.<scheme>.localhost" host stands for;
// nullopt when the host is not below ".localhost", names no application
// scheme, or the labels before the scheme do not form a valid host.
std::optional<SchemeHost> AppHost(std::string_view host, const SchemePredicate& isAppScheme);

// Whether h is a host name of 1 to 253 bytes whose "."-separated labels are
// 1 to 63 bytes of lower-case letters, digits and "-", not starting or ending
// with "-".
bool validHost(std::string_view h);

}  // namespace orvo::schemehost

// What pages name as their origin and host: "http://<labels>.<scheme>.localhost"
// stands for one of the application's URL schemes on engines that cannot
// register their own schemes, and must map back to it, or to nothing.

#include "base/ascii.h"
#include "orvo/internal/schemehost/schemehost.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

bool appScheme(std::string_view scheme) { return scheme == "docs" || scheme == "app-data"; }

}  // namespace

std::string schemeHost(std::string_view input) {
  namespace schemehost = orvo::schemehost;
  if (std::optional<schemehost::SchemeHost> found = schemehost::AppHost(input, appScheme)) {
    if (!appScheme(found->Scheme)) return "a host mapped to a scheme that is not the application's";
    if (!schemehost::validHost(found->Host))
      return "a host mapped to an invalid host: " + found->Host;
    // The host it stands for maps back the same way.
    std::string again = found->Host == "localhost"
                            ? found->Scheme + ".localhost"
                            : found->Host + "." + found->Scheme + ".localhost";
    std::optional<schemehost::SchemeHost> back = schemehost::AppHost(again, appScheme);
    if (!back || back->Scheme != found->Scheme || back->Host != found->Host)
      return "a mapped host does not map back: " + again;
  }
  std::string origin = schemehost::AppOrigin(input, appScheme);
  if (origin != input) {
    bool known = origin.starts_with("docs://") || origin.starts_with("app-data://");
    if (!known) return "an origin mapped to a scheme that is not the application's: " + origin;
    if (schemehost::AppOrigin(origin, appScheme) != origin) return "a mapped origin maps again";
  }
  return "";
}

}  // namespace kuvo::fuzz::detail

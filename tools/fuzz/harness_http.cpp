// What a scheme handler's response hands the application: a
// "Content-Disposition" that names a download, the body bytes a content
// type is sniffed from, and a page URL resolved against the frontend base.

#include "base/ascii.h"
#include "orvo/internal/httpserve/media_type.h"
#include "orvo/internal/httpserve/resolve.h"
#include "orvo/internal/httpserve/sniff.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {

std::string schemeResponse(std::string_view input) {
  if (orvo::httpserve::DetectContentType(input).empty()) return "no content type sniffed";
  if (base::Result<orvo::httpserve::MediaType> m = orvo::httpserve::ParseMediaType(input)) {
    if (m->Type.empty()) return "a media type without a type parsed";
    if (m->Type != base::ToLowerASCII(m->Type)) return "the type is not lower case";
    for (const auto& [name, value] : m->Params)
      if (name != base::ToLowerASCII(name)) return "a parameter name is not lower case";
  }
  std::string resolved = orvo::httpserve::ResolveReference("orvo://localhost/app/", input);
  if (resolved.empty()) return "a reference resolved to nothing";
  // A reference without a scheme stays on the frontend's origin.
  if (input.find(':') == std::string_view::npos && input.find('/') == std::string_view::npos &&
      !resolved.starts_with("orvo://localhost/"))
    return "a relative reference left the frontend: " + resolved;
  return "";
}

}  // namespace kuvo::fuzz::detail

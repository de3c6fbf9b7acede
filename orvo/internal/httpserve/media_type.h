#pragma once

// Media types with parameters, as "Content-Type" and "Content-Disposition"
// carry them (RFC 2045, RFC 6266), including the extended parameters of
// RFC 2231: "filename*=UTF-8''na%C3%AFve.txt" and the continuations
// "filename*0=", "filename*1*=" are decoded and stored under "filename".
//
//   base::Result<httpserve::MediaType> m =
//       httpserve::ParseMediaType("attachment; filename=\"a b.txt\"");
//   m->Type                  // "attachment"
//   m->Params.at("filename") // "a b.txt"
//
// Thread contract: pure functions.

#include <map>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orvo::httpserve {

struct MediaType {
  // Lower-cased: "text/html", "attachment".
  std::string Type;
  // Lower-cased names; values decoded and unquoted.
  std::map<std::string, std::string> Params;
};

// Fails on a missing or malformed type, a malformed parameter, or a name
// given twice. An extended value in a charset other than UTF-8 or US-ASCII,
// or with a bad escape, is dropped.
[[nodiscard]] base::Result<MediaType> ParseMediaType(std::string_view text);

}  // namespace orvo::httpserve

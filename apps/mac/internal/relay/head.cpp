/*
 * Turns a Head into JSON text and back. Encoding drops members still at their default; decoding
 * finds each member through one case-blind lookup, and one that is missing or null leaves the
 * default standing. The first member of a wrong type or range ends decoding with an error, so a
 * caller gets a whole Head or none.
 */
#include "apps/mac/internal/relay/head.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "base/ascii.h"
#include "base/json.h"

namespace kuvo::relay {

namespace {

// The pointer reaches into doc and lives no longer than it. Of names that differ only in case, the
// first in iteration order wins.
const base::Json* member(const base::Json& doc, std::string_view name) {
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (base::EqualFoldASCII(it.key(), name)) return &it.value();
  }
  return nullptr;
}

}  // namespace

std::string EncodeHead(const Head& head) {
  base::Json doc = base::Json::object();
  if (!head.method.empty()) doc["method"] = head.method;
  if (!head.path.empty()) doc["path"] = head.path;
  if (head.status != 0) doc["status"] = head.status;
  base::Json headers = base::Json::array();
  // Pairs rather than an object, so a name that occurs twice keeps both values.
  for (const auto& [name, value] : head.headers)
    headers.push_back(base::Json::array({name, value}));
  doc["headers"] = std::move(headers);
  if (!head.error.empty()) doc["error"] = head.error;
  // With the replace handler, bytes that are not UTF-8 become U+FFFD; the default handler would
  // throw on them.
  return doc.dump(-1, ' ', false, base::Json::error_handler_t::replace);
}

base::Result<Head> DecodeHead(std::string_view json) {
  base::Result<base::Json> doc = base::ParseJSON(json);
  if (!doc || !doc->is_object())
    return base::Fail(base::Error::New("relay: head is not a JSON object"));
  Head head;
  // False means a value of another type; a missing or null member counts as success and leaves out
  // untouched.
  auto text = [&](std::string_view name, std::string& out) {
    const base::Json* value = member(*doc, name);
    if (!value || value->is_null()) return true;
    if (!value->is_string()) return false;
    out = value->get<std::string>();
    return true;
  };
  if (!text("method", head.method) || !text("path", head.path) || !text("error", head.error)) {
    return base::Fail(base::Error::New("relay: head member is not text"));
  }
  if (const base::Json* status = member(*doc, "status"); status && !status->is_null()) {
    // 200.0 is refused here too, since it parses as a floating-point number.
    if (!status->is_number_integer())
      return base::Fail(base::Error::New("relay: head status is not an integer"));
    // Taken as an int unchecked, 4294967496 would wrap round to 200.
    const bool fits = status->is_number_unsigned()
                          ? status->get<uint64_t>() <= std::numeric_limits<int>::max()
                          : std::in_range<int>(status->get<int64_t>());
    if (!fits) return base::Fail(base::Error::New("relay: head status is out of range"));
    head.status = status->get<int>();
  }
  if (const base::Json* headers = member(*doc, "headers"); headers && !headers->is_null()) {
    if (!headers->is_array())
      return base::Fail(base::Error::New("relay: head headers are not a list"));
    for (const base::Json& pair : *headers) {
      // The size test has to precede pair[0] and pair[1], which do no bounds check on a const
      // array.
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        return base::Fail(base::Error::New("relay: head header is not a name and a value"));
      }
      head.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  return head;
}

}  // namespace kuvo::relay

/*
 * Reads JSON members leniently: a reader looks up one member, checks its type and falls back to a
 * zero value instead of failing. Callers therefore have to test for the members they cannot do
 * without.
 */
#include "apps/mac/internal/cloud/reply_json.h"

#include <algorithm>

#include "base/base64.h"

namespace kuvo::cloud::detail {

base::Json replyObject(std::string_view body) {
  base::Result<base::Json> doc = base::ParseJSON(body);
  // Malformed text and other JSON values, such as an array, also become an empty object, so the
  // readers have an object to search.
  if (!doc || !doc->is_object()) return base::Json::object();
  return std::move(*doc);
}

std::string text(const base::Json& doc, const char* key) {
  auto found = doc.find(key);
  return found != doc.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int64_t integer(const base::Json& doc, const char* key) {
  auto found = doc.find(key);
  return found != doc.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

int64_t integerIn(const base::Json& doc, const char* key, int64_t lo, int64_t hi) {
  // A missing member counts as 0 before clamping, so it yields lo when lo is positive.
  return std::clamp(integer(doc, key), lo, hi);
}

bool boolean(const base::Json& doc, const char* key) {
  auto found = doc.find(key);
  return found != doc.end() && found->is_boolean() && found->get<bool>();
}

std::vector<std::string> texts(const base::Json& doc, const char* key) {
  std::vector<std::string> out;
  auto found = doc.find(key);
  if (found == doc.end() || !found->is_array()) return out;
  for (const base::Json& item : *found) {
    // Other items are dropped: ["a", 1, "b"] gives "a" and "b".
    if (item.is_string()) out.push_back(item.get<std::string>());
  }
  return out;
}

std::string bytes(const base::Json& doc, const char* key) {
  base::Result<std::string> decoded = base::base64::Decode(text(doc, key), base::base64::kStd);
  return decoded ? *decoded : std::string();
}

}  // namespace kuvo::cloud::detail

#include "base/http_headers.h"

#include <algorithm>

namespace base {

namespace {
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool IsHTTPToken(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

std::string CanonicalHeaderKey(std::string_view name) {
  if (!IsHTTPToken(name)) return std::string(name);
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper) c = lowerAscii(c);
    upper = c == '-';
  }
  return out;
}

bool HeaderNameEquals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

void HttpHeaders::Add(std::string name, std::string value) {
  entries_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::Set(std::string name, std::string value) {
  auto matches = [&name](const Entry& entry) { return HeaderNameEquals(entry.first, name); };
  auto first = std::ranges::find_if(entries_, matches);
  if (first == entries_.end()) {
    Add(std::move(name), std::move(value));
    return;
  }
  entries_.erase(std::remove_if(first + 1, entries_.end(), matches), entries_.end());
  first->first = std::move(name);
  first->second = std::move(value);
}

void HttpHeaders::Remove(std::string_view name) {
  std::erase_if(entries_, [&](const Entry& entry) { return HeaderNameEquals(entry.first, name); });
}

bool HttpHeaders::Has(std::string_view name) const {
  return std::ranges::any_of(
      entries_, [&](const Entry& entry) { return HeaderNameEquals(entry.first, name); });
}

std::string_view HttpHeaders::Get(std::string_view name) const {
  for (const auto& [key, value] : entries_) {
    if (HeaderNameEquals(key, name)) return value;
  }
  return {};
}

std::vector<std::string> HttpHeaders::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : entries_) {
    if (HeaderNameEquals(key, name)) values.push_back(value);
  }
  return values;
}

}  // namespace base

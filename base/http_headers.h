#pragma once

// HttpHeaders is the header set of one HTTP request or reply: an ordered list
// of (name, value) pairs in which a name may repeat. Names are matched without
// regard to ASCII letter case and kept as they were written, so a header goes
// out spelled the way its caller spelled it.
//
//   base::HttpHeaders headers;
//   headers.Set("Accept", "text/event-stream");
//   headers.Add("X-Tag", "a");
//   headers.Add("x-tag", "b");         // Values("X-TAG") == {"a", "b"}
//
// Thread contract: a plain value; not synchronised.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

class HttpHeaders {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Appends a pair, keeping earlier values of the same name.
  void Add(std::string name, std::string value);
  // Replaces every value of `name` with this one, at the place of the first.
  void Set(std::string name, std::string value);
  // Removes every value of `name`.
  void Remove(std::string_view name);

  bool Has(std::string_view name) const;
  // The first value of `name`; empty when absent (use Has to tell apart).
  std::string_view Get(std::string_view name) const;
  // Every value of `name`, in order.
  std::vector<std::string> Values(std::string_view name) const;

  // All pairs in the order they were added or received.
  const std::vector<Entry>& entries() const { return entries_; }
  bool IsEmpty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
};

// True when the two names are equal without regard to ASCII letter case.
bool HeaderNameEquals(std::string_view a, std::string_view b);
// True when `text` is a token of RFC 9110 (section 5.6.2): a header name or a
// method, one or more of letters, digits and !#$%&'*+-.^_`|~.
bool IsHTTPToken(std::string_view text);
// `name` with the first letter and each letter after a '-' in upper case and
// the rest in lower case ("content-type" -> "Content-Type"); a name that is
// not a token comes back as it is.
std::string CanonicalHeaderKey(std::string_view name);

}  // namespace base

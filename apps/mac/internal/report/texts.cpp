#include <regex>

#include "apps/mac/internal/report/report.h"

namespace kuvo::report {
namespace {

constexpr std::string_view kCutMark = "\n\u2026 (cut)\n";

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::string out;
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    out.append(text, start, at - start);
    out += to;
  }
  out.append(text, start);
  return out;
}

// Replaces every match of `re` by `with`, except matches equal to one of
// `keep`.
std::string replaceExcept(const std::string& text, const std::regex& re, std::string_view with,
                          std::initializer_list<std::string_view> keep) {
  std::string out;
  size_t last = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    const size_t at = static_cast<size_t>(m.position(0));
    out.append(text, last, at - last);
    const std::string found = m.str(0);
    out += std::ranges::find(keep, found) != keep.end() ? found : std::string(with);
    last = at + found.size();
  }
  out.append(text, last);
  return out;
}

}  // namespace

std::string Cut(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t at = limit - kCutMark.size();
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.resize(at);
  text += kCutMark;
  return text;
}

std::string LastLines(std::string_view text, size_t n) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const size_t stop = end == std::string_view::npos ? text.size() : end + 1;
    pieces.push_back(text.substr(start, stop - start));
    start = stop;
  }
  std::string out;
  for (size_t i = pieces.size() > n ? pieces.size() - n : 0; i < pieces.size(); ++i) {
    out += pieces[i];
  }
  return out;
}

std::string Scrub(std::string_view text, std::string_view home) {
  static const std::regex kUsers(R"(/Users/[^/\s"'\\]+)");
  static const std::regex kUsersEscaped(R"(\\/Users\\/[^\\\s"']+)");
  // The scheme starts a word; the query goes up to a fragment, which stays.
  static const std::regex kQuery(R"(\b([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'\\?#]*)\?[^\s"'\\#]*)");
  static const std::regex kIPv6(
      R"(\[[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}(?:%[0-9A-Za-z_.]+)?\])");
  static const std::regex kIPv4(R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)");

  std::string out(text);
  while (home.ends_with('/')) home.remove_suffix(1);
  if (!home.empty()) {
    out = replaceAll(std::move(out), home, "~");
    out = replaceAll(std::move(out), replaceAll(std::string(home), "/", "\\/"), "~");
  }
  out = std::regex_replace(out, kUsers, "~");
  out = std::regex_replace(out, kUsersEscaped, "~");
  out = std::regex_replace(out, kQuery, "$1?\u2026");
  out = replaceExcept(out, kIPv6, "[x::x]", {"[::1]", "[::]"});
  out = replaceExcept(out, kIPv4, "x.x.x.x", {"127.0.0.1", "0.0.0.0"});
  return out;
}

}  // namespace kuvo::report

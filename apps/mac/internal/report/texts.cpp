/*
 * Replaces personal parts of a text and shortens it to a byte limit or to its last lines. Scrub
 * runs its replacements one after another, each on the result of the one before, so their order
 * matters. Crash and AIFeedback scrub before they cut, since a cut through a path or an address
 * could leave a piece that no pattern matches.
 */
#include <algorithm>
#include <memory>

#include "apps/mac/internal/report/pattern.h"
#include "apps/mac/internal/report/report.h"

namespace kuvo::report {
namespace {

constexpr std::string_view kCutMark = "\n\u2026 (cut)\n";

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty `from` would be found at `start` again and again without moving on.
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
std::string replaceExcept(const std::string& text, const RE2& re, std::string_view with,
                          std::initializer_list<std::string_view> keep) {
  std::string out;
  size_t last = 0;
  re2::StringPiece input(text);
  re2::StringPiece match;
  size_t at = 0;
  while (at <= text.size() &&
         re.Match(input, at, text.size(), RE2::UNANCHORED, &match, /*nsubmatch=*/1)) {
    const size_t begin = static_cast<size_t>(match.data() - text.data());
    out.append(text, last, begin - last);
    const std::string_view whole(match.data(), match.size());
    out += std::ranges::find(keep, whole) != keep.end() ? whole : with;
    last = begin + match.size();
    // An empty match would stand still; these patterns never match empty.
    at = match.empty() ? last + 1 : last;
  }
  out.append(text, last);
  return out;
}

}  // namespace

std::string Cut(std::string text, size_t limit) {
  if (text.size() <= limit) return text;
  // The limit must be at least the mark's 11 bytes, or the subtraction wraps. With limit 20, a
  // longer ASCII text keeps 9 bytes and ends at 20; if byte 9 is inside a character begun at 8, it
  // keeps 8.
  size_t at = limit - kCutMark.size();
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.resize(at);
  text += kCutMark;
  return text;
}

// A final line without a line feed counts as a line and is returned without one.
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
  // RE2 matches in linear time without recursion, so a long run in a draft or
  // a log value cannot exhaust the stack.
  static const std::unique_ptr<const RE2> kUsers = detail::mustCompile(R"(/Users/[^/\s"'\\]+)");
  static const std::unique_ptr<const RE2> kUsersEscaped =
      detail::mustCompile(R"(\\/Users\\/[^\\\s"']+)");
  // The scheme starts a word; the query goes up to a fragment, which stays.
  static const std::unique_ptr<const RE2> kQuery =
      detail::mustCompile(R"(\b([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'\\?#]*)\?[^\s"'\\#]*)");
  static const std::unique_ptr<const RE2> kIPv6 =
      detail::mustCompile(R"(\[[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{0,4}){2,7}(?:%[0-9A-Za-z_.]+)?\])");
  static const std::unique_ptr<const RE2> kIPv4 =
      detail::mustCompile(R"(\b(?:\d{1,3}\.){3}\d{1,3}\b)");

  std::string out(text);
  while (home.ends_with('/')) home.remove_suffix(1);
  // A home of "/" is empty by now and skipped, or each slash would become "~". Home goes before
  // the /Users patterns, which would turn a home of /Users/ann/work into "~/work".
  if (!home.empty()) {
    out = replaceAll(std::move(out), home, "~");
    // The same path as JSON may write it, with each slash escaped.
    out = replaceAll(std::move(out), replaceAll(std::string(home), "/", "\\/"), "~");
  }
  RE2::GlobalReplace(&out, *kUsers, "~");
  RE2::GlobalReplace(&out, *kUsersEscaped, "~");
  RE2::GlobalReplace(&out, *kQuery, "\\1?\u2026");
  // Only addresses in brackets match, so a time such as 15:00:00 stays.
  out = replaceExcept(out, *kIPv6, "[x::x]", {"[::1]", "[::]"});
  out = replaceExcept(out, *kIPv4, "x.x.x.x", {"127.0.0.1", "0.0.0.0"});
  return out;
}

}  // namespace kuvo::report

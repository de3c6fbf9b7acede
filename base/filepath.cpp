/*
 * Works on path text alone, element by element, without asking the file system. Clean does the
 * main work; Join and Dir build a raw string and pass it through Clean, while Base and Ext just
 * cut the input.
 */
#include "base/filepath.h"

namespace base::filepath {

std::string Clean(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  std::string out;
  out.reserve(path.size());
  if (rooted) out.push_back('/');
  // Length of out that ".." may not back up over.
  size_t dotdot = out.size();
  size_t i = rooted ? 1 : 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view element = path.substr(i, end - i);
    i = end + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      if (out.size() > dotdot) {
        size_t cut = out.rfind('/');
        // For "/a/.." the last slash is at 0, below dotdot 1, so out shrinks to "/" and the root
        // survives.
        out.resize(cut == std::string::npos || cut < dotdot ? dotdot : cut);
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out.append("..");
        // A kept ".." can't be cancelled by a later one: "a/../../b" empties out, then stores ".."
        // with dotdot 2, and ends as "../b".
        dotdot = out.size();
      }
      continue;
    }
    if (out.size() > (rooted ? 1u : 0u)) out.push_back('/');
    out.append(element);
  }
  if (out.empty()) return ".";
  return out;
}

std::string Join(std::initializer_list<std::string_view> elements) {
  std::string joined;
  bool any = false;
  for (std::string_view element : elements) {
    if (element.empty()) continue;
    if (any) joined.push_back('/');
    joined.append(element);
    any = true;
  }
  return any ? Clean(joined) : std::string();
}

std::string Dir(std::string_view path) {
  size_t slash = path.rfind('/');
  // The slash stays in the cut so that "/a" gives "/" rather than an empty string.
  return Clean(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

std::string Base(std::string_view path) {
  if (path.empty()) return ".";
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  if (path.empty()) return "/";
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The result is a view into path and lives no longer than its characters.
std::string_view Ext(std::string_view path) {
  for (size_t i = path.size(); i > 0 && path[i - 1] != '/'; --i) {
    if (path[i - 1] == '.') return path.substr(i - 1);
  }
  return {};
}

}  // namespace base::filepath

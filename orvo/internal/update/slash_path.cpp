/*
 * Judges paths purely as text, and judges a link by the cleaned path that its text leads to from
 * the link's folder.
 */
#include "orvo/internal/update/slash_path.h"

#include "base/filepath.h"

namespace orvo::update {

bool IsValidPath(std::string_view path) {
  if (path == ".") return true;
  for (;;) {
    size_t slash = path.find('/');
    std::string_view element = path.substr(0, slash);
    if (element.empty() || element == "." || element == "..") return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

bool LinkStaysInside(std::string_view path, std::string_view text) {
  // An absolute text has to be refused before the join, since behind the folder it would look
  // relative.
  if (text.starts_with('/')) return false;
  std::string folder = base::filepath::Dir(path);
  return IsValidPath(base::filepath::Clean(folder + "/" + std::string(text)));
}

}  // namespace orvo::update

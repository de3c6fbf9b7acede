/*
 * Sorts launch arguments into URLs of the application's schemes and existing document files, and
 * fires the matching listeners for each. Schemes and extensions come as comma-separated lists that
 * one helper splits. URLs are judged by their text alone, while a document must also exist on
 * disk.
 */
#include "orvo/launch.h"

#include "base/ascii.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/url.h"
#include "orvo/app.h"

namespace orvo {
namespace {

// The entries of a comma-separated list, without empty ones.
std::vector<std::string_view> entries(std::string_view list) {
  // The views point into list, whose text must outlive them. Entries are not trimmed: "a,,b" gives
  // "a" and "b", but "a, b" gives "a" and " b".
  std::vector<std::string_view> out;
  while (!list.empty()) {
    size_t comma = list.find(',');
    std::string_view entry = list.substr(0, comma);
    if (!entry.empty()) out.push_back(entry);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return out;
}

bool isSchemeChar(char c) {
  return base::IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme before the first ":" when it is well formed and at least two
// characters long (so "c:\x" is a drive, not a scheme); "" otherwise.
std::string_view schemeOf(std::string_view arg) {
  size_t colon = arg.find(':');
  if (colon == std::string_view::npos || colon < 2) return {};
  std::string_view scheme = arg.substr(0, colon);
  if (!base::IsAlpha(scheme[0]) || !std::ranges::all_of(scheme, isSchemeChar)) return {};
  return scheme;
}

std::string extensionOf(std::string_view path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return base::ToLowerASCII(path.substr(dot + 1));
}

}  // namespace

bool handlesScheme(std::string_view scheme, std::string_view schemes) {
  for (std::string_view entry : entries(schemes)) {
    if (base::EqualFoldASCII(entry, scheme)) return true;
  }
  return false;
}

std::vector<std::string> urlArgs(const std::vector<std::string>& args, std::string_view schemes) {
  std::vector<std::string> urls;
  for (const std::string& arg : args) {
    std::string_view scheme = schemeOf(arg);
    if (!scheme.empty() && handlesScheme(scheme, schemes)) urls.push_back(arg);
  }
  return urls;
}

std::vector<std::string> fileArgs(const std::vector<std::string>& args,
                                  std::string_view startFolder, std::string_view extensions) {
  std::vector<std::string_view> wanted = entries(extensions);
  std::vector<std::string> files;
  if (wanted.empty()) return files;
  for (const std::string& arg : args) {
    std::string path = arg;
    // A file URL is replaced by its path; any other argument is kept as written and treated as a
    // path.
    if (base::Result<base::URL> url = base::ParseURL(arg); url && url->Scheme == "file") {
      path = url->Path;
    }
    std::string extension = extensionOf(path);
    // Only the argument's extension is lowered, so the wanted list must already be in lower case:
    // "A.MD" matches "md" but not "MD".
    if (extension.empty() || std::ranges::find(wanted, extension) == wanted.end()) continue;
    if (!path.starts_with('/')) path = base::filepath::Join({startFolder, path});
    // Lstat does not follow links, so a symbolic link is left out even when it leads to a regular
    // file. Folders and missing paths drop out here too.
    if (base::Result<base::FileInfo> info = base::Lstat(path); info && info->IsRegular())
      files.push_back(path);
  }
  return files;
}

void deliverArgs(Application& app, const std::vector<std::string>& args,
                 std::string_view startFolder, const BuildInfo& build) {
  if (args.empty()) return;
  // Skips the program's own path. The empty check above is needed because begin() + 1 is not valid
  // on an empty list.
  std::vector<std::string> given(args.begin() + 1, args.end());
  for (const std::string& url : urlArgs(given, build.URLSchemes)) app.lists().onOpenURL.fire(url);
  for (const std::string& path : fileArgs(given, startFolder, build.DocumentExtensions)) {
    app.lists().onOpenFile.fire(path);
  }
}

}  // namespace orvo

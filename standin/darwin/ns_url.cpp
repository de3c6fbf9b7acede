// NSURL: a URL text checked as Foundation checks strings given to
// URLWithString:, file URLs made from paths, and file reference URLs
// ("file:///.file/id=<device>.<inode>") that resolve back to their path while
// the file is there.

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "base/filepath.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"

namespace standin::darwin {
namespace {

constexpr std::string_view kReferencePrefix = "file:///.file/id=";

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool IsUnreservedOrDelimiter(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Whether text is a URL as RFC 3986 spells one: only its characters, and
// every percent sign starting an escape.
bool ValidUrlText(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!IsUnreservedOrDelimiter(c)) return false;
  }
  return true;
}

std::string PercentEncodePath(std::string_view path) {
  std::string out;
  for (char c : path) {
    bool plain = std::isalnum(static_cast<unsigned char>(c)) ||
                 std::string_view("-._~!$&'()*+,;=:@/").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return out;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool IsFileUrlText(std::string_view text) {
  if (text.size() < 5) return false;
  std::string scheme(text.substr(0, 5));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "file:";
}

// The decoded path of a URL: after the scheme and authority, before the query
// or fragment, without a trailing slash (but "/" stays).
std::string PathOf(std::string_view text) {
  std::size_t colon = text.find(':');
  std::string_view rest = colon == std::string_view::npos ? text : text.substr(colon + 1);
  if (rest.starts_with("//")) {
    std::size_t slash = rest.find('/', 2);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path = PercentDecode(rest);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string FileUrlText(std::string path) {
  if (!base::filepath::IsAbs(path)) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr)
      base::Fatal("standin: NSURL cannot read the current folder");
    path = base::filepath::Join({cwd, path});
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && path.back() != '/') path += '/';
  return "file://" + PercentEncodePath(path);
}

Id UrlAutoreleased(UrlObject& u) {
  Autorelease(u.AsId());
  return u.AsId();
}

Id NewUrlObject(ClassRec& cls, std::string text) {
  auto& u = Make<UrlObject>(cls);
  u.SetText(std::move(text));
  return u.AsId();
}

std::string RequireString(Id string, std::string_view selector) {
  if (string == 0) base::Fatal("standin: +[NSURL " + std::string(selector) + "] given nil");
  return TextOf(string);
}

Id URLWithString(ClassRec& cls, Id string) {
  std::string text = RequireString(string, "URLWithString:");
  if (!ValidUrlText(text)) return 0;
  return UrlAutoreleased(ObjectAs<UrlObject>(NewUrlObject(cls, text)));
}

Id FileURLWithPath(ClassRec& cls, Id path) {
  std::string text = RequireString(path, "fileURLWithPath:");
  if (text.empty()) base::Fatal("standin: +[NSURL fileURLWithPath:] given an empty path");
  return UrlAutoreleased(ObjectAs<UrlObject>(NewUrlObject(cls, FileUrlText(text))));
}

Id AbsoluteString(const UrlObject& u) {
  Id s = NewString(u.Text());
  Autorelease(s);
  return s;
}

Id Path(const UrlObject& u) {
  Id s = NewString(PathOf(u.Text()));
  Autorelease(s);
  return s;
}

bool IsFileURL(const UrlObject& u) { return IsFileUrlText(u.Text()); }

Id FilePathURL(UrlObject& u) {
  if (!IsFileUrlText(u.Text())) return 0;
  if (!u.Text().starts_with(kReferencePrefix)) return u.AsId();
  std::optional<std::string> path = ResolveFileReferenceUrl(u.Text());
  if (!path) return 0;
  return UrlAutoreleased(ObjectAs<UrlObject>(NewUrlObject(u.Class(), FileUrlText(*path))));
}

Id FileReferenceURL(UrlObject& u) {
  if (!IsFileUrlText(u.Text())) return 0;
  if (u.Text().starts_with(kReferencePrefix)) return u.AsId();
  std::optional<std::string> reference = FileReferenceUrl(PathOf(u.Text()));
  if (!reference) return 0;
  return UrlAutoreleased(ObjectAs<UrlObject>(NewUrlObject(u.Class(), *reference)));
}

bool UrlIsEqual(const UrlObject& u, Id other) {
  return other != 0 && IsInstanceOf<UrlObject>(other) &&
         ObjectAs<UrlObject>(other).Text() == u.Text();
}

Id UrlCopyWithZone(UrlObject& u, Word) {
  u.Retain();
  return u.AsId();
}

struct References {
  std::mutex mu;
  std::map<std::string, std::string> pathById;  // "<device>.<inode>" -> path
};

References& GetReferences() {
  static auto* references = new References();
  return *references;
}

}  // namespace

std::optional<std::string> FileReferenceUrl(std::string_view path) {
  struct stat st {};
  std::string p(path);
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  std::string id = fmt::format("{}.{}", st.st_dev, st.st_ino);
  References& refs = GetReferences();
  std::lock_guard lock(refs.mu);
  refs.pathById[id] = p;
  return std::string(kReferencePrefix) + id + (S_ISDIR(st.st_mode) ? "/" : "");
}

std::optional<std::string> ResolveFileReferenceUrl(std::string_view url) {
  if (!url.starts_with(kReferencePrefix)) return std::nullopt;
  std::string id(url.substr(kReferencePrefix.size()));
  if (!id.empty() && id.back() == '/') id.pop_back();
  std::string path;
  {
    References& refs = GetReferences();
    std::lock_guard lock(refs.mu);
    auto it = refs.pathById.find(id);
    if (it == refs.pathById.end()) return std::nullopt;
    path = it->second;
  }
  // The reference follows the file, not the name: a file put in its place is
  // another file.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || fmt::format("{}.{}", st.st_dev, st.st_ino) != id) {
    return std::nullopt;
  }
  return path;
}

void DefineNSURL(Runtime& rt) {
  ClassBuilder<UrlObject>(rt, "NSURL", "NSObject")
      .Method<&AbsoluteString>("absoluteString")
      .Method<&Path>("path")
      .Method<&IsFileURL>("isFileURL")
      .Method<&FilePathURL>("filePathURL")
      .Method<&FileReferenceURL>("fileReferenceURL")
      .Method<&UrlIsEqual>("isEqual:")
      .Method<&UrlCopyWithZone>("copyWithZone:")
      .ClassMethod<&URLWithString>("URLWithString:")
      .ClassMethod<&FileURLWithPath>("fileURLWithPath:");
}

Id NewUrl(std::string_view text) {
  if (!ValidUrlText(text)) base::Fatal("standin: invalid URL text " + std::string(text));
  return NewUrlObject(*GetRuntime().FindClass("NSURL"), std::string(text));
}

}  // namespace standin::darwin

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

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool isUnreservedOrDelimiter(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Whether text is a URL as RFC 3986 spells one: only its characters, and
// every percent sign starting an escape.
bool validUrlText(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
      continue;
    }
    if (!isUnreservedOrDelimiter(c)) return false;
  }
  return true;
}

std::string percentEncodePath(std::string_view path) {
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

std::string percentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool isFileUrlText(std::string_view text) {
  if (text.size() < 5) return false;
  std::string scheme(text.substr(0, 5));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme == "file:";
}

// The decoded path of a URL: after the scheme and authority, before the query
// or fragment, without a trailing slash (but "/" stays).
std::string pathOf(std::string_view text) {
  std::size_t colon = text.find(':');
  std::string_view rest = colon == std::string_view::npos ? text : text.substr(colon + 1);
  if (rest.starts_with("//")) {
    std::size_t slash = rest.find('/', 2);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path = percentDecode(rest);
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string fileUrlText(std::string path) {
  if (!base::filepath::IsAbs(path)) {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr)
      base::Fatal("standin: NSURL cannot read the current folder");
    path = base::filepath::Join({cwd, path});
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && path.back() != '/') path += '/';
  return "file://" + percentEncodePath(path);
}

Id urlAutoreleased(UrlObject& u) {
  Autorelease(u.AsId());
  return u.AsId();
}

Id newUrlObject(ClassRec& cls, std::string text) {
  auto& u = Make<UrlObject>(cls);
  u.SetText(std::move(text));
  return u.AsId();
}

std::string requireString(Id string, std::string_view selector) {
  if (string == 0) base::Fatal("standin: +[NSURL " + std::string(selector) + "] given nil");
  return TextOf(string);
}

Id urlWithString(ClassRec& cls, Id string) {
  std::string text = requireString(string, "URLWithString:");
  if (!validUrlText(text)) return 0;
  return urlAutoreleased(ObjectAs<UrlObject>(newUrlObject(cls, text)));
}

Id fileURLWithPath(ClassRec& cls, Id path) {
  std::string text = requireString(path, "fileURLWithPath:");
  if (text.empty()) base::Fatal("standin: +[NSURL fileURLWithPath:] given an empty path");
  return urlAutoreleased(ObjectAs<UrlObject>(newUrlObject(cls, fileUrlText(text))));
}

Id absoluteString(const UrlObject& u) {
  Id s = NewString(u.Text());
  Autorelease(s);
  return s;
}

Id urlPath(const UrlObject& u) {
  Id s = NewString(pathOf(u.Text()));
  Autorelease(s);
  return s;
}

bool isFileURL(const UrlObject& u) { return isFileUrlText(u.Text()); }

Id filePathURL(UrlObject& u) {
  if (!isFileUrlText(u.Text())) return 0;
  if (!u.Text().starts_with(kReferencePrefix)) return u.AsId();
  std::optional<std::string> path = ResolveFileReferenceUrl(u.Text());
  if (!path) return 0;
  return urlAutoreleased(ObjectAs<UrlObject>(newUrlObject(u.Class(), fileUrlText(*path))));
}

Id fileReferenceURL(UrlObject& u) {
  if (!isFileUrlText(u.Text())) return 0;
  if (u.Text().starts_with(kReferencePrefix)) return u.AsId();
  std::optional<std::string> reference = FileReferenceUrl(pathOf(u.Text()));
  if (!reference) return 0;
  return urlAutoreleased(ObjectAs<UrlObject>(newUrlObject(u.Class(), *reference)));
}

bool urlIsEqual(const UrlObject& u, Id other) {
  return other != 0 && IsInstanceOf<UrlObject>(other) &&
         ObjectAs<UrlObject>(other).Text() == u.Text();
}

Id urlCopyWithZone(UrlObject& u, Word) {
  u.Retain();
  return u.AsId();
}

struct References {
  std::mutex mu;
  std::map<std::string, std::string> pathById;  // "<device>.<inode>" -> path
};

References& getReferences() {
  static auto* references = new References();
  return *references;
}

}  // namespace

std::optional<std::string> FileReferenceUrl(std::string_view path) {
  struct stat st {};
  std::string p(path);
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  std::string id = fmt::format("{}.{}", st.st_dev, st.st_ino);
  References& refs = getReferences();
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
    References& refs = getReferences();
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
      .Method<&absoluteString>("absoluteString")
      .Method<&urlPath>("path")
      .Method<&isFileURL>("isFileURL")
      .Method<&filePathURL>("filePathURL")
      .Method<&fileReferenceURL>("fileReferenceURL")
      .Method<&urlIsEqual>("isEqual:")
      .Method<&urlCopyWithZone>("copyWithZone:")
      .ClassMethod<&urlWithString>("URLWithString:")
      .ClassMethod<&fileURLWithPath>("fileURLWithPath:");
}

Id NewUrl(std::string_view text) {
  if (!validUrlText(text)) base::Fatal("standin: invalid URL text " + std::string(text));
  return newUrlObject(*GetRuntime().FindClass("NSURL"), std::string(text));
}

}  // namespace standin::darwin

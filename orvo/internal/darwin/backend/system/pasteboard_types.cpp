/*
 * Translates format names to pasteboard type names and back. Both directions try a fixed table,
 * then a mutex-guarded cache, then the system's UTType class. macType is the one that fills the
 * cache, writing both maps at once, so a type it has handed out can later be turned back without
 * asking the system. The clipboard variants put their aliases on top of these two functions.
 */
#include "orvo/internal/darwin/backend/system/pasteboard_types.h"

#include <map>
#include <mutex>
#include <utility>

#include "base/ascii.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/transfer/data.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::pair<std::string_view, std::string_view> kFixedTypes[] = {
    {"image/png", "public.png"},
    {"text/html", "public.html"},
    {"text/plain", "public.utf8-plain-text"},
    {"text/uri-list", kURIListType},
    {"application/x-orvo-file-list", "public.file-url"},
};

// Larger than the table above because several types lead to one format: "public.url" and the
// private URI-list type both give "text/uri-list", while macType answers that format with the
// private type alone.
constexpr std::pair<std::string_view, std::string_view> kFixedFormats[] = {
    {"public.png", "image/png"},
    {"public.url", "text/uri-list"},
    {kURIListType, "text/uri-list"},
    {"public.html", "text/html"},
    {"public.file-url", "application/x-orvo-file-list"},
    {"public.plain-text", "text/plain"},
    {"NSStringPboardType", "text/plain"},
    {"public.utf8-plain-text", "text/plain"},
};

struct caches {
  std::mutex mu;  // guards both maps
  std::map<std::string, std::string, std::less<>> typeForMIME;
  std::map<std::string, std::string, std::less<>> mimeForType;
};

// Allocated once and not deleted, so the maps stay usable while other static objects are destroyed
// at exit.
caches& typeCaches() {
  static auto* c = new caches();
  return *c;
}

// emplace keeps an existing entry. When two formats share one type, the type goes on mapping back
// to the format seen first.
void remember(std::string_view format, std::string_view type) {
  caches& c = typeCaches();
  std::lock_guard lock(c.mu);
  c.typeForMIME.emplace(format, type);
  c.mimeForType.emplace(type, format);
}

// The bytes of a hexadecimal text; empty when it is not one.
std::string unhex(std::string_view digits) {
  // Two digits make one byte, so "612f62" gives "a/b" and an odd count cannot be hexadecimal
  // bytes.
  if (digits.size() % 2 != 0) return {};
  std::string out;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    int hi = base::HexValue(digits[i]);
    int lo = base::HexValue(digits[i + 1]);
    if (hi < 0 || lo < 0) return {};
    out.push_back(char(hi << 4 | lo));
  }
  return out;
}

}  // namespace

std::string macType(std::string_view format) {
  for (const auto& [f, t] : kFixedTypes) {
    if (f == format) return std::string(t);
  }
  {
    caches& c = typeCaches();
    std::lock_guard lock(c.mu);
    // The string is copied out while the lock is held. The lock is dropped before the system is
    // asked, so two threads may both work out the same format.
    if (auto it = c.typeForMIME.find(format); it != c.typeForMIME.end()) return it->second;
  }
  std::string type;
  if (hasClass("UTType")) {
    withPool([&] {
      Id ut = send(classNamed("UTType"), "typeWithMIMEType:", nsString(format));
      if (ut != 0) type = goString(send(ut, "identifier"));
    });
  }
  // The system knows no type: "a/b" becomes the private prefix followed by "612f62", which
  // macFormat can decode without the cache.
  if (type.empty()) type = std::string(kMIMETypePrefix) + base::HexLower(format);
  remember(format, type);
  return type;
}

std::string macFormat(std::string_view type) {
  for (const auto& [t, f] : kFixedFormats) {
    if (t == type) return std::string(f);
  }
  {
    caches& c = typeCaches();
    std::lock_guard lock(c.mu);
    if (auto it = c.mimeForType.find(type); it != c.mimeForType.end()) return it->second;
  }
  if (type.starts_with(kMIMETypePrefix)) {
    // An empty or malformed tail falls through to the system lookup.
    std::string format = unhex(type.substr(kMIMETypePrefix.size()));
    if (!format.empty()) return format;
  }
  std::string format;
  if (hasClass("UTType")) {
    withPool([&] {
      Id ut = send(classNamed("UTType"), "typeWithIdentifier:", nsString(type));
      if (ut != 0) format = goString(send(ut, "preferredMIMEType"));
    });
  }
  // An unknown type is returned under its own name.
  return format.empty() ? std::string(type) : format;
}

std::string macClipboardFormat(std::string_view type) {
  if (type == "public.utf16-plain-text" || type == "public.utf16-external-plain-text") {
    return std::string(transfer::kText);
  }
  if (type == kFileListType || type == "NSFilenamesPboardType") {
    return std::string(transfer::kFileList);
  }
  return macFormat(type);
}

std::vector<std::string> macClipboardTypes(std::string_view format) {
  // macType's answer comes first; the aliases follow it.
  std::vector<std::string> types{macType(format)};
  if (format == transfer::kURIList) types.emplace_back("public.url");
  if (format == transfer::kFileList) types.emplace_back(kFileListType);
  return types;
}

}  // namespace orvo::darwin::backend

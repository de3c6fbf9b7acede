#include "orvo/internal/darwin/objc_convert.h"

#include "orvo/internal/darwin/objc.h"

namespace orvo::darwin {
namespace {

constexpr Word kNSUTF8StringEncoding = 4;
constexpr std::string_view kFileReferencePrefix = "file:///.file/";

std::span<const std::uint8_t> asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

Id nsString(std::string_view text) {
  Id str = send(classNamed("NSString"), "alloc");
  str =
      send(str, "initWithBytes:length:encoding:", text.data(), text.size(), kNSUTF8StringEncoding);
  return send(str, "autorelease");
}

std::string goString(Id str) {
  if (str == 0) return {};
  const auto* bytes = reinterpret_cast<const char*>(send(str, "UTF8String"));
  if (bytes == nullptr) return {};
  return std::string(bytes, send(str, "lengthOfBytesUsingEncoding:", kNSUTF8StringEncoding));
}

Id nsData(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.empty() ? nullptr : bytes.data();
  return send(classNamed("NSData"), "dataWithBytes:length:", data, bytes.size());
}

std::optional<Bytes> goBytes(Id data) {
  if (data == 0) return std::nullopt;
  Word length = send(data, "length");
  if (length == 0) return Bytes{};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(send(data, "bytes"));
  return Bytes(bytes, bytes + length);
}

Id nsURL(std::string_view text) {
  Id str = nsString(text);
  if (str == 0) return 0;
  return send(classNamed("NSURL"), "URLWithString:", str);
}

Id fileURL(std::string_view path) {
  Id str = nsString(path);
  if (str == 0) return 0;
  return send(classNamed("NSURL"), "fileURLWithPath:", str);
}

Bytes filePathURLBytes(std::span<const std::uint8_t> bytes) {
  Bytes unchanged(bytes.begin(), bytes.end());
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  if (text.size() < kFileReferencePrefix.size() || !text.starts_with(kFileReferencePrefix))
    return unchanged;
  Id url = nsURL(text);
  if (url == 0) return unchanged;
  Id path = send(url, "filePathURL");
  if (path == 0) return unchanged;
  Id absolute = send(path, "absoluteString");
  if (absolute == 0) return unchanged;
  std::string resolved = goString(absolute);
  if (resolved.empty()) return unchanged;
  std::span<const std::uint8_t> out = asBytes(resolved);
  return Bytes(out.begin(), out.end());
}

Id nsArray(std::span<const Id> objects) {
  Id array = send(classNamed("NSMutableArray"), "arrayWithCapacity:", objects.size());
  for (Id obj : objects) {
    if (obj != 0) send(array, "addObject:", obj);
  }
  return array;
}

std::vector<Id> arrayItems(Id array) {
  if (array == 0) return {};
  Word count = send(array, "count");
  std::vector<Id> items;
  items.reserve(count);
  for (Word i = 0; i < count; i++) items.push_back(send(array, "objectAtIndex:", i));
  return items;
}

Id nsNumberInt(std::int64_t value) {
  return send(classNamed("NSNumber"), "numberWithLongLong:", value);
}

Id nsBool(bool value) { return send(classNamed("NSNumber"), "numberWithBool:", boolArg(value)); }

base::Error nsError(Id error) {
  if (error == 0) return {};
  Id info = send(error, "userInfo");
  Id message =
      info == 0 ? 0 : send(info, "objectForKey:", nsString("WKJavaScriptExceptionMessage"));
  if (message != 0) return base::Error::New(goString(message));
  return base::Error::New(goString(send(error, "localizedDescription")));
}

}  // namespace orvo::darwin

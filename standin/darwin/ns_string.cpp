// NSString: immutable UTF-8 text (embedded NUL characters included).

#include <functional>
#include <mutex>
#include <unordered_map>

#include "base/utf8.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

void requireUtf8(Word encoding, std::string_view selector) {
  if (encoding != kNSUTF8StringEncoding) {
    base::Fatal("standin: -[NSString " + std::string(selector) + "] encoding " +
                std::to_string(encoding) + " not implemented");
  }
}

// An init that fails releases the receiver and answers nil, as Foundation's do.
Id fail(Id self) {
  Send<void>(self, "release");
  return 0;
}

Id initWithBytes(StringObject& s, const void* bytes, Word length, Word encoding) {
  requireUtf8(encoding, "initWithBytes:length:encoding:");
  std::string_view text(static_cast<const char*>(bytes), bytes == nullptr ? 0 : length);
  if (!base::ValidUTF8(text)) return fail(s.AsId());
  s.SetText(std::string(text));
  return s.AsId();
}

Id initWithUTF8String(StringObject& s, const char* text) {
  if (text == nullptr) base::Fatal("standin: -[NSString initWithUTF8String:] given NULL");
  if (!base::ValidUTF8(text)) return fail(s.AsId());
  s.SetText(text);
  return s.AsId();
}

Id stringWithUTF8String(ClassRec& cls, const char* text) {
  Id s = initWithUTF8String(Make<StringObject>(cls), text);
  if (s != 0) Autorelease(s);
  return s;
}

Id emptyString(ClassRec& cls) {
  Id s = Make<StringObject>(cls).AsId();
  Autorelease(s);
  return s;
}

// Foundation hands out an inner pointer that lives as long as the string.
const char* utf8String(const StringObject& s) { return s.Text().c_str(); }

Word lengthOfBytes(const StringObject& s, Word encoding) {
  requireUtf8(encoding, "lengthOfBytesUsingEncoding:");
  return s.Text().size();
}

Word stringLength(const StringObject& s) { return base::UTF16Count(s.Text()); }

bool isEqualToString(const StringObject& s, Id other) {
  return other != 0 && IsInstanceOf<StringObject>(other) &&
         ObjectAs<StringObject>(other).Text() == s.Text();
}

Word stringHash(const StringObject& s) { return std::hash<std::string>()(s.Text()); }

Id retained(StringObject& s) {
  s.Retain();
  return s.AsId();
}

Id stringCopyWithZone(StringObject& s, Word) { return retained(s); }

Id stringDescription(StringObject& s) { return s.AsId(); }

}  // namespace

void DefineNSString(Runtime& rt) {
  ClassBuilder<StringObject>(rt, "NSString", "NSObject")
      .Method<&initWithBytes>("initWithBytes:length:encoding:")
      .Method<&initWithUTF8String>("initWithUTF8String:")
      .Method<&utf8String>("UTF8String")
      .Method<&lengthOfBytes>("lengthOfBytesUsingEncoding:")
      .Method<&stringLength>("length")
      .Method<&isEqualToString>("isEqualToString:")
      .Method<&isEqualToString>("isEqual:")
      .Method<&stringHash>("hash")
      .Method<&stringCopyWithZone>("copyWithZone:")
      .Method<&stringDescription>("description")
      .ClassMethod<&stringWithUTF8String>("stringWithUTF8String:")
      .ClassMethod<&emptyString>("string");
  rt.AddProtocol(*rt.FindClass("NSString"), *rt.FindProtocol("NSCopying"));
}

Id NewString(std::string_view utf8) {
  auto& s = Make<StringObject>(*GetRuntime().FindClass("NSString"));
  s.SetText(std::string(utf8));
  return s.AsId();
}

Id ConstantString(std::string_view utf8) {
  static std::mutex mu;
  static auto* constants = new std::unordered_map<std::string, Id>();
  std::lock_guard lock(mu);
  auto [it, added] = constants->try_emplace(std::string(utf8), 0);
  if (added) {
    it->second = NewString(utf8);
    ObjectAt(it->second).MakeConstant();
  }
  return it->second;
}

std::string TextOf(Id string) {
  if (string == 0) return {};
  return ObjectAs<StringObject>(string).Text();
}

}  // namespace standin::darwin

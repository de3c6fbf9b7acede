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

void RequireUtf8(Word encoding, std::string_view selector) {
  if (encoding != kNSUTF8StringEncoding) {
    base::Fatal("standin: -[NSString " + std::string(selector) + "] encoding " +
                std::to_string(encoding) + " not implemented");
  }
}

// An init that fails releases the receiver and answers nil, as Foundation's do.
Id Fail(Id self) {
  Send<void>(self, "release");
  return 0;
}

Id InitWithBytes(StringObject& s, const void* bytes, Word length, Word encoding) {
  RequireUtf8(encoding, "initWithBytes:length:encoding:");
  std::string_view text(static_cast<const char*>(bytes), bytes == nullptr ? 0 : length);
  if (!base::ValidUTF8(text)) return Fail(s.AsId());
  s.SetText(std::string(text));
  return s.AsId();
}

Id InitWithUTF8String(StringObject& s, const char* text) {
  if (text == nullptr) base::Fatal("standin: -[NSString initWithUTF8String:] given NULL");
  if (!base::ValidUTF8(text)) return Fail(s.AsId());
  s.SetText(text);
  return s.AsId();
}

Id StringWithUTF8String(ClassRec& cls, const char* text) {
  Id s = InitWithUTF8String(Make<StringObject>(cls), text);
  if (s != 0) Autorelease(s);
  return s;
}

Id EmptyString(ClassRec& cls) {
  Id s = Make<StringObject>(cls).AsId();
  Autorelease(s);
  return s;
}

// Foundation hands out an inner pointer that lives as long as the string.
const char* UTF8String(const StringObject& s) { return s.Text().c_str(); }

Word LengthOfBytes(const StringObject& s, Word encoding) {
  RequireUtf8(encoding, "lengthOfBytesUsingEncoding:");
  return s.Text().size();
}

Word StringLength(const StringObject& s) { return base::UTF16Count(s.Text()); }

bool IsEqualToString(const StringObject& s, Id other) {
  return other != 0 && IsInstanceOf<StringObject>(other) &&
         ObjectAs<StringObject>(other).Text() == s.Text();
}

Word StringHash(const StringObject& s) { return std::hash<std::string>()(s.Text()); }

Id Retained(StringObject& s) {
  s.Retain();
  return s.AsId();
}

Id StringCopyWithZone(StringObject& s, Word) { return Retained(s); }

Id StringDescription(StringObject& s) { return s.AsId(); }

}  // namespace

void DefineNSString(Runtime& rt) {
  ClassBuilder<StringObject>(rt, "NSString", "NSObject")
      .Method<&InitWithBytes>("initWithBytes:length:encoding:")
      .Method<&InitWithUTF8String>("initWithUTF8String:")
      .Method<&UTF8String>("UTF8String")
      .Method<&LengthOfBytes>("lengthOfBytesUsingEncoding:")
      .Method<&StringLength>("length")
      .Method<&IsEqualToString>("isEqualToString:")
      .Method<&IsEqualToString>("isEqual:")
      .Method<&StringHash>("hash")
      .Method<&StringCopyWithZone>("copyWithZone:")
      .Method<&StringDescription>("description")
      .ClassMethod<&StringWithUTF8String>("stringWithUTF8String:")
      .ClassMethod<&EmptyString>("string");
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

// NSURLRequest, NSMutableURLRequest, NSInputStream and NSHTTPURLResponse.

#include "standin/darwin/networking.h"

#include <algorithm>
#include <cstring>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {

// Supplies networking objects: requests, responses, credentials and challenges are property bags,
// while a stream keeps its own bytes and position. Read alone moves that position and sets the
// failure flag, and streamError builds an error only once the flag is set. With 1500 bytes,
// failAfter 1000 and max 600, successive reads give 600, 400, then -1 from there on.
// DefineNetworking registers the classes and must run before NewInputStream or NewUrlRequest,
// which look them up by name.
std::int64_t InputStreamObject::Read(std::uint8_t* buffer, std::uint64_t max) {
  if (failed_) return -1;
  std::size_t end = bytes_.size();
  // Tested before the end of the bytes: a failAfter equal to the length gives -1 after the last
  // byte instead of 0, and one beyond the length is never reached, so that stream ends normally
  // with 0.
  if (failAfter_ && pos_ >= *failAfter_) {
    failed_ = true;
    return -1;
  }
  // Cuts a read short at the failure point, so the bytes before it are still delivered and pos_
  // never passes it.
  if (failAfter_) end = std::min(end, *failAfter_);
  std::size_t n = std::min<std::size_t>(max, end - pos_);
  if (n > 0) std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return static_cast<std::int64_t>(n);
}

namespace {

void streamOpen(InputStreamObject& s) { s.Open(); }
void streamClose(InputStreamObject& s) { s.Close(); }

std::int64_t streamRead(Id self, std::uint8_t* buffer, std::uint64_t max) {
  auto& s = ObjectAs<InputStreamObject>(self);
  // Logged before reading, so calls that return 0 or -1 are recorded too, with the size asked for
  // and not the size delivered.
  s.LogCall(GetRuntime().Intern("read:maxLength:"), {Word(max)});
  return s.Read(buffer, max);
}

// Nil until a read has returned -1; after that each call builds a new autoreleased error.
Id streamError(InputStreamObject& s) {
  if (!s.Failed()) return 0;
  Id key = NewString("NSLocalizedDescription");
  Id text = NewString("The stream failed");
  std::pair<Id, Id> entry{key, text};
  Id info = NewDictionary(std::span(&entry, 1));
  Id e = NewError("NSPOSIXErrorDomain", 5, info);
  // The dictionary and the error hold their own references by now, so the +1 of each part is
  // dropped here.
  for (Id o : {key, text, info}) Release(o);
  Autorelease(e);
  return e;
}

// Returns the same object with its ownership unchanged; requestWithURL adds the autorelease for
// callers of the class method.
Id requestInitWithURL(Object& r, Id url) {
  r.SetValue("URL", url);
  return r.AsId();
}

Id requestWithURL(ClassRec& cls, Id url) {
  Id r = requestInitWithURL(Make<Object>(cls), url);
  Autorelease(r);
  return r;
}

Id responseInit(Object& r, Id url, std::int64_t status, Id version, Id headers) {
  r.SetValue("URL", url);
  r.SetValue("statusCode", status);
  r.SetValue("HTTPVersion", version);
  r.SetValue("allHeaderFields", headers);
  return r.AsId();
}

// The type of the Content-Type header without parameters; nil without one.
Id responseMIMEType(Object& r) {
  Id headers = r.Get<Word>("allHeaderFields");
  if (headers == 0) return 0;
  // Header names match in any case, and the first match in the dictionary's order decides.
  for (const auto& [k, v] : ObjectAs<DictionaryObject>(headers).Entries()) {
    std::string key = TextOf(k);
    // The lambda takes unsigned char because tolower is undefined for negative char values, which
    // bytes above 127 can be.
    std::ranges::transform(key, key.begin(), [](unsigned char c) { return std::tolower(c); });
    if (key != "content-type") continue;
    std::string type = TextOf(v);
    // Without a semicolon find gives npos and the whole value stays. "Text/HTML ; charset=utf-8"
    // becomes "Text/HTML": the space before the semicolon goes too, and the value keeps its case.
    type = type.substr(0, type.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    Id s = NewString(type);
    Autorelease(s);
    return s;
  }
  return 0;
}

Id credentialWithUser(ClassRec& cls, Id user, Id password, std::int64_t persistence) {
  auto& c = Make<Object>(cls);
  c.SetValue("user", user);
  c.SetValue("password", password);
  c.SetValue("persistence", persistence);
  Autorelease(c.AsId());
  return c.AsId();
}

Id credentialForTrust(ClassRec& cls, Id trust) {
  auto& c = Make<Object>(cls);
  c.SetValue("trust", trust);
  Autorelease(c.AsId());
  return c.AsId();
}

}  // namespace

void DefineNetworking(Runtime& rt) {
  ClassBuilder<Object>(rt, "NSURLProtectionSpace", "NSObject")
      .Property<Word>({.name = "host", .hold = Hold::Copy})
      .Property<std::int64_t>({.name = "port"})
      .Property<Word>({.name = "realm", .hold = Hold::Copy})
      .Property<Word>({.name = "authenticationMethod", .hold = Hold::Copy})
      .Property<bool>({.name = "proxy", .getter = "isProxy"})
      .Property<Word>({.name = "serverTrust"});
  ClassBuilder<Object>(rt, "NSURLAuthenticationChallenge", "NSObject")
      .Property<Word>({.name = "protectionSpace", .hold = Hold::Retain});
  ClassBuilder<Object>(rt, "NSURLCredential", "NSObject")
      .Property<Word>({.name = "user", .hold = Hold::Copy, .readOnly = true})
      .Property<Word>({.name = "password", .hold = Hold::Copy, .readOnly = true})
      .Property<std::int64_t>({.name = "persistence", .readOnly = true})
      .Property<Word>({.name = "trust", .readOnly = true})
      .ClassMethod<&credentialWithUser>("credentialWithUser:password:persistence:")
      .ClassMethod<&credentialForTrust>("credentialForTrust:");
  ClassBuilder<InputStreamObject>(rt, "NSStream", "NSObject")
      .Method<&streamOpen>("open")
      .Method<&streamClose>("close")
      .Method<&streamError>("streamError");
  // Shares the C++ type of NSStream, so the open, close and streamError it inherits act on the
  // same state as read.
  ClassBuilder<InputStreamObject>(rt, "NSInputStream", "NSStream")
      .Method<&streamRead>("read:maxLength:");
  ClassBuilder<Object>(rt, "NSURLRequest", "NSObject")
      .Property<Word>({.name = "URL", .hold = Hold::Retain})
      .Property<Word>({.name = "HTTPMethod", .hold = Hold::Copy, .setter = "setHTTPMethod:"})
      .Property<Word>({.name = "allHTTPHeaderFields",
                       .hold = Hold::Retain,
                       .setter = "setAllHTTPHeaderFields:"})
      .Property<Word>({.name = "HTTPBody", .hold = Hold::Retain, .setter = "setHTTPBody:"})
      .Property<Word>(
          {.name = "HTTPBodyStream", .hold = Hold::Retain, .setter = "setHTTPBodyStream:"})
      .Method<&requestInitWithURL>("initWithURL:")
      .ClassMethod<&requestWithURL>("requestWithURL:");
  // Adds nothing of its own: the setters already sit on NSURLRequest.
  ClassBuilder<Object>(rt, "NSMutableURLRequest", "NSURLRequest");
  ClassBuilder<Object>(rt, "NSURLResponse", "NSObject")
      .Property<Word>({.name = "URL", .hold = Hold::Retain})
      .Method<&responseMIMEType>("MIMEType");
  ClassBuilder<Object>(rt, "NSHTTPURLResponse", "NSURLResponse")
      .Property<std::int64_t>({.name = "statusCode"})
      .Property<Word>({.name = "HTTPVersion", .hold = Hold::Copy})
      .Property<Word>({.name = "allHeaderFields", .hold = Hold::Retain})
      .Method<&responseInit>("initWithURL:statusCode:HTTPVersion:headerFields:");
}

Id NewInputStream(std::span<const std::uint8_t> bytes, std::optional<std::size_t> failAfter) {
  auto& s = Make<InputStreamObject>(*GetRuntime().FindClass("NSInputStream"));
  // The bytes are copied into the stream, so the caller's span need not outlive this call.
  s.Set({bytes.begin(), bytes.end()}, failAfter);
  return s.AsId();
}

Id NewUrlRequest(std::string_view url, std::string_view method,
                 const std::vector<std::pair<std::string, std::string>>& headers, Id body,
                 Id stream) {
  auto& r = Make<Object>(*GetRuntime().FindClass("NSMutableURLRequest"));
  Id u = NewUrl(url);
  r.SetValue("URL", u);
  // The URL property is declared Hold::Retain, so the reference made by NewUrl is no longer
  // needed.
  Release(u);
  if (!method.empty()) {
    Id m = NewString(method);
    r.SetValue("HTTPMethod", m);
    Release(m);
  }
  std::vector<std::pair<Id, Id>> entries;
  for (const auto& [k, v] : headers) entries.emplace_back(NewString(k), NewString(v));
  // No headers gives an empty dictionary, not nil. A name listed twice keeps its first place but
  // takes the later value.
  Id dict = NewDictionary(entries);
  r.SetValue("allHTTPHeaderFields", dict);
  Release(dict);
  // Releases the strings made above, which is possible only now that the dictionary has copied the
  // keys and retained the values.
  for (auto& [k, v] : entries) {
    Release(k);
    Release(v);
  }
  r.SetValue("HTTPBody", body);
  r.SetValue("HTTPBodyStream", stream);
  return r.AsId();
}

}  // namespace standin::darwin

// NSError: a domain, a code and a user-info dictionary, kept as read-only
// properties of the bag.

#include <fmt/format.h>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

// Builds error objects and puts them into words. Both errorWithDomain and NewError fill the object
// through initWithDomain; the first returns it autoreleased, the second leaves the caller a
// reference to release.
constexpr std::string_view kLocalizedDescriptionKey = "NSLocalizedDescription";

Id initWithDomain(Object& e, Id domain, std::int64_t code, Id userInfo) {
  // A domain is required, while userInfo may be nil, which localizedDescription allows for.
  if (domain == 0)
    base::Fatal("standin: -[NSError initWithDomain:code:userInfo:] given a nil domain");
  e.SetValue("domain", domain);
  e.SetValue("code", code);
  e.SetValue("userInfo", userInfo);
  return e.AsId();
}

Id errorWithDomain(ClassRec& cls, Id domain, std::int64_t code, Id userInfo) {
  Id e = initWithDomain(Make<Object>(cls), domain, code, userInfo);
  Autorelease(e);
  return e;
}

// The user info's description when it has one, else Foundation's generic text.
Id localizedDescription(Object& e) {
  Id userInfo = e.Get<Word>("userInfo");
  if (userInfo != 0) {
    // Dictionary keys are compared with isEqual:, so this constant also finds an entry whose key
    // is another string object with the same text.
    Id description = Send<Id>(userInfo, "objectForKey:", ConstantString(kLocalizedDescriptionKey));
    if (description != 0) return description;
  }
  // Domain "NSPOSIXErrorDomain" with code 5 and no description reads "The operation couldn’t be
  // completed. (NSPOSIXErrorDomain error 5.)".
  Id text = NewString(fmt::format("The operation couldn\u2019t be completed. ({} error {}.)",
                                  TextOf(e.Get<Word>("domain")), e.Get<std::int64_t>("code")));
  Autorelease(text);
  return text;
}

}  // namespace

void DefineNSError(Runtime& rt) {
  ClassBuilder<Object>(rt, "NSError", "NSObject")
      .Property<Word>({.name = "domain", .hold = Hold::Copy, .readOnly = true})
      .Property<std::int64_t>({.name = "code", .readOnly = true})
      .Property<Word>({.name = "userInfo", .hold = Hold::Retain, .readOnly = true})
      .Method<&initWithDomain>("initWithDomain:code:userInfo:")
      .Method<&localizedDescription>("localizedDescription")
      .ClassMethod<&errorWithDomain>("errorWithDomain:code:userInfo:");
}

Id NewError(std::string_view domain, std::int64_t code, Id userInfo) {
  Id d = NewString(domain);
  Id e = initWithDomain(Make<Object>(*GetRuntime().FindClass("NSError")), d, code, userInfo);
  // The domain property is declared Hold::Copy, so the temporary string can go.
  Send<void>(d, "release");
  return e;
}

}  // namespace standin::darwin

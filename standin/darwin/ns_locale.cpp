// NSLocale, NSCalendar and NSDateFormatter as far as the program asks them
// about the user's languages and region: answers come from the environment
// (cfpreferences.h) and ICU's data for its locale, read afresh on every call,
// as the auto-updating locale and calendar follow the system's settings.

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/cfpreferences.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

// Answers questions about language and region from the environment and ICU. The one locale and one
// calendar object carry no settings themselves: their methods ask the environment on each call, so
// a change shows without making new objects. DefineLocaleClasses creates both and must run before
// the class methods that return them.
Object* gLocale = nullptr;
Object* gCalendar = nullptr;

Id autoreleased(Id obj) {
  Autorelease(obj);
  return obj;
}

icu::Locale environmentLocale() { return icu::Locale(EnvironmentLocale().c_str()); }

Id preferredLanguages(ClassRec&) {
  std::vector<std::string> languages = EnvironmentLanguages();
  // Guarantees at least one language, so a caller that takes the first item finds one.
  if (languages.empty()) languages.push_back("en");
  std::vector<Id> items;
  for (const std::string& l : languages) items.push_back(NewString(l));
  Id array = NewArray(items);
  // The array has retained the strings, so the references from NewString are dropped.
  for (Id item : items) Send<void>(item, "release");
  return autoreleased(array);
}

Id currentLocale(ClassRec&) { return gLocale->AsId(); }
Id currentCalendar(ClassRec&) { return gCalendar->AsId(); }

Id localeIdentifier(Object&) { return autoreleased(NewString(EnvironmentLocale())); }

Word firstWeekday(Object&) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(environmentLocale(), status));
  // Falls back to 1, Sunday, when ICU cannot make a calendar.
  if (U_FAILURE(status)) return 1;
  // ICU and NSCalendar both count weekdays from Sunday as 1, so no conversion is needed: a United
  // States locale gives 1, a German one 2.
  return static_cast<Word>(calendar->getFirstDayOfWeek(status));
}

// The options and locale arguments are ignored; the environment's locale decides. For en_US the
// template "yMMMd" gives "MMM d, y". An ICU failure gives nil.
Id formatFromTemplate(ClassRec&, Id templateText, Word, Id) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(environmentLocale(), status));
  if (U_FAILURE(status)) return 0;
  icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString::fromUTF8(TextOf(templateText)), status);
  if (U_FAILURE(status)) return 0;
  std::string out;
  pattern.toUTF8String(out);
  return autoreleased(NewString(out));
}

}  // namespace

void DefineLocaleClasses(Runtime& rt) {
  // Both locale getters map to one function and so return the same object; the calendar below does
  // likewise.
  ClassRec& locale = ClassBuilder<Object>(rt, "NSLocale", "NSObject")
                         .Method<&localeIdentifier>("localeIdentifier")
                         .ClassMethod<&preferredLanguages>("preferredLanguages")
                         .ClassMethod<&currentLocale>("autoupdatingCurrentLocale")
                         .ClassMethod<&currentLocale>("currentLocale")
                         .Class();
  ClassRec& calendar = ClassBuilder<Object>(rt, "NSCalendar", "NSObject")
                           .Method<&firstWeekday>("firstWeekday")
                           .ClassMethod<&currentCalendar>("autoupdatingCurrentCalendar")
                           .ClassMethod<&currentCalendar>("currentCalendar")
                           .Class();
  ClassBuilder<Object>(rt, "NSDateFormatter", "NSObject")
      .ClassMethod<&formatFromTemplate>("dateFormatFromTemplate:options:locale:");
  // Made only now because Make needs the finished class records.
  gLocale = &Make<Object>(locale);
  gLocale->MakeConstant();
  gCalendar = &Make<Object>(calendar);
  gCalendar->MakeConstant();
}

}  // namespace standin::darwin

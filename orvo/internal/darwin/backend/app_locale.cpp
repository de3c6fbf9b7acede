// The application controller's languages and region: the user's list and the
// application's own choice, both under "AppleLanguages" in the system's
// preferences, and the region from the auto-updating locale and calendar.

#include <mutex>

#include "orvo/internal/darwin/backend/app_controller.h"
#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

// The CoreFoundation functions and domain constants used here, looked up at run time. Everything
// is null until loadPreferences has filled it, so take the table only from there.
struct Preferences {
  Id (*CFPreferencesCopyValue)(Id, Id, Id, Id) = nullptr;
  void (*CFPreferencesSetValue)(Id, Id, Id, Id, Id) = nullptr;
  unsigned char (*CFPreferencesSynchronize)(Id, Id, Id) = nullptr;
  void (*CFRelease)(Id) = nullptr;
  Id anyApplication = 0;
  Id currentApplication = 0;
  Id currentUser = 0;
  Id anyHost = 0;
};

const Preferences& loadPreferences() {
  // Bound once, on first use, and never freed, so the reference stays valid until the process
  // ends.
  static const Preferences* bound = [] {
    load();
    auto* p = new Preferences();
    void* cf = mustDlopen(kCoreFoundationPath);
    bindSymbol(p->CFPreferencesCopyValue, cf, "CFPreferencesCopyValue");
    bindSymbol(p->CFPreferencesSetValue, cf, "CFPreferencesSetValue");
    bindSymbol(p->CFPreferencesSynchronize, cf, "CFPreferencesSynchronize");
    bindSymbol(p->CFRelease, cf, "CFRelease");
    p->anyApplication = constString(cf, "kCFPreferencesAnyApplication");
    p->currentApplication = constString(cf, "kCFPreferencesCurrentApplication");
    p->currentUser = constString(cf, "kCFPreferencesCurrentUser");
    p->anyHost = constString(cf, "kCFPreferencesAnyHost");
    return p;
  }();
  return *bound;
}

// "AppleLanguages" of the application's own domain, or of the any-application one.
std::vector<std::string> appleLanguages(bool application) {
  const Preferences& p = loadPreferences();
  // CFPreferencesCopyValue looks in exactly the domain it is given and does not fall back to
  // others. That keeps the application's saved choice apart from the user's own list.
  Id domain = application ? p.currentApplication : p.anyApplication;
  return withPool([&] {
    std::vector<std::string> out;
    (void)p.CFPreferencesSynchronize(domain, p.currentUser, p.anyHost);
    // A "Copy" function hands over a reference, so a non-null value must be released below on
    // every path. CFRelease does not accept null, hence the early return.
    Id value =
        p.CFPreferencesCopyValue(nsString("AppleLanguages"), domain, p.currentUser, p.anyHost);
    if (value == 0) return out;
    // A preference can hold any property list type, so a value that is no array gives an empty
    // list and entries that are no strings are skipped.
    if (sendBool(value, "isKindOfClass:", classNamed("NSArray"))) {
      for (Id item : arrayItems(value)) {
        if (sendBool(item, "isKindOfClass:", classNamed("NSString"))) {
          out.push_back(goString(item));
        }
      }
    }
    p.CFRelease(value);
    return out;
  });
}

}  // namespace

int hourCycle(std::string_view pattern) {
  bool quoted = false;
  for (char c : pattern) {
    // A doubled quote toggles twice and so changes nothing: in "'o''clock h'" the h stays quoted
    // and the result is 0, while "''h" gives 12. After an unclosed quote the rest counts as
    // quoted.
    if (c == '\'') {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == 'h' || c == 'K') return 12;
    if (c == 'H' || c == 'k') return 24;
  }
  return 0;
}

std::vector<std::string> appController::PreferredLanguages() {
  std::vector<std::string> languages = appleLanguages(/*application=*/false);
  if (!languages.empty()) return languages;
  // The preference was missing or held no strings, so ask NSLocale. The tags are copied into C++
  // strings before the pool drains.
  return withPool([] {
    std::vector<std::string> out;
    for (Id tag : arrayItems(send(classNamed("NSLocale"), "preferredLanguages"))) {
      out.push_back(goString(tag));
    }
    return out;
  });
}

std::optional<std::string> appController::SavedLocale() {
  // Only the first entry counts, as SaveLocale writes a list of one. The optional is always
  // filled: no saved choice is "", never nullopt.
  std::vector<std::string> saved = appleLanguages(/*application=*/true);
  return saved.empty() ? "" : saved.front();
}

bool appController::SaveLocale(const std::string& tag) {
  const Preferences& p = loadPreferences();
  withPool([&] {
    Id text = nsString(tag);
    // A null value removes the key, so saving "" forgets the choice and the application follows
    // the user's list again. Otherwise the tag is wrapped in an array, the form "AppleLanguages"
    // has.
    Id value = tag.empty() ? Id{0} : nsArray(std::span<const Id>(&text, 1));
    p.CFPreferencesSetValue(nsString("AppleLanguages"), value, p.currentApplication, p.currentUser,
                            p.anyHost);
    (void)p.CFPreferencesSynchronize(p.currentApplication, p.currentUser, p.anyHost);
  });
  return true;
}

void appController::SetLanguages(const std::vector<std::string>&, platform::LanguageChoice) {}

platform::Region appController::Region() {
  return withPool([] {
    platform::Region r;
    Id locale = send(classNamed("NSLocale"), "autoupdatingCurrentLocale");
    r.Locale = goString(send(locale, "localeIdentifier"));
    Id calendar = send(classNamed("NSCalendar"), "autoupdatingCurrentCalendar");
    // NSCalendar counts from 1 for Sunday and the result from 0, so Monday's 2 becomes 1. A value
    // outside 0 to 6 is reported as -1.
    std::int64_t weekday = sendInt(calendar, "firstWeekday") - 1;
    r.FirstWeekday = weekday >= 0 && weekday <= 6 ? static_cast<int>(weekday) : -1;
    // The template "j" stands for the hour in the locale's preferred style, so the returned
    // pattern contains the hour letter that hourCycle looks for.
    Id pattern = send(classNamed("NSDateFormatter"),
                      "dateFormatFromTemplate:options:locale:", nsString("j"), Word{0}, locale);
    r.HourCycle = hourCycle(goString(pattern));
    return r;
  });
}

}  // namespace orvo::darwin::backend

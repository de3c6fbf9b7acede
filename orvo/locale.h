#pragma once

// The application locale: the one language the application shows, a
// normalised tag such as "en" or "zh-Hans", and the region settings for
// formatting. Catalog lookups without a language use it, the framework's menu
// labels and dialog buttons follow it, pages and drawn windows receive it.
//
// The language comes, in this order, from "ORVO_LOCALE" (for one run, never
// saved), the language the application set with SetLocale (saved across
// runs, by the platform or in the "locale" file of the userData folder), and
// the system's preferred languages, always matched against the languages the
// application has catalogs for. The region comes from the system's region
// settings.
//
//   app.SetLanguages({"en", "zh-Hans"});
//   app.OnLocaleChanged([](const std::string& tag) { relabel(tag); });
//   app.SetLocale("zh-Hans");   // applied on the main thread, saved
//
// Thread contract: SetLocale, Locale, Region and currentLocale may be called
// from any thread; computing, publishing and notifying happen on the main
// thread. The shown record is published through an atomic pointer and never
// changed afterwards; listeners run on the main thread after it is published.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/events.h"
#include "orvo/forward.h"
#include "orvo/i18n/region.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/app_records.h"

namespace orvo {

// What the application shows, published as a whole.
struct ShownLocale {
  // The resolved language tag.
  std::string locale;
  // The system's preferred languages, normalised, without empty or repeated
  // entries, in the system's order.
  std::vector<std::string> preferred;
  i18n::Region region;
};

class LocaleModule {
 public:
  explicit LocaleModule(Application& app) : app_(app) {}
  LocaleModule(const LocaleModule&) = delete;
  LocaleModule& operator=(const LocaleModule&) = delete;

  // The application's languages, most important first; empty: the languages
  // of the registered catalogs. Any thread.
  void SetLanguages(std::vector<std::string> languages);
  // See Application::SetLocale.
  void SetLocale(std::string_view tag);
  Unsubscribe OnLocaleChanged(std::function<void(const std::string&)> fn) {
    return onLocale_.add(std::move(fn));
  }
  Unsubscribe OnRegionChanged(std::function<void(const i18n::Region&)> fn) {
    return onRegion_.add(std::move(fn));
  }

  // The shown record; computed on the main thread (inline there, else posted
  // and waited for) when there is none yet.
  std::shared_ptr<const ShownLocale> shownLocale();
  // The published record, null before the first computation. Never computes.
  std::shared_ptr<const ShownLocale> published() const { return shown_.load(); }
  // The tag for catalogs (see the file comment of locale.cpp).
  std::string currentLocale();
  // Whether layout runs right to left: "ORVO_DIRECTION" "ltr" or "rtl", else
  // the script of the shown language.
  bool appRightToLeft();
  // Main thread: called once by Run after the backend is initialised.
  void startLocale();
  // Main thread: recomputes and publishes the record; with notify, announces
  // what changed.
  void updateLocale(bool notify);

 private:
  void loadLocale();
  std::vector<std::string> appLanguages();
  void setOnMain(const std::string& tag, uint64_t generation);
  void saveChoice(const std::string& tag);
  // Whether the language list handed to the platform was chosen by the user.
  platform::LanguageChoice languageChoice();
  void warnMissingTranslations();

  Application& app_;
  std::mutex mu;  // the locale lock: guards the fields below up to explicitChoice
  std::vector<std::string> languages;
  std::string requested;
  bool forced = false;
  bool loaded = false;
  bool explicitChoice = false;
  std::atomic<uint64_t> generation{0};
  std::atomic<std::shared_ptr<const ShownLocale>> shown_;
  Listeners<const std::string&> onLocale_;
  Listeners<const i18n::Region&> onRegion_;
};

// ---- The algorithms, pure, for the module and its tests ----

// The language to show: a pseudo-locale request as it is; else the best match
// of the request and the preferred languages among the application's
// languages; else the first application language.
std::string resolveLocale(std::string_view requested, const std::vector<std::string>& preferred,
                          const std::vector<std::string>& appLanguages);
// The region from the system's settings (locale identifier, possibly with an
// "rg" keyword; first weekday; hour cycle), with the first preferred language
// when the identifier names none, and the locale's own values for a weekday
// outside 0..6 or an hour cycle other than 12 and 24.
i18n::Region regionOf(const platform::Region& system, const std::vector<std::string>& preferred);
// The record's tag followed by each preferred language not yet listed
// (compared ignoring case).
std::vector<std::string> webLanguages(const ShownLocale& shown);

// The tag of App()'s published record, "" before the first computation.
// Never computes, so it is safe under any lock.
std::string shownLocaleTag();
// The function registered with the catalogs as the current locale.
std::string currentLocale();

}  // namespace orvo

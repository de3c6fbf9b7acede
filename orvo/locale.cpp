// The application locale.
//
// [SECTION] Text helpers
// [SECTION] Resolution, region and web languages
// [SECTION] Loading, saving and the application languages
// [SECTION] Updating and starting
// [SECTION] Setting
// [SECTION] Readers

#include "orvo/locale.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/ascii.h"
#include "base/std_log.h"
#include "orvo/app.h"
#include "orvo/i18n/catalog.h"
#include "orvo/i18n/cldr.h"
#include "orvo/i18n/i18n.h"
#include "orvo/i18n/l10n/l10n.h"
#include "orvo/i18n/pseudo.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/texts.h"
#include "orvo/locale_file.h"
#include "orvo/menus/menu_roles.h"
#include "orvo/window_layer.h"

namespace orvo {
namespace {

// [SECTION] Text helpers

using base::ToLowerASCII;

// An unset variable and one set to nothing both come back as "", so callers need only one test.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// The languages the framework translates itself.
constexpr std::string_view kFrameworkTranslations[] = {"ja", "zh-Hans", "zh-Hant"};

// The region subtag of a canonical tag: the first subtag after the language
// that is two letters beginning with a capital, or three characters
// beginning with a digit.
std::string_view regionCode(std::string_view tag) {
  // Starting at the first hyphen keeps the language itself from being taken for a region. In
  // "zh-Hans-CN", "Hans" is passed over for its length and "CN" is returned; "es-419" gives "419".
  size_t start = tag.find('-');
  while (start != std::string_view::npos) {
    size_t end = tag.find('-', start + 1);
    std::string_view subtag =
        tag.substr(start + 1, end == std::string_view::npos ? end : end - start - 1);
    if (subtag.size() == 2 && subtag[0] >= 'A' && subtag[0] <= 'Z') return subtag;
    if (subtag.size() == 3 && subtag[0] >= '0' && subtag[0] <= '9') return subtag;
    start = end;
  }
  return {};
}

// The "rg" keyword's value of a system locale identifier ("en_US@rg=gbzzzz"),
// the last one when there are several; "" when there is none.
std::string_view regionKeyword(std::string_view keywords) {
  std::string_view value;
  while (!keywords.empty()) {
    size_t semicolon = keywords.find(';');
    std::string_view pair = keywords.substr(0, semicolon);
    // The rest is cut off before the pair is examined, so the continue below cannot loop on the
    // same pair. Without a semicolon the rest becomes empty, which ends the loop.
    keywords =
        semicolon == std::string_view::npos ? std::string_view() : keywords.substr(semicolon + 1);
    size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    if (ToLowerASCII(pair.substr(0, equals)) == "rg") value = pair.substr(equals + 1);
  }
  return value;
}

// The formatting locale of a system locale identifier.
std::string formattingLocale(std::string_view identifier) {
  // For "en_US@rg=gbzzzz" the base normalises to "en-US", its "US" is cut off, and the first two
  // letters of the keyword's value, in capitals, are appended: "en-GB". Without an '@', substr
  // takes the whole identifier.
  size_t at = identifier.find('@');
  std::string_view base = identifier.substr(0, at);
  if (at == std::string_view::npos) return i18n::Normalize(base);
  std::string_view region = regionKeyword(identifier.substr(at + 1));
  std::string tag = i18n::Normalize(base);
  // A value such as "g" is too short to name a region, so the base tag stands.
  if (region.size() < 2 || tag.empty()) return tag;
  std::string_view code = regionCode(tag);
  // The region is cut only where it ends the tag; a match elsewhere must not shorten whatever
  // follows it.
  if (!code.empty() && tag.ends_with("-" + std::string(code)))
    tag.resize(tag.size() - code.size() - 1);
  std::string withRegion = tag + "-";
  for (char c : region.substr(0, 2))
    withRegion.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
  std::string normalized = i18n::Normalize(withRegion);
  return normalized.empty() ? tag : normalized;
}

// Keeps the order of the input, with the first of equal tags winning. Comparing after
// normalisation makes "zh_CN" and "zh-CN" one entry; what does not normalise is dropped.
std::vector<std::string> normalizedUnique(const std::vector<std::string>& tags) {
  std::vector<std::string> out;
  for (const std::string& tag : tags) {
    std::string normalized = i18n::Normalize(tag);
    if (normalized.empty() || std::ranges::find(out, normalized) != out.end()) continue;
    out.push_back(std::move(normalized));
  }
  return out;
}

}  // namespace

// [SECTION] Resolution, region and web languages

std::string resolveLocale(std::string_view requested, const std::vector<std::string>& preferred,
                          const std::vector<std::string>& appLanguages) {
  // Has to come before matching, since a pseudo-locale is shown even when the application does not
  // list it.
  if (!requested.empty() && i18n::IsPseudo(requested)) return std::string(requested);
  std::vector<std::string> candidates;
  // The request goes ahead of the system's languages, so it is the first candidate offered to
  // Match.
  if (!requested.empty()) candidates.emplace_back(requested);
  candidates.insert(candidates.end(), preferred.begin(), preferred.end());
  std::string match = i18n::Match(candidates, appLanguages);
  if (!match.empty()) return match;
  return appLanguages.empty() ? "" : appLanguages.front();
}

i18n::Region regionOf(const platform::Region& system, const std::vector<std::string>& preferred) {
  i18n::Region region{.Locale = formattingLocale(system.Locale),
                      .FirstWeekday = system.FirstWeekday,
                      .HourCycle = system.HourCycle};
  // The locale is settled first because both fallbacks below look up its conventions. {"en_US",
  // -1, 0} thus becomes {"en-US", 0, 12}; with no locale at all the values are 1 and 24.
  if (region.Locale.empty() && !preferred.empty()) region.Locale = preferred.front();
  if (region.FirstWeekday < 0 || region.FirstWeekday > 6) {
    region.FirstWeekday = region.Locale.empty() ? 1 : i18n::FirstWeekday(region.Locale);
  }
  if (region.HourCycle != 12 && region.HourCycle != 24) {
    region.HourCycle = region.Locale.empty() ? 24 : i18n::HourCycle(region.Locale);
  }
  return region;
}

std::vector<std::string> webLanguages(const ShownLocale& shown) {
  // The search runs over the growing list, so repeats among the preferred languages are dropped
  // too. An added tag keeps its own spelling; only the comparison ignores case.
  std::vector<std::string> list{shown.locale};
  for (const std::string& tag : shown.preferred) {
    bool listed = std::ranges::any_of(
        list, [&](const std::string& l) { return ToLowerASCII(l) == ToLowerASCII(tag); });
    if (!listed) list.push_back(tag);
  }
  return list;
}

// [SECTION] Loading, saving and the application languages

void LocaleModule::SetLanguages(std::vector<std::string> list) {
  // Only stores the list. A record already published stays as it is until updateLocale runs again.
  std::lock_guard<std::mutex> lock(mu);
  languages = std::move(list);
}

// Locks mu itself, so it must not be called with mu held: the mutex is not recursive. The catalogs
// are asked after the lock is released, and the result has at least one entry.
std::vector<std::string> LocaleModule::appLanguages() {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!languages.empty()) return languages;
  }
  std::vector<std::string> registered = i18n::Languages();
  if (!registered.empty()) return registered;
  return {"en"};
}

// Reads the stored choice once; later calls return at once until startLocale clears the flag. The
// lock is not held while the backend or the file is read, only to claim the work and to store the
// result.
void LocaleModule::loadLocale() {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (loaded) return;
    loaded = true;
  }
  std::string forcedTag = env("ORVO_LOCALE");
  // A variable holding only spaces counts as unset.
  bool fromEnvironment = !base::TrimASCIISpace(forcedTag).empty();
  std::string value = forcedTag;
  if (!fromEnvironment) {
    // The file is read only if the platform returns no value. A value that is present wins, even
    // an empty one.
    std::optional<std::string> saved = app_.backend().App().SavedLocale();
    value = saved ? *saved : readLocaleFile(app_);
  }
  std::string normalized = i18n::Normalize(base::TrimASCIISpace(value));
  std::lock_guard<std::mutex> lock(mu);
  requested = normalized;
  // A variable that is no valid tag forces nothing: requested is then empty and the system's
  // languages decide.
  forced = fromEnvironment && !normalized.empty();
}

platform::LanguageChoice LocaleModule::languageChoice() {
  std::lock_guard<std::mutex> lock(mu);
  return explicitChoice ? platform::LanguageChoice::kUser : platform::LanguageChoice::kSystem;
}

// The platform is offered the tag first; the file is used only when it answers false. An empty tag
// takes the same path and so clears the saved choice.
void LocaleModule::saveChoice(const std::string& tag) {
  if (app_.backend().App().SaveLocale(tag)) return;
  writeLocaleFile(app_, tag);
}

// [SECTION] Updating and starting

void LocaleModule::updateLocale(bool notify) {
  // Gathers all inputs, publishes one new record, then compares it with the previous one to decide
  // what to announce. Publishing comes before any notification, so a listener that reads the
  // locale gets the new value.
  loadLocale();
  platform::AppController& platform = app_.backend().App();
  auto next = std::make_shared<ShownLocale>();
  next->preferred = normalizedUnique(platform.PreferredLanguages());
  // Fetched before the lock below, because appLanguages takes the same mutex.
  std::vector<std::string> languagesNow = appLanguages();
  {
    std::lock_guard<std::mutex> lock(mu);
    next->locale = resolveLocale(requested, next->preferred, languagesNow);
  }
  next->region = regionOf(platform.Region(), next->preferred);
  // From here on other threads may hold the record, so next must not be modified any more.
  std::shared_ptr<const ShownLocale> old = shown_.exchange(next);

  bool tagChanged = !old || old->locale != next->locale;
  if (tagChanged) platform::SetTexts(platformTexts(next->locale));
  // With no earlier record there is nothing to compare, so nobody is notified; startLocale hands
  // the languages to the platform itself.
  if (!old) return;
  // The preferred list counts even when the tag stays the same: going from {"en-US", "fr"} to
  // {"fr", "en-US"} may still show "en", yet the web languages change their order. This happens
  // without notify as well.
  if ((tagChanged || old->preferred != next->preferred) && app_.isMainThread() &&
      app_.isInitialized()) {
    platform.SetLanguages(webLanguages(*next), languageChoice());
  }
  bool regionChanged = old->region != next->region;
  if (!notify || (!tagChanged && !regionChanged)) return;
  WindowLayer* windows = app_.windows();
  // Called for a change of either kind, whereas pages, menus and the locale listeners follow only
  // the tag. A switch from a 12 to a 24 hour clock therefore reaches the content and the region
  // listeners alone.
  if (windows != nullptr) windows->contentLocaleChanged();
  if (tagChanged) {
    if (windows != nullptr) windows->pagesLocaleChanged(next->locale);
    relabelMenus();
    // A listener may call SetLocale and so re-enter this method. The local next keeps this record
    // alive, so the reference passed here stays valid even after a newer one is published.
    onLocale_.fire(next->locale);
  }
  if (regionChanged) onRegion_.fire(next->region);
}

void LocaleModule::startLocale() {
  {
    std::lock_guard<std::mutex> lock(mu);
    // The environment and the saved choice are read again now, unless the
    // application already chose.
    if (!explicitChoice) loaded = false;
  }
  // A record may already exist, for instance because the main thread asked for the locale before
  // the run. It is recomputed silently, and the two steps that updateLocale may have skipped
  // follow here unconditionally.
  updateLocale(/*notify=*/false);
  app_.backend().App().SetLanguages(webLanguages(*shown_.load()), languageChoice());
  relabelMenus();
  warnMissingTranslations();
}

void LocaleModule::warnMissingTranslations() {
  std::vector<std::string> offered(std::begin(kFrameworkTranslations),
                                   std::end(kFrameworkTranslations));
  std::vector<std::string> loadedLanguages = l10n::FrameworkCatalog()->Languages();
  // Each application language is matched against the translations the framework offers, and the
  // warning appears only if the matching one is not loaded. A language without an offered match is
  // passed over silently.
  for (const std::string& language : appLanguages()) {
    std::string match = i18n::Match(std::vector<std::string>{language}, offered);
    if (match.empty() || std::ranges::find(loadedLanguages, match) != loadedLanguages.end())
      continue;
    base::Printf(
        "orvo: warning: the app is written in {} but the framework's own strings are in English "
        "there; "
        "include the framework's {} translation (orvo/i18n/l10n), or translate them with keys "
        "\"orvo.<key>\" "
        "in the app's catalog",
        language, match);
  }
}

// [SECTION] Setting

void LocaleModule::SetLocale(std::string_view tag) {
  // Empty or blank input leaves normalized empty, which means following the system again. Anything
  // else that does not normalise ends the program, on the calling thread, before any state has
  // changed.
  std::string_view trimmed = base::TrimASCIISpace(tag);
  std::string normalized;
  if (!trimmed.empty()) {
    normalized = i18n::Normalize(trimmed);
    if (normalized.empty())
      base::Fatal(fmt::format("orvo: SetLocale: {} is not a language tag", trimmed));
  }
  // The number is taken on the calling thread, so calls rank by when they were made, not by when
  // they run. If "ja" gets 1 and "zh-Hans" 2, the closure for "ja" finds 2 and gives up.
  uint64_t mine = generation.fetch_add(1) + 1;
  if (app_.isMainThread()) {
    setOnMain(normalized, mine);
    return;
  }
  // Captures the normalised string, not tag, whose characters may be gone by the time the closure
  // runs.
  app_.post([this, normalized, mine] { setOnMain(normalized, mine); });
}

void LocaleModule::setOnMain(const std::string& tag, uint64_t mine) {
  // Loading must come first: it establishes forced, and a later load would overwrite the tag
  // stored below.
  loadLocale();
  bool wasForced;
  {
    std::lock_guard<std::mutex> lock(mu);
    // A later call superseded this one; until the application is ready the
    // environment's language wins.
    if (generation.load() != mine) return;
    if (forced && !app_.IsReady()) return;
    requested = tag;
    explicitChoice = true;
    wasForced = forced;
  }
  // Saving happens outside the lock. In a run with a forced language the choice is applied but not
  // remembered.
  if (!wasForced) saveChoice(tag);
  updateLocale(/*notify=*/true);
}

// [SECTION] Readers

std::shared_ptr<const ShownLocale> LocaleModule::shownLocale() {
  if (std::shared_ptr<const ShownLocale> shown = shown_.load()) return shown;
  return app_.onMainValue([this] {
    // Checked again on the main thread, as a record may have been published while this call was
    // waiting.
    if (!shown_.load()) updateLocale(/*notify=*/false);
    return shown_.load();
  });
}

std::string LocaleModule::currentLocale() {
  if (std::shared_ptr<const ShownLocale> shown = shown_.load()) return shown->locale;
  // Before the start, another thread does not wait for the main thread. It resolves from the
  // environment and the application's languages alone, ignores the saved choice and the system's
  // languages, and publishes nothing.
  if (app_.hasStarted() || app_.isMainThread()) {
    std::shared_ptr<const ShownLocale> shown = shownLocale();
    return shown ? shown->locale : "";
  }
  return resolveLocale(i18n::Normalize(base::TrimASCIISpace(env("ORVO_LOCALE"))), {},
                       appLanguages());
}

bool LocaleModule::appRightToLeft() {
  std::string direction = env("ORVO_DIRECTION");
  // The variable is read at each call and compared exactly; any value but these two falls through
  // to the shown language.
  if (direction == "ltr") return false;
  if (direction == "rtl") return true;
  std::shared_ptr<const ShownLocale> shown = shownLocale();
  return shown && i18n::Direction(shown->locale) == 1;
}

std::string shownLocaleTag() {
  std::shared_ptr<const ShownLocale> shown = App().locale().published();
  return shown ? shown->locale : "";
}

// Unlike shownLocaleTag this may lock, compute or wait for the main thread, so avoid calling it
// with a lock held.
std::string currentLocale() { return App().locale().currentLocale(); }

}  // namespace orvo

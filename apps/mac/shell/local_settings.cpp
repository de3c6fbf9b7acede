// The language preference and the 2-second watch of the preference files
// that a user may edit by hand while the application runs.

#include <utility>

#include "apps/mac/shell/app.h"

namespace kuvo::mac {

void App::loadLanguage() {
  language.clear();
  std::string tag = supportedLanguage(readPreference(files.language));
  language = tag;
  // With no supported tag the locale in force stays as it is, whereas setLanguage and
  // reloadLocalSettings pass an empty tag on to setLocale.
  if (!tag.empty()) setLocale(tag);
}

void App::setLanguage(const std::string& tag) {
  std::string kept = supportedLanguage(tag);
  language = kept;
  setLocale(kept);
  invalidateWindows();
  writePreference(files.language, kept, kept.empty(), atDefault::kRemove);
}

localStamp App::localSettingsStamp() { return stampOf(files); }

void App::watchLocalSettings(const base::Context& ctx) {
  // Taken before the first sleep, so only changes after the watch starts count.
  localStamp previous = localSettingsStamp();
  for (;;) {
    if (clock->Sleep(ctx, std::chrono::seconds(2))) return;
    localStamp next = localSettingsStamp();
    if (next == previous) continue;
    // Moved on before the reload is queued, so a change queues one reload, and edits between two
    // looks share it.
    previous = next;
    uiUpdate([this] { reloadLocalSettings(); });
  }
}

void App::reloadLocalSettings() {
  loadTheme();
  std::string look = appearanceValue(readPreference(files.appearance));
  if (look != appearance) {
    appearance = look;
    setSource(look);
  }
  if (!files.language.empty()) {
    std::string before = language;
    language.clear();
    language = supportedLanguage(readPreference(files.language));
    // A reload runs for a change in any watched file, so the locale is set again only when the
    // language itself differs.
    if (language != before) setLocale(language);
  }
  if (!files.crashReports.empty()) reloadCrashChoice();
  if (!files.taskPage.empty()) loadTaskPage();
  invalidateWindows();
}

}  // namespace kuvo::mac

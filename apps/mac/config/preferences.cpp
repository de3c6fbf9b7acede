/*
 * Turns a home folder into preference paths and moves small text values between those files and
 * the program. An empty home gives empty paths, which the reader, the writer and the stamp all
 * skip. The reader returns whatever text it finds; supportedLanguage and appearanceValue then
 * reduce text to a known value.
 */
#include "apps/mac/config/preferences.h"

#include "apps/mac/locales/messages.h"
#include "base/atomic_write.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/unicode_space.h"
#include "orvo/i18n/cldr.h"

namespace kuvo::mac {
namespace {

constexpr int64_t kPreferenceCap = 64 << 10;

}  // namespace

std::string prefFolder(const std::string& home) {
  if (home.empty()) return "";
  return base::filepath::Join({home, ".config", "kuvo"});
}

std::string prefFile(const std::string& home, std::string_view name) {
  // Checked here as well as in prefFolder: joining an empty folder with a name would give a
  // non-empty path, which the empty-path checks further down would let through.
  if (home.empty()) return "";
  return base::filepath::Join({prefFolder(home), name});
}

prefPaths defaultPrefPaths(const std::string& home) {
  prefPaths p;
  p.theme = prefFile(home, "theme");
  p.appearance = prefFile(home, "appearance");
  p.language = prefFile(home, "language");
  p.navWidth = prefFile(home, "nav-width");
  p.taskSort = prefFile(home, "task-sort");
  p.seat = prefFile(home, "seat");
  // These two are set when their files are first loaded by the parts that own them.
  p.crashReports = "";
  p.taskPage = "";
  return p;
}

void writePreference(const std::string& path, std::string_view value, bool isDefault,
                     atDefault rule) {
  if (path.empty()) return;
  // Failures are silent by design: the value is applied in memory already.
  if (isDefault && rule == atDefault::kRemove) {
    (void)base::RemovePreferenceFile(path);
    return;
  }
  // A default value under kWrite gets here too, so "" is stored as a lone newline, which
  // readPreference trims back to "".
  std::string content(value);
  content += '\n';
  (void)base::WritePreferenceFile(path, content);
}

std::string readPreference(const std::string& path) {
  if (path.empty()) return "";
  base::Result<std::string> bytes = base::ReadFileCapped(path, kPreferenceCap);
  if (!bytes) return "";
  return std::string(base::TrimSpace(*bytes));
}

const std::array<std::string_view, 3>& supportedLanguages() {
  static constexpr std::array<std::string_view, 3> list = {"", "zh-Hans", "en"};
  return list;
}

std::string supportedLanguage(std::string_view tag) {
  if (tag.empty()) return "";
  // The match is exact: "zh-Hans" passes, while "zh" or "EN" gives "".
  for (std::string_view known : supportedLanguages()) {
    if (known == tag) return std::string(tag);
  }
  return "";
}

std::string languageLabel(const std::string& tag) {
  if (tag.empty()) return locales::LanguageSystem();
  std::string own = orvo::i18n::Autonym(tag);
  return own.empty() ? tag : own;
}

std::string appearanceValue(std::string_view text) {
  if (text == "dark" || text == "light") return std::string(text);
  return "system";
}

localStamp stampOf(const prefPaths& paths) {
  const std::string* order[] = {&paths.theme, &paths.appearance, &paths.crashReports,
                                &paths.taskPage, &paths.language};
  localStamp stamp{};
  // Zero slots carry meaning: deleting a file takes its slot from a real time back to zero, so the
  // stamps before and after differ.
  for (size_t i = 0; i < stamp.size(); i++) {
    if (order[i]->empty()) continue;
    base::Result<base::FileInfo> info = base::Stat(*order[i]);
    if (info) stamp[i] = info->mod_time;
  }
  return stamp;
}

}  // namespace kuvo::mac

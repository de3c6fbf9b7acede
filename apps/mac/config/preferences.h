#pragma once

// The preference folder (".config/kuvo" under the home folder) and its tiny
// files. Every file is written by one rule (writePreference): the value and
// a newline to "<file>.tmp" with mode 0600 in a folder made with mode 0700,
// then renamed over the file; a file whose value returns to its default is
// removed when that file is removed at its default; failures are silent, as
// the value is already applied in memory. An empty path (no home folder)
// reads and writes nothing.
//
// Thread contract: plain functions, any thread; App's preference values
// they feed are UI-thread state.

#include <array>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace kuvo::mac {

// The preference folder under home; empty when home is empty.
std::string prefFolder(const std::string& home);
// The path of a file in the preference folder; empty when home is empty.
std::string prefFile(const std::string& home, std::string_view name);

struct prefPaths {
  std::string theme, appearance, language, navWidth, taskSort, seat, crashReports, taskPage;
};
prefPaths defaultPrefPaths(const std::string& home);

// Which values a file drops to: with kRemoveAtDefault, writing the default
// removes the file.
enum class atDefault { kRemove, kWrite };

// The common writing rule: value plus a newline, or removal when the value is
// the default and the file is removed at its default.
void writePreference(const std::string& path, std::string_view value, bool isDefault,
                     atDefault rule);
// The file's text trimmed of surrounding white space; empty when it is
// missing or unreadable (a preference file is tiny: at most 64 KiB is read).
std::string readPreference(const std::string& path);

// The interface languages in the order the settings list them: the empty
// tag (follow the system), "zh-Hans", "en".
const std::array<std::string_view, 3>& supportedLanguages();
// tag when it is a supported non-empty tag, else empty.
std::string supportedLanguage(std::string_view tag);
// The label of a language choice: "Follow macOS" (in the current language)
// for the empty tag, else the language's own name, else the tag.
std::string languageLabel(const std::string& tag);

// "dark" or "light" as read from the appearance file; anything else "system".
std::string appearanceValue(std::string_view text);

// The modification times of "theme", "appearance", "crash-reports",
// "task-page.json" and "language", in that order; the zero time for a file
// with an empty path or that cannot be examined.
using localStamp = std::array<base::TimePoint, 5>;
localStamp stampOf(const prefPaths& paths);

}  // namespace kuvo::mac

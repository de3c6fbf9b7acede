// What the application reads back from its preference folder: the drafts
// file, and the tiny preference files (language, appearance and the rest).
// The first byte picks which.

#include "apps/mac/config/drafts.h"
#include "apps/mac/config/preferences.h"
#include "base/files.h"
#include "tools/fuzz/harness.h"

namespace kuvo::fuzz::detail {
namespace {

std::string draftsFile(std::string_view input) {
  std::optional<mac::draftsSaved> saved = mac::parseDrafts(std::string(input));
  if (!saved) return "";
  std::string written = mac::marshalDrafts(*saved);
  std::optional<mac::draftsSaved> again = mac::parseDrafts(written);
  if (!again) return "saved drafts do not read back: " + written;
  if (again->chat != saved->chat || again->newTask != saved->newTask ||
      again->tasks != saved->tasks || again->sessions != saved->sessions ||
      again->cards != saved->cards) {
    return "saved drafts read back otherwise: " + written;
  }
  if (mac::marshalDrafts(*again) != written) return "writing drafts again gives other text";
  return "";
}

std::string preferenceFile(std::string_view input) {
  // One folder for the process, taken away when it ends: every replay of
  // the corpus and every fuzzing run would otherwise leave one behind.
  static const scratchFolder folder("fuzz-prefs-*");
  static const std::string path = folder.dir() + "/language";
  if (!base::WriteFile(path, input, 0600)) return "cannot write the preference file";
  std::string value = mac::readPreference(path);
  if (value.size() > input.size()) return "a preference longer than its file";
  std::string language = mac::supportedLanguage(value);
  if (!language.empty() && language != "zh-Hans" && language != "en")
    return "an unsupported language was taken: " + language;
  std::string look = mac::appearanceValue(value);
  if (look != "dark" && look != "light" && look != "system")
    return "an unknown appearance: " + look;
  (void)mac::languageLabel(value);
  return "";
}

}  // namespace

std::string configFiles(std::string_view input) {
  if (input.empty()) return "";
  std::string_view rest = input.substr(1);
  return (static_cast<unsigned char>(input[0]) & 1) == 0 ? draftsFile(rest) : preferenceFile(rest);
}

}  // namespace kuvo::fuzz::detail

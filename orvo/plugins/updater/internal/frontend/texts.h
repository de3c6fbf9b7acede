#pragma once

// The update window's own texts, in English and the built-in translations,
// with the application's overrides per language. The window speaks the
// user's language without the application's message catalog: a check picks
// the language, newText builds the record for it (the application's text for
// that language, else the built-in translation, else English), and the
// session, its views and both windows read from it.
//
//   text t = newText("de_DE.UTF-8", overrides);  // t.lang == "de", t.comma
//   t.megabytes(1234567)                          // "1,2 MB"
//
// Thread contract: values; the functions are pure.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orvo::updater::frontend {

// The 28 texts; a key is the field's name. Formats take text arguments only.
struct Strings {
  std::string Title;
  std::string MenuItem;
  std::string Checking;
  std::string Cancel;
  std::string OK;
  std::string UpToDate;
  std::string UpToDateMessage;
  std::string Unavailable;
  std::string UnavailableMessage;
  std::string DevelopmentBuild;
  std::string Error;
  std::string CheckError;
  std::string InstallError;
  std::string Available;
  std::string AvailableMessage;
  std::string ReleaseNotes;
  std::string AutomaticDownloads;
  std::string Skip;
  std::string RemindLater;
  std::string Install;
  std::string Downloading;
  std::string Progress;
  std::string Megabytes;
  std::string Installing;
  std::string Ready;
  std::string ReadyMessage;
  std::string Later;
  std::string Relaunch;

  // Fills every empty text from other.
  void merge(const Strings& other);
  // The first format text that cannot take its arguments, as an error.
  [[nodiscard]] base::Error check() const;

  bool operator==(const Strings&) const = default;
};

// One field of Strings with its key, in declaration order.
struct StringsField {
  std::string_view key;
  std::string Strings::*member;
};
std::span<const StringsField> stringsFields();

// The English texts, the default of every text no other source fills.
const Strings& englishStrings();
// The built-in translations by language tag (English is not one of them).
const std::map<std::string, Strings>& builtinStrings();

// The texts of one language, with how that language writes numbers and lines.
struct text : Strings {
  std::string lang;    // the matched language tag
  bool comma = false;  // decimal comma
  bool rtl = false;    // right-to-left layout

  // bytes as megabytes with one decimal, in the Megabytes format.
  std::string megabytes(int64_t bytes) const;
  // A format text applied to text arguments; a format that cannot take them
  // shows its problems in place (overrides are checked at setup).
  static std::string format(std::string_view format, std::initializer_list<std::string> args);
};

text newText(std::string_view requested, const std::map<std::string, Strings>& overrides);
// The tag among available that serves requested best; "en" when none does.
std::string matchLanguage(std::string_view requested, std::vector<std::string> available);
// The part of a tag before the first "-", lower-cased.
std::string baseLanguage(std::string_view tag);
// The joined errors of every language's check; null when all pass.
[[nodiscard]] base::Error checkStrings(const std::map<std::string, Strings>& overrides);

}  // namespace orvo::updater::frontend

/*
 * Chooses the window's language and assembles its texts. newText matches the requested locale
 * against the built-in and overridden tags, then layers the sources by filling only the fields
 * still empty, so the order of the merges is their priority. The table of member pointers lets
 * merging and checking walk the fields in one loop, and the checks run each format through
 * formatText with placeholder arguments to find those that cannot be served.
 */
#include "orvo/plugins/updater/internal/frontend/texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/quote.h"
#include "orvo/plugins/updater/internal/frontend/format.h"

namespace orvo::updater::frontend {

namespace {

#define FIELD(name) \
  StringsField { #name, &Strings::name }
// merge and check see only the fields listed here, so a new text needs an entry and a larger array
// size. A size larger than the list would leave entries with null member pointers.
constexpr std::array<StringsField, 28> kFields = {
    FIELD(Title),
    FIELD(MenuItem),
    FIELD(Checking),
    FIELD(Cancel),
    FIELD(OK),
    FIELD(UpToDate),
    FIELD(UpToDateMessage),
    FIELD(Unavailable),
    FIELD(UnavailableMessage),
    FIELD(DevelopmentBuild),
    FIELD(Error),
    FIELD(CheckError),
    FIELD(InstallError),
    FIELD(Available),
    FIELD(AvailableMessage),
    FIELD(ReleaseNotes),
    FIELD(AutomaticDownloads),
    FIELD(Skip),
    FIELD(RemindLater),
    FIELD(Install),
    FIELD(Downloading),
    FIELD(Progress),
    FIELD(Megabytes),
    FIELD(Installing),
    FIELD(Ready),
    FIELD(ReadyMessage),
    FIELD(Later),
    FIELD(Relaunch),
};
#undef FIELD

// The texts that are formats, with the number of texts each takes.
constexpr std::array<std::pair<std::string_view, int>, 7> kFormats = {{
    {"UpToDateMessage", 2},
    {"UnavailableMessage", 1},
    {"Available", 1},
    {"AvailableMessage", 3},
    {"Progress", 2},
    {"Megabytes", 1},
    {"ReadyMessage", 2},
}};

// newText looks up the whole matched tag here, but only its base language in the list below, so
// "ar-EG" is laid out right to left through "ar".
constexpr std::array<std::string_view, 10> kDecimalComma = {"de", "es",    "fr", "it", "nl",
                                                            "pl", "pt-BR", "ru", "tr", "uk"};
constexpr std::array<std::string_view, 6> kRightToLeft = {"ar", "fa", "he", "ps", "ur", "yi"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& set, std::string_view tag) {
  return std::find(set.begin(), set.end(), tag) != set.end();
}

std::string titleCase(std::string_view s) {
  std::string out = base::ToLowerASCII(s);
  if (!out.empty()) out[0] = base::ToUpperASCII(out[0]);
  return out;
}

}  // namespace

std::span<const StringsField> stringsFields() { return kFields; }

void Strings::merge(const Strings& other) {
  for (const StringsField& f : kFields) {
    // A text that is already set wins, so merge the preferred source first. An empty text cannot
    // override anything; it counts as not given.
    if ((this->*f.member).empty()) this->*f.member = other.*f.member;
  }
}

base::Error Strings::check() const {
  for (const StringsField& f : kFields) {
    const std::string& value = this->*f.member;
    // An empty text is no error, since a later merge can fill it.
    if (value.empty()) continue;
    auto entry = std::find_if(kFormats.begin(), kFormats.end(),
                              [&](const auto& e) { return e.first == f.key; });
    if (entry == kFormats.end()) continue;
    // Placeholders no real text holds, so nothing in the output can be
    // mistaken for an argument.
    std::vector<std::string> args;
    for (int k = 0; k < entry->second; k++)
      args.push_back(std::string(1, '\0') + std::to_string(k));
    // Only the problems matter here; the output is dropped. For Progress, which takes two texts,
    // "%s" fails because one is left over, while "%[2]s" passes because explicit indexes allow
    // skipping.
    if (formatText(value, args).problems.empty()) continue;
    return base::Errorf("{} {} is not a format of {} strings", f.key, base::Quote(value),
                        entry->second);
  }
  return {};
}

std::string text::format(std::string_view format, std::initializer_list<std::string> args) {
  return formatText(format, std::span<const std::string>(args.begin(), args.size())).text;
}

std::string text::megabytes(int64_t bytes) const {
  // fmt rounds the exact binary value to nearest, a tie to even.
  std::string number = fmt::format("{:.1f}", static_cast<double>(bytes) / 1e6);
  // The number holds a single point, the decimal one, as no thousands separators are written.
  // 1234567 bytes become "1.2" and, with a decimal comma, "1,2". This must happen before the
  // number enters the format, whose own points stay as they are.
  if (comma) std::replace(number.begin(), number.end(), '.', ',');
  return format(Megabytes, {number});
}

std::string baseLanguage(std::string_view tag) {
  // Without a "-" find returns npos and substr keeps the whole tag, so "de" stays "de" and "pt-BR"
  // gives "pt".
  return base::ToLowerASCII(tag.substr(0, tag.find('-')));
}

std::string matchLanguage(std::string_view requested, std::vector<std::string> available) {
  // Drops the encoding and modifier of a POSIX locale name: "de_DE.UTF-8" becomes "de_DE". A name
  // without them is kept whole.
  requested = requested.substr(0, requested.find('.'));
  requested = requested.substr(0, requested.find('@'));
  std::vector<std::string_view> subtags;
  size_t start = 0;
  // The loop runs one step past the last character so that the final subtag is stored too.
  for (size_t i = 0; i <= requested.size(); i++) {
    if (i < requested.size() && requested[i] != '-' && requested[i] != '_') continue;
    // Empty subtags, as in "de--DE", are skipped, so subtags[0] is the first one with any text.
    if (i > start) subtags.push_back(requested.substr(start, i - start));
    start = i + 1;
  }
  if (subtags.empty()) return "en";
  // The cases are normalized because the tests for "zh", "HK", "MO" and "TW" below compare
  // exactly.
  std::string language = base::ToLowerASCII(subtags[0]);
  std::string script;
  std::string region;
  for (size_t k = 1; k < subtags.size(); k++) {
    std::string_view sub = subtags[k];
    // Subtags are told apart by shape, not position: four characters are a script, two letters or
    // three characters starting with a digit, such as "419", a region. Others are ignored.
    if (sub.size() == 4) {
      script = titleCase(sub);
    } else if ((sub.size() == 2 && base::IsAlpha(sub[0]) && base::IsAlpha(sub[1])) ||
               (sub.size() == 3 && base::IsDigit(sub[0]))) {
      region = base::ToUpperASCII(sub);
    }
  }
  // Chinese without a script gets one from its region, so that "zh_TW" tries "zh-Hant-TW",
  // "zh-Hant", "zh-TW" and "zh" in that order, and a plain "zh" looks for "Hans".
  if (language == "zh" && script.empty()) {
    script = (region == "HK" || region == "MO" || region == "TW") ? "Hant" : "Hans";
  }
  std::vector<std::string> candidates;
  if (!script.empty()) {
    candidates.push_back(language + "-" + script + "-" + region);
    candidates.push_back(language + "-" + script);
  }
  // With no region this candidate ends in a hyphen, as in "de-", which no well-formed tag equals,
  // so the search moves on to the bare language.
  candidates.push_back(language + "-" + region);
  candidates.push_back(language);
  // Sorting makes the choice independent of the order in which the caller listed the tags.
  std::sort(available.begin(), available.end());
  // Candidates form the outer loop, so a more specific match beats a general one wherever it
  // stands in the list.
  for (const std::string& candidate : candidates) {
    for (const std::string& tag : available) {
      if (base::EqualFoldASCII(tag, candidate)) return tag;
    }
  }
  // Any variant of the same language beats English: "pt-PT" gets "pt-BR" when that is the only
  // Portuguese. Chinese is left out, since the other variant may be in a script the user does not
  // read.
  if (language != "zh") {
    for (const std::string& tag : available) {
      if (baseLanguage(tag) == language) return tag;
    }
  }
  return "en";
}

text newText(std::string_view requested, const std::map<std::string, Strings>& overrides) {
  std::vector<std::string> available;
  for (const auto& [tag, strings] : builtinStrings()) available.push_back(tag);
  for (const auto& [tag, strings] : overrides) available.push_back(tag);
  text t;
  // This can be "en" although available does not list it; the texts then come from
  // englishStrings() below.
  t.lang = matchLanguage(requested, std::move(available));
  t.comma = contains(kDecimalComma, t.lang);
  t.rtl = contains(kRightToLeft, baseLanguage(t.lang));
  for (const auto& [tag, strings] : overrides) {
    if (base::EqualFoldASCII(tag, t.lang)) {
      // Assigns only the Strings part, so lang, comma and rtl set above are kept.
      static_cast<Strings&>(t) = strings;
      break;
    }
  }
  if (auto builtin = builtinStrings().find(t.lang); builtin != builtinStrings().end())
    t.merge(builtin->second);
  // Comes last, so English fills just what neither the override nor the translation supplied.
  t.merge(englishStrings());
  return t;
}

base::Error checkStrings(const std::map<std::string, Strings>& overrides) {
  std::vector<base::Error> failures;
  for (const auto& [tag, strings] : overrides) {
    // Each language contributes at most one failure, because check stops at its first bad format.
    if (base::Error err = strings.check()) {
      failures.push_back(
          base::Error::Wrapping(fmt::format("strings of {}: {}", base::Quote(tag), err), err));
    }
  }
  if (failures.empty()) return {};
  // A single failure is returned unchanged. Several are joined, one per line in tag order, and the
  // result wraps the first of them.
  if (failures.size() == 1) return failures[0];
  std::string joined;
  for (const base::Error& err : failures) {
    if (!joined.empty()) joined += '\n';
    joined += err.Message();
  }
  return base::Error::Wrapping(std::move(joined), failures[0]);
}

}  // namespace orvo::updater::frontend

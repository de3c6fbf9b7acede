/*
 * Joins the interface language with the region of the formatting locale, then appends week and
 * hour settings as extension keys. Unparsable and pseudo languages fall back to English.
 */
#include "orvo/i18n/region.h"

#include <optional>

#include "orvo/i18n/language_tag.h"
#include "orvo/i18n/pseudo.h"

namespace orvo::i18n {

namespace {

constexpr std::string_view kFirstWeekdayNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};

}  // namespace

std::string Region::FormatLocale(std::string_view language) const {
  std::optional<detail::ParsedTag> tag = detail::parse(language);
  if (!tag || IsPseudo(tag->text)) tag = detail::parse("en");
  std::string text = tag ? tag->text : std::string("en");
  std::optional<detail::ParsedTag> region = detail::parse(Locale);
  if (tag && region && !region->region.empty()) {
    const std::string& base = tag->likelyLanguage.empty() ? tag->language : tag->likelyLanguage;
    std::string script;
    if (!tag->likelyScript.empty()) {
      // Asks which script the language would have in that region. For "zh" in TW that is Hant
      // rather than Hans, so Hans is written out; in CN they agree and it is left off.
      std::optional<detail::ParsedTag> local = detail::parse(base + "-" + region->region);
      const bool regionImpliesIt = local && local->likelyScript == tag->likelyScript;
      if (!tag->script.empty() || !regionImpliesIt) script = tag->likelyScript;
    }
    if (std::optional<std::string> composed = detail::compose(base, script, region->region))
      text = *composed;
  }
  std::string out(detail::stripExtensions(text));
  if (HourCycle != 12 && HourCycle != 24) return out;
  out += "-u-fw-";
  // The remainder keeps the sign of a negative day, so 7 is added before reducing again: -1 gives
  // 6, "sat".
  out += kFirstWeekdayNames[size_t((FirstWeekday % 7 + 7) % 7)];
  out += HourCycle == 12 ? "-hc-h12" : "-hc-h23";
  return out;
}

}  // namespace orvo::i18n

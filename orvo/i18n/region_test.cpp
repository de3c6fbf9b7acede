#include "orvo/i18n/region.h"

#include <gtest/gtest.h>

#include "orvo/i18n/cldr.h"

namespace orvo::i18n {
namespace {

struct RegionCase {
  Region region;
  const char* language;
  const char* want;
};

TEST(Region, FormatLocale) {
  const RegionCase cases[] = {
      {{"de-DE", 1, 24}, "en", "en-DE-u-fw-mon-hc-h23"},
      {{"en-US", 0, 12}, "zh-Hans", "zh-Hans-US-u-fw-sun-hc-h12"},
      // zh is written in Hant in TW; the interface keeps its own script.
      {{"zh-TW", 0, 0}, "zh", "zh-Hans-TW"},
      {{"en_TW", 0, 0}, "zh", "zh-Hans-TW"},
      {{"zh-CN", 0, 0}, "zh", "zh-CN"},
      // Latin is the script of en in GB, so none is added.
      {{"en-GB", 1, 0}, "en", "en-GB"},
      {{"fr", 1, 0}, "fr", "fr"},
      {{"", 1, 0}, "fr-CA", "fr-CA"},
      {{"de-CH", 1, 24}, "de-CH-u-co-phonebk", "de-CH-u-fw-mon-hc-h23"},
      {{"fr-FR", 1, 0}, "en-XA", "en-FR"},
      {{"fr-FR", 1, 0}, "!!", "en-FR"},
      {{"garbage!", 1, 0}, "", "en"},
      {{"ja-JP", 7, 24}, "ja", "ja-JP-u-fw-sun-hc-h23"},
      {{"ja-JP", 9, 12}, "ja", "ja-JP-u-fw-tue-hc-h12"},
      {{"ja-JP", -1, 12}, "ja", "ja-JP-u-fw-sat-hc-h12"},
      // An hour cycle of neither 12 nor 24 states no preference, and the
      // first day is then left out too.
      {{"en-US", 1, 11}, "en", "en-US"},
  };
  for (const RegionCase& c : cases) {
    EXPECT_EQ(c.region.FormatLocale(c.language), c.want)
        << c.language << " in " << c.region.Locale << " " << c.region.FirstWeekday << " "
        << c.region.HourCycle;
  }
}

// The formatters read the extension keys back.
TEST(Region, FormattersReadTheSettingsBack) {
  const std::string locale = Region{"de-DE", 0, 12}.FormatLocale("en");
  EXPECT_EQ(FirstWeekday(locale), 0);
  EXPECT_EQ(HourCycle(locale), 12);
  EXPECT_EQ(detail::keyOf(locale).tagRegion, "DE");
}

}  // namespace
}  // namespace orvo::i18n

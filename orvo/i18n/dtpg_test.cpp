#include "orvo/i18n/dtpg.h"

#include <gtest/gtest.h>

#include "orvo/i18n/cldr.h"

namespace orvo::i18n::detail {
namespace {

// The locale's generator with the hour letter its formatters give it.
DatePatternGenerator generatorFor(std::string_view locale) {
  const LocaleKey& key = keyOf(locale);
  DatePatternGenerator g = generator(dates(key));
  g.defaultHour = defaultHour(key);
  return g;
}

TEST(DatePatternGenerator, BestPatternsInEnglish) {
  const DatePatternGenerator en = generatorFor("en");
  const std::pair<const char*, const char*> cases[] = {
      {"yMMMd", "MMM d, y"},
      {"yMMMMd", "MMMM d, y"},
      {"MMMMEEEEd", "EEEE, MMMM d"},
      {"GyMMMd", "MMM d, y G"},
      {"dMMM", "MMM d"},
      {"yyyyMMdd", "MM/dd/yyyy"},  // lengths follow the request
      {"jm", "h:mm\u202Fa"},
      {"Jm", "HH:mm"},
      {"Cm", "h:mm\u202Fa"},
      {"jjjm", "h:mm\u202Faaaa"},
      {"hmm", "h:mm\u202Fa"},
      {"HHmm", "HH:mm"},
      {"Ed", "d EEE"},     // a requested E counts as three letters
      {"EEEEE", "ccccc"},  // the stored stand-alone letter stays, the narrow length is taken
      {"MMMdjmm", "MMM d, h:mm\u202Fa"},  // the medium combining pattern
      {"yMMMMdHm", "MMMM d, y 'at' HH:mm"},
      {"yMMMMEEEEdjm", "EEEE, MMMM d, y 'at' h:mm\u202Fa"},
      {"yMd", "M/d/y"},
      {"yMdjm", "M/d/y, h:mm\u202Fa"},
      {"yQQQ", "y QQQ"},  // completed by appending
      {"yw", "y w"},
      {"Hmsv", "HH:mm:ss v"},
      {"!!", ""},  // no known letters match nothing
  };
  for (const auto& [skeleton, want] : cases) EXPECT_EQ(en.bestPattern(skeleton), want) << skeleton;
}

TEST(DatePatternGenerator, OtherLocales) {
  EXPECT_EQ(generatorFor("ja").bestPattern("yMMMdEEEEjm"), "y年M月d日EEEE H:mm");
  EXPECT_EQ(generatorFor("fr").bestPattern("yMMMMEEEEd"), "EEEE d MMMM y");
  EXPECT_EQ(generatorFor("de").bestPattern("yMMMd"), "d. MMM y");
  EXPECT_EQ(generatorFor("en-GB").bestPattern("jm"), "HH:mm");
  EXPECT_EQ(generatorFor("en-GB").bestPattern("hhmm"), "hh:mm\u202Fa");
}

TEST(DatePatternGenerator, MapsHourMetacharacters) {
  DatePatternGenerator g;
  g.defaultHour = 'h';
  EXPECT_EQ(g.mapHourMetacharacters("yMd"), "yMd");
  EXPECT_EQ(g.mapHourMetacharacters("jm"), "ahm");
  EXPECT_EQ(g.mapHourMetacharacters("jjm"), "ahhm");
  EXPECT_EQ(g.mapHourMetacharacters("jjjm"), "aaaahm");
  EXPECT_EQ(g.mapHourMetacharacters("jjjjjm"), "aaaaahm");
  EXPECT_EQ(g.mapHourMetacharacters("Jm"), "Hm");
  EXPECT_EQ(g.mapHourMetacharacters("Cm"), "ahm");
  g.defaultHour = 'H';
  EXPECT_EQ(g.mapHourMetacharacters("jjm"), "HHm");
  EXPECT_EQ(g.mapHourMetacharacters("Cm"), "Hm");
  g.defaultHour = 'K';
  EXPECT_EQ(g.mapHourMetacharacters("Cm"), "ahm");
}

TEST(DatePatternGenerator, Skeletons) {
  const Skeleton hm = newSkeleton("h:mm");
  EXPECT_TRUE(hm.addedDayPeriod);
  EXPECT_EQ(hm.originalString(), "ahmm");
  EXPECT_EQ(hm.baseString(), "ahm");
  EXPECT_EQ(hm.typ[11], 257);
  EXPECT_EQ(hm.typ[12], 258);
  EXPECT_EQ(hm.typ[10], -259);
  // A 24-hour field drops the day period.
  EXPECT_EQ(newSkeleton("aHmm").originalString(), "Hmm");
  EXPECT_EQ(newSkeleton("MMMMEEEEd").typ[3], -260);
  EXPECT_EQ(newSkeleton("LL").typ[3], 274);
  EXPECT_EQ(patternSkeleton("h:mm a"), "ahmm");
  EXPECT_EQ(patternSkeleton("HH:mm"), "HHmm");
  EXPECT_EQ(patternSkeleton("d 'de' MMMM"), "MMMMd");
  // A later run of the same position replaces an earlier one.
  EXPECT_EQ(newSkeleton("MMMLL").originalString(), "LL");

  const Distance d = distance(newSkeleton("yMMMd"), newSkeleton("MMMdEEE"), ~0u);
  EXPECT_EQ(d.distance, 0x1000 + 0x10000);
  EXPECT_EQ(d.missing, 1u << 1);
  EXPECT_EQ(distance(newSkeleton("yMMMd"), newSkeleton("yMMMd"), ~0u).distance, 0);
  EXPECT_EQ(distance(newSkeleton("yMMd"), newSkeleton("yMd"), ~0u).distance, 1);
  // Positions outside the mask count as not requested.
  EXPECT_EQ(distance(newSkeleton("yMMMd"), newSkeleton("y"), 1u << 1).distance, 0);
}

TEST(DatePatternGenerator, AddingPatterns) {
  DatePatternGenerator g;
  g.add("d MMM", "", AddMode::kKeep);
  g.add("MMM d", "", AddMode::kKeep);  // same derived skeleton: the first stays
  EXPECT_EQ(g.bestPattern("MMMd"), "d MMM");
  g.add("MMM-d", "MMMd", AddMode::kOverride);  // an explicit skeleton replaces it
  EXPECT_EQ(g.bestPattern("MMMd"), "MMM-d");
  g.add("MMM~d", "MMMd", AddMode::kOverride);  // an explicit one never replaces an explicit one
  EXPECT_EQ(g.bestPattern("MMMd"), "MMM-d");
  g.add("'x'", "", AddMode::kKeep);  // no fields: nothing to store
  g.add("", "", AddMode::kKeep);
  size_t entries = 0;
  for (const std::vector<DtpEntry>& bucket : g.buckets) entries += bucket.size();
  EXPECT_EQ(entries, 1u);
  EXPECT_EQ(DatePatternGenerator().bestPattern("yMd"), "");
}

TEST(DatePatternGenerator, CombinesDateAndTimeByMonthWidth) {
  DatePatternGenerator g;
  g.defaultHour = 'H';
  g.add("d/M", "", AddMode::kKeep);
  g.add("d MMM", "", AddMode::kKeep);
  g.add("d MMMM", "", AddMode::kKeep);
  g.add("EEEE d MMMM", "", AddMode::kKeep);
  g.add("HH:mm", "", AddMode::kKeep);
  g.dateTime = {"F{1}|{0}", "L{1}|{0}", "M{1}|{0}", "S{1}|{0}"};
  // Derived entries take the requested widths: "j" asks for one hour digit.
  EXPECT_EQ(g.bestPattern("Mdjm"), "Sd/M|H:mm");
  EXPECT_EQ(g.bestPattern("MMMdjm"), "Md MMM|H:mm");
  EXPECT_EQ(g.bestPattern("MMMMdjm"), "Ld MMMM|H:mm");
  EXPECT_EQ(g.bestPattern("MMMMEEEEdjm"), "FEEEE d MMMM|H:mm");
  EXPECT_EQ(g.bestPattern("MMMMMdjm"), "Sd MMMMM|H:mm");
}

TEST(DatePatternGenerator, GeneratorIsBuiltOnce) {
  LocaleData& data = dates(keyOf("fr"));
  EXPECT_EQ(&generator(data), &generator(data));
  EXPECT_EQ(generator(data).defaultHour, 0);
  EXPECT_EQ(generator(data).dateTime[0], data.v[kDateTimeAtFormats]);
}

}  // namespace
}  // namespace orvo::i18n::detail

/*
 * Checks the locale code at two levels. The first tests feed tables of inputs to the pure
 * functions for language, region and web languages. The later ones drive an application on a test
 * backend: they set what the fake system reports, run the loop with a callback, then compare the
 * published record, the listeners' calls, the saved choice and the backend's log. Environment
 * variables and the home folder are replaced for the length of a scope, so they have to be set up
 * before the application that reads them.
 */
#include "orvo/locale.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "base/filepath.h"
#include "base/files.h"
#include "orvo/app_test_support.h"
#include "orvo/internal/platform/testbackend/test_app_controller.h"
#include "orvo/internal/platform/texts.h"
#include "orvo/menus/menu_roles.h"

namespace orvo {
namespace {

using testing::FrameworkApp;
using testing::ScopedEnv;
using testing::TempHome;

// The order matters: "en" comes first and is therefore the fallback when nothing matches.
const std::vector<std::string> kEnglishAndChinese = {"en", "zh-Hans"};

TEST(ResolveLocale, MatchesRequestAndSystemAgainstTheApplicationLanguages) {
  struct Case {
    std::string_view requested;
    std::vector<std::string> preferred;
    std::string_view want;
  };
  const Case cases[] = {
      {"", {"zh-CN", "en-US"}, "zh-Hans"},
      {"", {"en-GB"}, "en"},
      {"", {"fr", "de"}, "en"},  // no match: the first application language
      {"", {}, "en"},
      {"zh-Hans", {"en-US"}, "zh-Hans"},
      {"en-XA", {"zh-CN"}, "en-XA"},  // a pseudo-locale needs no catalog
      {"ar-XB", {}, "ar-XB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveLocale(c.requested, c.preferred, kEnglishAndChinese), c.want) << c.requested;
  }
  // With the list turned round, the same unmatched "fr" gives "zh-Hans": the fallback goes by
  // position and is not tied to English.
  EXPECT_EQ(resolveLocale("", {"fr"}, {"zh-Hans", "en"}), "zh-Hans");
}

TEST(RegionOf, ReadsTheRegionKeywordAndFillsMissingValues) {
  struct Case {
    platform::Region system;
    std::vector<std::string> preferred;
    i18n::Region want;
  };
  // The rows cover a keyword that replaces the region, one in capitals after another pair, and
  // values out of range. In {"en_GB", 7, 13} both numbers are rejected and the locale's own 1 and
  // 24 take their place.
  const Case cases[] = {
      {{"en_US@rg=gbzzzz", 1, 24}, {}, {"en-GB", 1, 24}},
      {{"en_US@calendar=japanese", 0, 12}, {}, {"en-US", 0, 12}},
      {{"en_US@calendar=japanese;RG=dezzzz", 1, 24}, {}, {"en-DE", 1, 24}},
      {{"en_US@rg=g", 0, 12}, {}, {"en-US", 0, 12}},  // too short to name a region
      {{"en_US", -1, 0}, {}, {"en-US", 0, 12}},       // the locale's own week and clock
      {{"en_GB", 7, 13}, {}, {"en-GB", 1, 24}},
      {{"", 3, 24}, {"de-DE"}, {"de-DE", 3, 24}},  // no identifier: the first preferred language
      {{"", -1, 0}, {}, {"", 1, 24}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(regionOf(c.system, c.preferred), c.want) << c.system.Locale;
  }
}

TEST(WebLanguages, AddsPreferredLanguagesNotListedYet) {
  // "ZH-hans" differs from the shown tag only in case, so it must not appear a second time.
  ShownLocale shown{.locale = "zh-Hans", .preferred = {"ZH-hans", "en-US", "fr"}};
  EXPECT_EQ(webLanguages(shown), (std::vector<std::string>{"zh-Hans", "en-US", "fr"}));
}

TEST(AppLocale, FollowsTheSystemAndPublishesAtStart) {
  TempHome home;
  FrameworkApp t;
  t.app().SetLanguages(kEnglishAndChinese);
  // Two spellings of one tag and an empty entry, which the record must reduce to "zh-CN" and
  // "en-US".
  t.backend().controller().languages = {"zh_CN", "en-US", "zh-CN", ""};
  t.backend().controller().region = {.Locale = "zh_CN", .FirstWeekday = 1, .HourCycle = 24};
  std::string locale;
  t.runWith([&] { locale = t.app().Locale(); });
  EXPECT_EQ(locale, "zh-Hans");
  // The region stays "zh-CN" although the shown language is "zh-Hans": it is not matched against
  // the application's languages.
  EXPECT_EQ(t.app().Region(), (i18n::Region{"zh-CN", 1, 24}));
  EXPECT_EQ(t.app().locale().published()->preferred, (std::vector<std::string>{"zh-CN", "en-US"}));
  EXPECT_EQ(t.backend().controller().appLanguages,
            (std::vector<std::string>{"zh-Hans", "zh-CN", "en-US"}));
  EXPECT_EQ(platform::CurrentTexts()->Cancel, platformTexts("zh-Hans").Cancel);
  EXPECT_EQ(currentLocale(), "zh-Hans");
}

TEST(AppLocale, TheEnvironmentForcesAPseudoLocaleUntilReady) {
  TempHome home;
  ScopedEnv forced("ORVO_LOCALE", "en-XA");
  FrameworkApp t;
  t.app().SetLanguages(kEnglishAndChinese);
  std::vector<std::string> seen;
  t.app().OnLocaleChanged([&](const std::string& tag) { seen.push_back(tag); });
  // Not ready yet: the environment wins.
  t.app().SetLocale("zh-Hans");
  std::string atStart;
  t.runWith([&] {
    atStart = t.app().Locale();
    // Inside the run the application is ready, so the same call that was ignored before now takes
    // effect.
    t.app().SetLocale("zh-Hans");
  });
  EXPECT_EQ(atStart, "en-XA");
  EXPECT_EQ(t.app().Locale(), "zh-Hans");
  // One entry only: the ignored call and the first computation at start notify nobody.
  EXPECT_EQ(seen, std::vector<std::string>{"zh-Hans"});
  // A forced language is never saved.
  EXPECT_FALSE(t.backend().controller().savedLocale.has_value());
}

TEST(AppLocale, OfTwoQuickCallsFromAnotherThreadOnlyTheLaterApplies) {
  TempHome home;
  FrameworkApp t;
  t.app().SetLanguages({"en", "zh-Hans", "ja"});
  std::vector<std::string> seen;
  t.app().OnLocaleChanged([&](const std::string& tag) { seen.push_back(tag); });
  t.runWith([&] {
    // Both calls are queued before the main thread runs either.
    std::thread([&] {
      // The thread is joined inside a main-thread callback, so neither closure can run until both
      // calls have taken their numbers. The one for "ja" then finds itself outdated.
      t.app().SetLocale("ja");
      t.app().SetLocale("zh-Hans");
    }).join();
  });
  EXPECT_EQ(seen, std::vector<std::string>{"zh-Hans"});
  EXPECT_EQ(t.backend().controller().savedLocale, "zh-Hans");
}

TEST(AppLocale, TheLocaleFileKeepsTheChoiceWhenThePlatformDoesNot) {
  TempHome home;
  // Two applications, one after the other, share this home folder and stand for two runs of the
  // same program.
  std::string file = base::filepath::Join({home.path(), ".config", "Kuvo", "locale"});
  {
    FrameworkApp t;
    t.app().SetName("Kuvo");
    t.app().SetLanguages(kEnglishAndChinese);
    t.backend().controller().keepsLocale = false;
    // Given with an underscore to show that the normalised form is what reaches the file.
    t.runWith([&] { t.app().SetLocale("zh_Hans"); });
    EXPECT_EQ(base::ReadFile(file).value_or("missing"), "zh-Hans\n");
  }
  {
    FrameworkApp t;
    t.app().SetName("Kuvo");
    t.app().SetLanguages(kEnglishAndChinese);
    t.backend().controller().keepsLocale = false;
    std::string locale;
    t.runWith([&] {
      locale = t.app().Locale();
      // Only spaces: follow the system again, and forget the choice.
      t.app().SetLocale("   ");
    });
    EXPECT_EQ(locale, "zh-Hans");
    // With the request cleared, the system's languages and the fallback decide again.
    EXPECT_EQ(t.app().Locale(), "en");
    // An empty choice removes the file instead of leaving an empty one.
    EXPECT_FALSE(base::PathExists(file));
  }
}

// The locale file is read at start-up: a FIFO in its place must not hang it,
// and an oversize file counts as no choice.
TEST(AppLocale, AFifoOrAnOversizeLocaleFileFollowsTheSystem) {
  for (bool fifo : {true, false}) {
    TempHome home;
    std::string folder = base::filepath::Join({home.path(), ".config", "Kuvo"});
    ASSERT_TRUE(base::MkdirAll(folder, 0755).has_value());
    std::string file = folder + "/locale";
    if (fifo) {
      // Opening a FIFO for reading normally blocks until a writer appears, and here none ever
      // does.
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      // Trimmed, the content would be a valid "zh-Hans", so a result of "en" shows that the size,
      // 2 MiB of spaces, made the file count as no choice.
      ASSERT_TRUE(base::WriteFile(file, "zh-Hans" + std::string(2 << 20, ' '), 0644).has_value());
    }
    FrameworkApp t;
    t.app().SetName("Kuvo");
    t.app().SetLanguages(kEnglishAndChinese);
    t.backend().controller().keepsLocale = false;
    std::string locale;
    t.runWith([&] { locale = t.app().Locale(); });
    EXPECT_EQ(locale, "en") << fifo;
  }
}

TEST(AppLocale, SystemChangesFireOnlyWhatChanged) {
  TempHome home;
  FrameworkApp t;
  t.app().SetLanguages(kEnglishAndChinese);
  platform::testbackend::TestAppController& system = t.backend().controller();
  system.languages = {"en-US", "fr"};
  system.region = {.Locale = "en_US", .FirstWeekday = 0, .HourCycle = 12};
  std::vector<std::string> seen;
  t.app().OnLocaleChanged([&](const std::string& tag) { seen.push_back("locale " + tag); });
  t.app().OnRegionChanged([&](const i18n::Region& r) { seen.push_back("region " + r.Locale); });
  int handedAtStart = 0;
  int handedAfterReorder = 0;
  t.runWith([&] {
    handedAtStart = system.setLanguagesCalls;
    // Same languages and region as at start, so neither the listeners nor the platform may hear of
    // it.
    t.backend().handler()->LocaleChanged();  // nothing changed
    // Each step is posted from the one before, so the system's changes arrive one at a time.
    t.app().post([&] {
      system.languages = {"fr", "en-US"};  // the order alone
      t.backend().handler()->LocaleChanged();
      t.app().post([&] {
        handedAfterReorder = system.setLanguagesCalls;
        system.region.HourCycle = 24;
        t.backend().handler()->LocaleChanged();
        t.app().post([&] {
          system.languages = {"zh-CN"};
          t.backend().handler()->LocaleChanged();
        });
      });
    });
  });
  // The reordering alone hands the list over once more, and the unchanged report before it adds no
  // call.
  EXPECT_EQ(handedAfterReorder, handedAtStart + 1);
  EXPECT_EQ(system.appLanguages, (std::vector<std::string>{"zh-Hans", "zh-CN"}));
  // The clock change brings only the region event, the new language only the locale event, and the
  // reordering neither.
  EXPECT_EQ(seen, (std::vector<std::string>{"region en-US", "locale zh-Hans"}));
  EXPECT_NE(std::ranges::find(t.log, "pages locale zh-Hans"), t.log.end());
  // Once for the clock and once for the language.
  EXPECT_EQ(std::ranges::count(t.log, "content locale changed"), 2);
}

TEST(AppLocale, CurrentLocaleOffTheMainThreadBeforeRunUsesTheEnvironmentOnly) {
  ScopedEnv forced("ORVO_LOCALE", "zh_CN");
  FrameworkApp t;
  t.app().SetLanguages(kEnglishAndChinese);
  std::string tag;
  // Runs off the main thread and before the start, the one case answered without a record. "zh_CN"
  // is normalised and matched to "zh-Hans", and the record is still null afterwards.
  std::thread([&] { tag = currentLocale(); }).join();
  EXPECT_EQ(tag, "zh-Hans");
  EXPECT_EQ(t.app().locale().published(), nullptr);
}

TEST(AppLocale, RightToLeftFollowsTheDirectionVariableThenTheScript) {
  TempHome home;
  FrameworkApp t;
  t.app().SetLanguages({"ar", "en"});
  t.runWith([&] {
    EXPECT_TRUE(t.app().locale().appRightToLeft());
    // Set in the middle of the run, which works because the variable is read at every call.
    ScopedEnv ltr("ORVO_DIRECTION", "ltr");
    EXPECT_FALSE(t.app().locale().appRightToLeft());
  });
  ScopedEnv rtl("ORVO_DIRECTION", "rtl");
  EXPECT_TRUE(t.app().locale().appRightToLeft());
}

TEST(AppLocaleDeathTest, SetLocaleRefusesWhatIsNoTag) {
  FrameworkApp t;
  // The message quotes the tag without its spaces, since trimming comes before the check.
  EXPECT_DEATH(t.app().SetLocale("  !!  "), "orvo: SetLocale: !! is not a language tag");
}

}  // namespace
}  // namespace orvo

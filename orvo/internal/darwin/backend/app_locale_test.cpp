// Languages and region over the stand-in's preferences and ICU.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "orvo/internal/darwin/backend/app_controller.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "standin/darwin/cfpreferences.h"

namespace orvo::darwin::backend {
namespace {

namespace fs = std::filesystem;

// Sets the locale variables for one test and restores them after.
class LocaleEnv {
 public:
  // Clears all four variables, so that a test sees only what it sets. Each value is copied into a
  // string first, because the pointer from getenv may not survive the unsetenv.
  LocaleEnv() {
    for (const char* name : kNames) {
      const char* v = getenv(name);
      saved_.emplace_back(name, v == nullptr ? std::nullopt : std::optional<std::string>(v));
      unsetenv(name);
    }
  }
  ~LocaleEnv() {
    for (const auto& [name, value] : saved_) {
      // A variable that was unset is removed again and not set to "", since the two can mean
      // different things to a reader of the environment.
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  // Overwrites an existing value. Only the names in kNames are restored afterwards.
  void set(const char* name, const char* value) { setenv(name, value, 1); }

 private:
  static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

platform::AppController& localeController() {
  // The handler has to exist before the controller is used; its value is not needed.
  testing::theHandler();
  return testing::theBackend().App();
}

TEST(HourCycle, TheFirstHourLetterOutsideQuotesDecides) {
  const std::pair<const char*, int> cases[] = {
      {"h:mm a", 12},      {"K:mm a", 12}, {"HH:mm", 24}, {"k:mm", 24}, {"'h' HH", 24},
      {"'o''clock h'", 0}, {"''h", 12},    {"mm:ss", 0},  {"", 0},
  };
  // The quoted cases matter most: in "'h' HH" the quoted h is skipped and H decides for 24, and in
  // "''h" the empty quotes leave the h outside. The pattern is printed on failure to tell the
  // cases apart.
  for (const auto& [pattern, cycle] : cases) EXPECT_EQ(hourCycle(pattern), cycle) << pattern;
}

TEST(Locale, PreferredLanguagesComeFromTheEnvironmentAsTags) {
  LocaleEnv env;
  // LANGUAGE is a colon-separated list and wins over LANG while it is set. Underscores become
  // hyphens, and the ".UTF-8" of LANG is dropped in the second check.
  env.set("LANGUAGE", "zh_CN:en");
  env.set("LANG", "de_DE.UTF-8");
  EXPECT_EQ(localeController().PreferredLanguages(), (std::vector<std::string>{"zh-CN", "en"}));
  unsetenv("LANGUAGE");
  EXPECT_EQ(localeController().PreferredLanguages(), (std::vector<std::string>{"de-DE"}));
}

TEST(Locale, TheSavedChoiceIsKeptApartFromTheUsersList) {
  LocaleEnv env;
  env.set("LANGUAGE", "en");
  std::string folder = (fs::temp_directory_path() / "b3prefs.XXXXXX").string();
  // mkdtemp writes the final name into the string itself, so the folder has to be a mutable string
  // and is usable only after this call.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  standin::darwin::SetPreferencesFolder(folder);
  EXPECT_EQ(localeController().SavedLocale(), std::optional<std::string>(""));
  EXPECT_TRUE(localeController().SaveLocale("zh-Hans"));
  EXPECT_EQ(localeController().SavedLocale(), std::optional<std::string>("zh-Hans"));
  // The saved choice must not leak into the user's list, which still comes from LANGUAGE.
  EXPECT_EQ(localeController().PreferredLanguages(), (std::vector<std::string>{"en"}));
  EXPECT_TRUE(fs::exists(folder + "/application.json"));
  // Saving the empty tag removes the choice, so the state is the same as before the first save.
  EXPECT_TRUE(localeController().SaveLocale(""));
  EXPECT_EQ(localeController().SavedLocale(), std::optional<std::string>(""));
  // The folder setting belongs to the whole process, so point it away before deleting the folder,
  // or later tests would use a path that is gone.
  standin::darwin::SetPreferencesFolder("");
  fs::remove_all(folder);
}

TEST(Locale, RegionFollowsTheLocalesWeekAndClock) {
  LocaleEnv env;
  env.set("LC_ALL", "de_DE.UTF-8");
  platform::Region german = localeController().Region();
  EXPECT_EQ(german.Locale, "de_DE");
  EXPECT_EQ(german.FirstWeekday, 1);  // Monday
  EXPECT_EQ(german.HourCycle, 24);
  // The environment changes within one test, so this also shows that Region() reads the locale
  // anew on each call. Here 0 is Sunday.
  env.set("LC_ALL", "en_US.UTF-8");
  platform::Region american = localeController().Region();
  EXPECT_EQ(american.FirstWeekday, 0);
  EXPECT_EQ(american.HourCycle, 12);
}

}  // namespace
}  // namespace orvo::darwin::backend

/*
 * Exercises the preference files through an app fixture with a temporary home, a recorded list of
 * applied locales and sources, and a clock the test moves by hand. The cases cover both
 * directions, from a setting to its file and from a file to the setting, and a watch thread that
 * picks up edits while the app runs.
 */
#include "apps/mac/config/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app_test_support.h"

namespace kuvo::mac {
namespace {

using namespace std::chrono_literals;
using testing::appFixture;

class Preferences : public appFixture {};

TEST_F(Preferences, LanguageChoicesWriteOrRemoveTheFile) {
  make();
  struct {
    const char* tag;
    const char* file;
    const char* applied;
  } cases[] = {
      {"en", "en\n", "en"},
      {"zh-Hans", "zh-Hans\n", "zh-Hans"},
      {"", "<missing>", ""},  // "Follow macOS"
      {"fr", "<missing>", ""},
  };
  // The cases share one app and run in order: the empty tag meets the file "zh-Hans" left, so
  // "<missing>" there proves a removal, while "fr" starts with no file.
  for (const auto& c : cases) {
    app->setLanguage(c.tag);
    EXPECT_EQ(read(pref("language")), c.file) << c.tag;
    EXPECT_EQ(app->language, c.applied) << c.tag;
    EXPECT_EQ(locales.back(), c.applied) << c.tag;
  }
  std::error_code ec;
  EXPECT_FALSE(std::filesystem::exists(pref("language.tmp"), ec));
}

TEST_F(Preferences, LoadingKeepsOnlySupportedTagsAndIgnoresALeftoverTemporaryFile) {
  struct {
    const char* file;
    const char* tmp;
    const char* language;
  } cases[] = {{"en\n", "zh-Hans\n", "en"},
               {"  zh-Hans \n", nullptr, "zh-Hans"},
               {"fr\n", nullptr, ""},
               {nullptr, "en\n", ""}};
  for (const auto& c : cases) {
    // Each case starts from an empty folder; the last would otherwise find the "fr" file of the
    // one before instead of none.
    std::filesystem::remove_all(home + "/.config");
    if (c.file) write(pref("language"), c.file);
    if (c.tmp) write(pref("language") + ".tmp", c.tmp);
    make();
    app->loadLanguage();
    EXPECT_EQ(app->language, c.language) << (c.file ? c.file : "none");
    // Only a language that is set is applied at start.
    EXPECT_EQ(locales.empty(), std::string(c.language).empty());
    // Entries left by "en" and "zh-Hans" would make the "fr" case look as if it had applied a
    // language.
    locales.clear();
  }
}

TEST_F(Preferences, WithoutAHomeFolderNothingIsWritten) {
  make(/*withHome=*/false);
  app->setLanguage("en");
  EXPECT_EQ(app->language, "en");
  app->keepDrafts();
  app->drafts->flush();
  EXPECT_FALSE(std::filesystem::exists(home + "/.config"));
}

TEST_F(Preferences, TheWatchAppliesHandEditsAtTheNextTick) {
  make();
  base::Context ctx;
  base::CancelFunc cancel;
  std::tie(ctx, cancel) = base::WithCancel(base::Background());
  std::thread watch([&] { app->watchLocalSettings(ctx); });
  auto edit = [&](const std::string& name, const char* text, int step) {
    // Waits until the watch is blocked on the clock, so that the advance below wakes it and the
    // edit falls between two ticks.
    clock.BlockUntilPending(1);
    if (text) {
      write(pref(name), text);
      // Explicit times, set apart by step, keep two quick writes to one file from sharing a
      // modification time and passing unnoticed.
      std::filesystem::last_write_time(
          pref(name), std::filesystem::file_time_type::clock::now() + std::chrono::seconds(step));
    } else {
      std::filesystem::remove(pref(name));
    }
    clock.Advance(2s);
    return applied->Take();
  };
  EXPECT_EQ(edit("appearance", "dark\n", 1), "source dark");
  EXPECT_EQ(edit("language", "en\n", 3), "locale en");
  EXPECT_EQ(edit("language", "fr\n", 4), "locale ");  // unsupported: follow the system
  EXPECT_EQ(edit("appearance", nullptr, 5), "source system");
  cancel();
  watch.join();
  // Compared only after the join, when the watch thread can no longer add to the lists.
  EXPECT_EQ(sources, (std::vector<std::string>{"dark", "system"}));
  EXPECT_EQ(locales, (std::vector<std::string>{"en", ""}));
}

TEST(PreferenceFiles, LabelsAndAppearanceValues) {
  locales::ScopedLocale english("en");
  EXPECT_EQ(languageLabel(""), "Follow macOS");
  EXPECT_EQ(languageLabel("xx-unknown"), "xx-unknown");
  std::pair<const char*, const char*> looks[] = {
      {"dark", "dark"}, {"light", "light"}, {"Dark", "system"}, {"", "system"}};
  for (const auto& [text, value] : looks) EXPECT_EQ(appearanceValue(text), value) << text;
}

}  // namespace
}  // namespace kuvo::mac

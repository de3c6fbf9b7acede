/*
 * Checks the text tables, the failure and combo wording and the icons through their public
 * functions. The fixture routes locale lookups to one global string, so a test switches language
 * by assigning to it and calling again. Expected strings are spelled out in full, so rewording an
 * entry quoted here means updating the test with it.
 */
#include "apps/mac/internal/features/english/texts.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/errors.h"
#include "orvo/i18n/catalog.h"

namespace kuvo::features::english {
namespace {

// Lives at namespace scope because the locale function below is a lambda without captures.
std::string gTextsLocale;

class TextsTest : public ::testing::Test {
 protected:
  // The locale is reset for each test since some leave it at "ja" or "zh-Hans". Using "en-GB"
  // rather than plain "en" also covers the step from a regional locale to the English table.
  void SetUp() override {
    orvo::i18n::SetLocaleFunc([] { return gTextsLocale; });
    gTextsLocale = "en-GB";
  }
  // Uninstalls the fixture's lambda so that it does not outlast the test.
  void TearDown() override { orvo::i18n::SetLocaleFunc(nullptr); }
};

// Japanese has no table of its own and so shows the Chinese fallback. Current() is called afresh
// after the change, because a stored reference would still be the English table.
TEST_F(TextsTest, LanguageFollowsTheLocale) {
  EXPECT_EQ(Current().Language(), "en");
  EXPECT_EQ(Current().FeatureDetail, "Come play");
  gTextsLocale = "ja";
  EXPECT_EQ(Current().Language(), "zh-Hans");
  EXPECT_EQ(Current().FeatureDetail, "来玩啊");
}

// Runs each formatting method in both languages, then pins a few exact results.
TEST_F(TextsTest, EveryTemplateFormatsItsArguments) {
  initTexts();
  for (const Texts* t : {&English(), &Chinese()}) {
    const std::string all[] = {t->BuildFilling(1, 2),
                               t->EntryRoundLine(5),
                               t->EntryPack("P", 3),
                               t->EntryResume("Mixed"),
                               t->DoneDays(2),
                               t->DoneSummary(1, 4, 3),
                               t->DoneSeconds(9),
                               t->CirclePeerStats(2, 3),
                               t->CircleOnlineNames(2, "a, b"),
                               t->MemoryLocked("x"),
                               t->MemoryBlocks(2),
                               t->MemoryAllTyped(2),
                               t->MemorySomeTyped(3, 1),
                               t->MemoryZhBlock("你好", 1),
                               t->PracticeSentenceOf(1, 3),
                               t->PracticeSentenceAt(1, 3),
                               t->ComboSpoken(4, "GREAT"),
                               t->TagWord(1, 3),
                               t->TagPhrase(2, 3),
                               t->SlotsLabel(2),
                               t->SlotEmpty(1, 4),
                               t->SlotWrong(1, "go"),
                               t->SlotTyped(1, "go"),
                               t->BlocksHeading(1, 3),
                               t->BuildReady("T"),
                               t->StatsToday(1, 2),
                               t->StatsTodayStreak(1, 2, 3),
                               t->CircleOnlineMore("a", 5),
                               t->MemoryZhParts("p"),
                               t->MemoryBlockTyped(1, "b"),
                               t->MemoryBlockUntyped(1),
                               t->MemoryBlockTyping(1, "b"),
                               t->MemoryBlockUntypedTyping(1),
                               t->SlotWrongAnswer(1, "x", "go"),
                               t->SaveFailed("e"),
                               t->FailAPI("c")};
    // Forces a new formatting entry to get a call in the list above, as raising kFormats alone
    // breaks the build here.
    static_assert(std::size(all) == Texts::kFormats);
    for (const std::string& text : all) {
      // A brace left in the output means a placeholder was not replaced, for instance through a
      // misspelt argument name. The sample arguments must therefore contain no opening brace
      // themselves.
      EXPECT_EQ(text.find('{'), std::string::npos) << t->Language() << ": " << text;
      EXPECT_FALSE(text.empty());
    }
  }
  EXPECT_EQ(English().SlotWrongAnswer(2, "gp", "go"), "word 2, gp, wrong, it's go");
  EXPECT_EQ(English().DoneSummary(1, 4, 3), "1 sentence · 3 of 4 steps right on the first try");
  EXPECT_EQ(Chinese().PracticeSentenceOf(1, 3), "第 1 句，共 3 句");
}

// English needs the singular for 1 but the plural for 0, while Chinese uses one form for both.
TEST_F(TextsTest, DaysInBothLanguages) {
  struct Case {
    // A reference is enough because the tables are never destroyed.
    const Texts& table;
    int64_t n;
    const char* want;
  };
  const Case cases[] = {{English(), 0, "0 days"},
                        {English(), 1, "1 day"},
                        {English(), 2, "2 days"},
                        {Chinese(), 0, "0 天"},
                        {Chinese(), 1, "1 天"}};
  for (const Case& c : cases) EXPECT_EQ(c.table.DoneDays(c.n), c.want) << c.n;
}

TEST_F(TextsTest, DescribesFailures) {
  struct Case {
    base::Error err;
    const char* want;
  };
  // The rows cover both sources of the api text, a bare status and a named code, and the kinds
  // with fixed texts. A 404 without a code counts as missing instead of showing its number, and an
  // empty error gets the unknown text.
  const Case cases[] = {
      {zibapi::NewEngineError({.Status = 503}), "The Mac said 503."},
      {zibapi::NewEngineError({.Status = 500, .Code = "quota"}), "The Mac said quota."},
      {zibapi::NewEngineError({.Status = 502, .Code = "plugin-down"}),
       "Its service on the Mac isn't running."},
      {zibapi::NewEngineError({.Status = 504, .Code = "plugin-timeout"}),
       "Its service on the Mac took too long to answer."},
      {zibapi::NewEngineError({.Status = 404}), "Kuvo doesn't have this one set up yet."},
      {zibapi::NewTransportError(base::Error::New("refused")), "Can't reach the Mac."},
      {zibapi::ErrMalformedResponse(), "The Mac's answer wasn't in a shape Kuvo knows."},
      {base::Error{}, "Something went wrong."},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.err), c.want) << c.err.Message();
  // describe() reads the language on each call, so the same 503 failure now comes out in Chinese.
  gTextsLocale = "zh-Hans";
  EXPECT_EQ(describe(zibapi::NewEngineError({.Status = 503})), "Mac 返回了 503。");
}

TEST_F(TextsTest, ComboLabelsAndStats) {
  // The values sit at the edges of the bands: 4 and 5, 19 and 20, 34 and 35 each fall on different
  // sides of a limit.
  const std::pair<int64_t, const char*> labels[] = {{4, "GREAT"},        {5, "AMAZING"},
                                                    {19, "UNSTOPPABLE"}, {20, "PERFECT"},
                                                    {34, "PERFECT"},     {35, "LEGENDARY"}};
  for (const auto& [n, want] : labels) EXPECT_EQ(comboLabel(n), want) << n;
  // A streak of 0 drops the last part, while 1 includes it and needs the singular "1 day".
  EXPECT_EQ(textsForStats(1, 2, 0), "1 sentence today · 2 minutes");
  EXPECT_EQ(textsForStats(3, 1, 1), "3 sentences today · 1 minute · 1 day in a row");
}

TEST_F(TextsTest, IconsParseAtStart) {
  for (const orvo::ui::SVG* icon : {&IconBook(), &IconSpeaker(), &IconEye(), &IconLeft(),
                                    &IconRight(), &IconCheck(), &IconClose(), &IconGear()}) {
    // Stops the test at an icon that did not parse, before its size is read.
    ASSERT_TRUE(*icon);
    EXPECT_EQ(icon->Size(), (std::pair<float, float>{24, 24}));
  }
}

}  // namespace
}  // namespace kuvo::features::english

// The usage figures of a task: the number forms to the character, and the
// texts of the button and the popover.

#include "apps/mac/task/task_usage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

// The cases sit on both sides of the limits between tiers, so a shifted comparison or a changed
// rounding shows up as a wrong character.
TEST(TaskUsageNumbers, TokenCountSpentTimeAndDollars) {
  struct tokensCase {
    int64_t n;
    const char* want;
  };
  // 14,499,999 and 14,500,000 pin the rounding at half a million. INT64_MAX leaves a remainder of
  // 775,807 after the division by a million, so its quotient of 9,223,372,036,854 goes up by one;
  // adding before dividing would overflow here.
  for (const tokensCase& c : std::vector<tokensCase>{{0, "0"},
                                                     {999, "999"},
                                                     {1'000, "1.0K"},
                                                     {9'999, "10.0K"},
                                                     {10'000, "10K"},
                                                     {999'499, "999K"},
                                                     {999'999, "1000K"},
                                                     {1'000'000, "1.0M"},
                                                     {9'999'999, "10.0M"},
                                                     {10'000'000, "10M"},
                                                     {14'500'000, "15M"},
                                                     {14'499'999, "14M"},
                                                     {INT64_MAX, "9223372036855M"}}) {
    EXPECT_EQ(tokenCount(c.n), c.want) << c.n;
  }
  // The time units are localized, so their expected texts hold only in English. The token forms
  // above need no locale.
  locales::ScopedLocale english{"en"};
  struct timeCase {
    int64_t ms;
    const char* want;
  };
  // The last case is 39,540 s: 10 hours with 3,540 s left, which is 59 minutes.
  for (const timeCase& c : std::vector<timeCase>{{0, "0s"},
                                                 {59'999, "59s"},
                                                 {60'000, "1m"},
                                                 {3'599'999, "59m"},
                                                 {3'600'000, "1h 00m"},
                                                 {3'725'000, "1h 02m"},
                                                 {36'000'000 + 59 * 60'000, "10h 59m"}}) {
    EXPECT_EQ(spentTime(c.ms), c.want) << c.ms;
  }
  struct dollarCase {
    double d;
    const char* want;
  };
  // 999.999 is below the limit of the comma form, so it is rounded with two decimals and gets no
  // comma. 1e20 is past the range of int64_t, and 16,384 is the distance between neighbouring
  // doubles there, so the last case is the very next value and shows that its digits survive.
  for (const dollarCase& c : std::vector<dollarCase>{{0, "$0"},
                                                     {-3, "$0"},
                                                     {0.004, "<$0.01"},
                                                     {0.01, "$0.01"},
                                                     {12.5, "$12.50"},
                                                     {999.999, "$1000.00"},
                                                     {1'000, "$1,000"},
                                                     {1'234.5, "$1,235"},
                                                     {1'234'567, "$1234,567"},
                                                     {1e20, "$100000000000000000,000"},
                                                     {1e20 + 16'384, "$100000000000000016,384"}}) {
    EXPECT_EQ(usd(c.d), c.want) << c.d;
  }
}

// One record is changed step by step, so the order matters: each check relies on the fields set
// before it.
TEST(TaskUsageTexts, ContextSummaryCostAndFootnote) {
  locales::ScopedLocale english{"en"};
  zibapi::TaskUsage u;
  u.Context = 300'000;
  EXPECT_EQ(usageContext(u), std::make_pair(std::string("context 300K"), false));
  u.Context = 300'001;
  EXPECT_TRUE(usageContext(u).second) << "past 300,000 the context warns";
  u.Context.reset();
  EXPECT_EQ(usageContext(u).first, "") << "without a context the button shows the summary";

  // Tokens is still unset here, so the two unknown runs must not appear yet; 61,000 ms truncates
  // to one minute.
  u.Unknown = 2;
  u.ActiveMs = 61'000;
  EXPECT_EQ(usageSummary(u), "tokens unknown · 1m") << "no unknown count without a total";
  u.Tokens = 12'345;
  EXPECT_EQ(usageSummary(u), "12K tokens in all · 1m · 2 unknown");

  // CostUSD has not been set so far, which is the case where the cost line is left out.
  EXPECT_EQ(usageCost(u), "");
  u.CostUSD = 3.2;
  u.Unpriced = 1'500;
  EXPECT_EQ(usageCost(u), "≈ $3.20 at API list price · 1.5K tokens unpriced");

  // This part has no CostFrom, so the sentence about default prices must be missing. Unknown is
  // still 2 from above, so both notes are expected, joined by a space.
  u.Parts = std::vector<zibapi::UsagePart>{zibapi::UsagePart{.Kind = "task"}};
  EXPECT_EQ(usageFootnote(u),
            "Unknown: runs on another Mac, or AIs that don’t record tokens. Prices: the "
            "providers’ API list prices; on a subscription this is not what was paid.");
  // Clearing Unknown removes the first note. One part priced from its seat is enough to add the
  // last sentence, though the other part is not.
  u.Unknown = 0;
  u.Parts->push_back(zibapi::UsagePart{.Kind = "dispatch", .CostFrom = "seat"});
  EXPECT_EQ(usageFootnote(u),
            "Prices: the providers’ API list prices; on a subscription this is not what was "
            "paid. Runs that only recorded “default” are priced by that AI’s configured model.");
}

TEST(TaskUsageTexts, PartNamesTotalsAndDetails) {
  locales::ScopedLocale english{"en"};
  struct nameCase {
    zibapi::UsagePart part;
    const char* want;
  };
  // The cases cover runs against sessions, an empty seat, and a model that is not recognised, for
  // which the seat's name is expected again. Designated initializers must follow the order in
  // which UsagePart declares its fields.
  std::vector<nameCase> cases{
      {{.Kind = "dispatch", .Seat = "codex", .Runs = 1}, "Handoffs · codex"},
      {{.Kind = "dispatch", .Seat = "codex", .Runs = 3}, "Handoffs · codex (3 runs)"},
      {{.Kind = "task", .Seat = "", .Model = "claude-opus-4-1", .Runs = 2},
       "Task · Default · Opus 4.1 (2 sessions)"},
      {{.Kind = "task", .Seat = "lead", .Model = "mystery"}, "Task · lead · lead"},
  };
  for (const nameCase& c : cases) EXPECT_EQ(usagePartName(c.part), c.want);

  zibapi::UsagePart p;
  EXPECT_EQ(usagePartTotal(p), "unknown");
  EXPECT_EQ(usagePartDetail(p), "Not recorded where it ran");
  p.Tokens = 2'000'000;
  // A time that is present but zero must be skipped just like an absent one.
  p.ActiveMs = 0;
  p.CostUSD = 0.004;
  EXPECT_EQ(usagePartTotal(p), "2.0M · <$0.01") << "no time when none was active";
  p.Input = 1'200;
  p.Output = 30;
  p.CacheRead = 45'000;
  // With a total recorded, a zero figure is still listed, as "cache write 0".
  p.CacheWrite = 0;
  p.Unknown = 1;
  EXPECT_EQ(usagePartDetail(p), "in 1.2K · out 30 · cache read 45K · cache write 0 · 1 unknown");
}

// The locale is a member, so English holds through the whole test body and every frame it draws.
class UsageButton : public testing::viewFrames {
 protected:
  locales::ScopedLocale english{"en"};
};

TEST_F(UsageButton, LabelAndPopover) {
  zibapi::Boxed<zibapi::TaskUsage> usage;
  // The view captures usage by reference, so each change below shows in the next frame() without
  // setting the view again.
  view = [&](const orvo::ui::Context& ctx) { app->taskMetaLine(ctx, "idle · ~/app", usage); };
  frame();
  // Compares the whole list of texts, so a stray separator or an empty label would fail too.
  EXPECT_EQ(texts(), std::vector<std::string>{"idle · ~/app"}) << "no button without usage";

  usage = zibapi::TaskUsage{};
  usage->Tokens = 2'500;
  usage->Parts = std::vector<zibapi::UsagePart>{{.Kind = "dispatch", .Seat = "codex", .Runs = 3}};
  frame();
  ASSERT_NE(textNode("2.5K tokens in all"), nullptr) << "without a context, the summary";
  // The token total stays set, so this shows that the context takes precedence over the summary.
  usage->Context = 310'000;
  frame();
  ASSERT_NE(textNode("context 310K"), nullptr);
  // The node is looked up by its current label, so the frame that draws the context must come
  // first.
  click(textNode("context 310K"));
  frame();
  EXPECT_TRUE(app->taskUsageOpen);
  EXPECT_NE(textNode("Session context 310K now"), nullptr);
  EXPECT_NE(textNode("Handoffs · codex (3 runs)"), nullptr);
  // The task has a token total but its one part has none, so the part's detail line says so by
  // itself.
  EXPECT_NE(textNode("Not recorded where it ran"), nullptr);
}

}  // namespace
}  // namespace kuvo::mac
